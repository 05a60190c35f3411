#pragma once
// A transport connected to a test sshd, held for one test.
#include <string>

#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/ssh/SshTransport.h"
#include "tests/net/ssh/SshdPeer.h"
#include "tests/os/RecordingLog.h"

struct SshClient {
    SshTransport *t = SshTransport::createNewSshTransport();
    _clsTcp settings;
    SocketParams sp{nullptr};
    RecordingLog log;

    SshClient() { t->setIdleTimeoutMs(10000); }
    ~SshClient() { t->release(); }
    SshClient(const SshClient &) = delete;
    SshClient &operator=(const SshClient &) = delete;

    bool setUp(const SshdPeer &peer)
    {
        t->setHostname("127.0.0.1");
        t->setPort(static_cast<uint32_t>(peer.port()));
        return t->sshConnectAndSetup(settings, sp, log);
    }
    // The service request answered under the new keys: both directions run.
    bool serviceAccepted()
    {
        if (!t->sendServiceRequest("ssh-userauth", sp, log))
            return false;
        DataBuffer payload;
        while (t->readSshPacket(payload, false, 0, sp, log))
            if (!payload.isEmpty() && payload.firstByte() != 2 && payload.firstByte() != 4)
                return payload.firstByte() == 6;
        return false;
    }
    std::string errors() const
    {
        std::string s;
        for (const std::string &e : log.errors)
            s += e + "\n";
        return s;
    }
};
