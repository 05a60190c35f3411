#pragma once
// A transport that talks in clear packets to a TCP echo peer, so what it
// sends comes back and is read as it went out; one open channel (client 300,
// server 7) stands in its pool.
#include "net/ssh/SshMessage.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ssh/SshTestSupport.h"

struct EchoTransport {
    PeerProcess peer;
    SshClient c;
    SshChannel *channel = nullptr;

    bool start()
    {
        const int port = startTcpPeer(peer, "echo", {"--lifetime", "30"});
        if (port <= 0)
            return false;
        auto *sock = new ZandrelSocket();
        StringBuffer host("127.0.0.1");
        if (!sock->connectSocket(host, port, c.settings, c.sp, c.log)) {
            delete sock;
            return false;
        }
        c.t->endpoint().setOwnedSocket(sock);
        channel = SshChannel::createNew();
        channel->clientChannelNum = 300;
        channel->serverChannelNum = 7;
        c.t->channels().insertOpenChannel(channel);
        return true;
    }
    bool process(DataBuffer payload, SshReadParams &rp)
    {
        const uint32_t type = payload.firstByte();
        return c.t->processChannelMsg(type, SshTransport::getChannelNumber(payload), payload, rp, c.sp, c.log);
    }
    // The next packet that came back; empty when none did.
    DataBuffer echoed()
    {
        DataBuffer payload;
        if (!c.t->readSshPacket(payload, false, 5000, c.sp, c.log))
            payload.clearData();
        return payload;
    }
    // An IGNORE sent now comes back after whatever was sent before it.
    bool sendMarker()
    {
        DataBuffer marker;
        marker.appendChar(2);
        SshMessage::packString("marker", marker);
        return c.t->sendMessage("IGNORE", nullptr, marker, c.sp, c.log);
    }
};

// The uint32 at idx of a payload.
inline uint32_t field(const DataBuffer &payload, uint32_t idx)
{
    uint32_t v = 0;
    SshMessage::parseUint32(payload, idx, v);
    return v;
}

