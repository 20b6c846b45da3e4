#include "base/iothread.h"

#include <pthread.h>

#include <exception>

IoThread::IoThread()
    : m_work(asio::make_work_guard(m_context)), m_thread([this] {
          pthread_setname_np(pthread_self(), "riglink");
          // A handler that throws must not end the link for every rig; the
          // handlers report their own errors, so this only keeps the loop alive.
          for (;;) {
              try {
                  m_context.run();
                  return;
              } catch (const std::exception&) {
              }
          }
      })
{}

IoThread::~IoThread()
{
    m_work.reset();
    m_context.stop();
    m_thread.join();
}
