// The in-process peers of the benchmarks: a server on 127.0.0.1, on a port
// the kernel picks, that accepts in a thread of its own and hands each
// connection to its serve function, which closes it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

namespace benchpeer {

class LoopbackServer {
public:
    using Serve = std::function<void(int)>;

    LoopbackServer(int backlog, Serve serve) : m_serve(std::move(serve))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        // Without its listening socket every benchmark on it would only time failed connects.
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
            listen(m_listen, backlog) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
            std::perror("loopback server: cannot listen on 127.0.0.1");
            std::exit(1);
        }
        m_port = ntohs(sa.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;
    int port() const { return m_port; }

private:
    void run()
    {
        while (!m_stop) {
            const int c = accept(m_listen, nullptr, nullptr);
            if (c < 0)
                continue;
            m_serve(c);
            close(c);
        }
    }

    Serve m_serve;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace benchpeer
