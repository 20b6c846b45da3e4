#include "base/iothread.h"

#include <QtGlobal>

#include <pthread.h>

#include <exception>

IoThread::IoThread()
    : m_work(asio::make_work_guard(m_context)), m_thread([this] {
          pthread_setname_np(pthread_self(), "riglink");
          // A handler that throws must not end the link for every rig. The
          // connection handlers report and close their own failures; what
          // still arrives here is said on stderr, and the loop goes on.
          for (;;) {
              try {
                  m_context.run();
                  return;
              } catch (const std::exception& e) {
                  qWarning("rig link: %s", e.what());
              } catch (...) {
                  qWarning("rig link: unknown failure");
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
