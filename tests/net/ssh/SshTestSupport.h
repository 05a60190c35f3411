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
    // The service request answered under the new keys (after EXT_INFO): both directions run.
    bool serviceAccepted()
    {
        if (!t->sendServiceRequest("ssh-userauth", sp, log))
            return false;
        DataBuffer payload;
        while (t->readSshPacket(payload, false, 0, sp, log))
            if (!payload.isEmpty() && payload.firstByte() != 2 && payload.firstByte() != 4 && payload.firstByte() != 7)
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

// Channel sends, reads and closes as the tunnel socket makes them.
inline bool sendOnChannel(SshTransport &t, int32_t ch, const unsigned char *bytes, uint32_t n, SocketParams &sp,
                          LogBase &log)
{
    SshReadParams rp;
    t.setReadTimeouts(rp);
    return t.channelSendData2(ch, bytes, n, 32768, rp, sp, log);
}

inline bool readFromChannel(SshTransport &t, int32_t ch, DataBuffer &out, SshReadParams &rp, SocketParams &sp,
                            LogBase &log)
{
    rp.waitChannelNum = ch;
    rp.dataOut = &out;
    return t.readChannelData(ch, rp, sp, log);
}

inline bool closeChannelOf(SshTransport &t, int32_t ch, SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    bool disconnected = false;
    return t.closeChannel(ch, disconnected, rp, sp, log);
}

// Runs command on an open session channel: its output until EOF or CLOSE,
// then waits for the CLOSE that carries the exit status.
inline bool execOnChannel(SshClient &c, int32_t ch, const char *command, DataBuffer &out)
{
    SshReadParams rp;
    c.t->setReadTimeouts(rp);
    DataBuffer cmd;
    cmd.appendStr(command);
    bool disconnected = false;
    if (!c.t->sendReqExec(ch, cmd, rp, c.sp, c.log, disconnected))
        return false;
    bool closed = false;
    for (bool eof = false; !eof;) {
        SshReadParams r2;
        c.t->setReadTimeouts(r2);
        if (!readFromChannel(*c.t, ch, out, r2, c.sp, c.log))
            return false;
        eof = r2.receivedEof || r2.receivedClose;
        closed = r2.receivedClose;
    }
    while (!closed) {
        SshReadParams r3;
        c.t->setReadTimeouts(r3);
        r3.waitChannelNum = ch;
        if (!c.t->sshReadMessage(r3, c.sp, c.log))
            return false;
        closed = r3.receivedClose;
    }
    return true;
}
