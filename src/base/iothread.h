#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <future>

#include <thread>

// The link thread: one io_context for the rig link and the update file server.
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& context() { return m_context; }

    // Runs f on the link thread and waits for it: for the few things that
    // must be done before the caller goes on (closing a listening socket, so
    // that its port is free again at once). f is short, so the wait is too.
    template <typename F> void runAndWait(F&& f)
    {
        if (m_context.stopped()) { // nothing runs the context any more
            f();
            return;
        }
        std::promise<void> done;
        asio::post(m_context, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    asio::io_context m_context{1};
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
};
