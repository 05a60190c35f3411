#pragma once
// Shared pieces of the socket tests: a started peer with its port, and the
// objects one plain connection needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/socket/ZandrelSocket.h"
#include "tests/net/PeerProcess.h"
#include "tests/os/RecordingLog.h"

// Starts a python peer and reads its port; the test fails when it does not come up.
inline int startTcpPeer(PeerProcess &peer, const std::string &mode, const std::vector<std::string> &extra = {})
{
    if (!peer.start(tcpPeer(mode, extra)))
        return 0;
    return peer.readPort();
}

// Fails the test with a clear message when a peer program is missing.
#define REQUIRE_PROGRAM(var, name)                                                                             \
    const std::string var = PeerProcess::findProgram(name);                                                    \
    ASSERT_FALSE(var.empty()) << "peer program '" << name << "' is not installed (tools/setup-debian.sh)"

struct PlainConnection {
    _clsTcp settings;
    ZandrelSocket sock;
    SocketParams sp{nullptr};
    RecordingLog log;

    bool connect(const char *host, int port)
    {
        StringBuffer h(host);
        return sock.connectSocket(h, port, settings, sp, log);
    }
    std::string recvAll(uint32_t timeoutMs = 2000)
    {
        std::string out;
        unsigned char buf[4096];
        for (;;) {
            uint32_t n = sizeof buf;
            if (!sock.sockRecv(buf, n, false, timeoutMs, sp, log))
                break;
            out.append(reinterpret_cast<char *>(buf), n);
        }
        return out;
    }
    bool send(const std::string &s)
    {
        uint32_t sent = 0;
        return sock.sockSend(reinterpret_cast<const unsigned char *>(s.data()), static_cast<uint32_t>(s.size()), 0,
                             false, 2000, sent, log, sp);
    }
};
