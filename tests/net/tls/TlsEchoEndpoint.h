// A TLS endpoint connected to the echo peer: what this side writes comes
// back as what it reads, so records written raw or by the engine can be
// read by the engine.
#pragma once

#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/tls/TlsTestBytes.h"

namespace tlstest {

struct EchoEndpoint {
    PeerProcess peer;
    RecordingLog log;
    SocketParams sp{nullptr};
    TlsEndpoint ep;

    bool start()
    {
        const int port = startTcpPeer(peer, "echo", {"--lifetime", "20"});
        if (port <= 0)
            return false;
        Socket2 *s = Socket2::createNewSocket2(0);
        s->addRef();
        _clsTls settings;
        StringBuffer h("127.0.0.1");
        const bool ok = s->socket2Connect(h, port, false, settings, 2000, sp, log);
        if (ok)
            ep.setTunnelSocket(s);
        s->release();
        return ok;
    }
    bool sendRaw(const Bytes &b)
    {
        uint32_t sent = 0;
        return ep.sendBytes2(b.data(), uint32_t(b.size()), uint32_t(b.size()), false, 2000, sent, log, sp);
    }
    // Exactly n bytes of what came back.
    Bytes readRaw(uint32_t n)
    {
        DataBuffer db;
        uint32_t got = 0;
        ep.readToBuffer(n, db, 2000, sp, log, got);
        return Bytes(db.getData(), db.getData() + db.getSize());
    }
};

// A record of null protection around a body.
inline Bytes record(int type, const Bytes &body, int minor = 3)
{
    Bytes r = {static_cast<unsigned char>(type), 3, static_cast<unsigned char>(minor),
               static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// A handshake message: type, 24-bit length, body.
inline Bytes handshake(int type, const Bytes &body)
{
    Bytes m = {static_cast<unsigned char>(type), static_cast<unsigned char>(body.size() >> 16),
               static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace tlstest
