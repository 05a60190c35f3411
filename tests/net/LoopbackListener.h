#pragma once
// A listener on 127.0.0.1 that never answers: the port-range tests put one on
// the port that a port past 65535 would wrap to, and ask whether anything came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackListener {
public:
    // Port 0 takes a port the system hands out, so tests running at once never share one.
    explicit LoopbackListener(int port = 0)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        // A fixed port may still be in TIME_WAIT from an earlier run.
        const int on = 1;
        if (m_fd >= 0)
            setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<uint16_t>(port));
        socklen_t len = sizeof sa;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(m_fd, 8) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
            closeFd();
            return;
        }
        m_port = ntohs(sa.sin_port);
    }
    ~LoopbackListener() { closeFd(); }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    bool listening() const { return m_fd >= 0; }
    int port() const { return m_port; }
    // Whether a connection is waiting, after at most waitMs; one that is, is taken and closed.
    bool connected(int waitMs = 100)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (m_fd < 0 || poll(&p, 1, waitMs) <= 0)
            return false;
        const int c = accept(m_fd, nullptr, nullptr);
        if (c >= 0)
            close(c);
        return true;
    }

private:
    void closeFd()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    int m_port = 0;
};
