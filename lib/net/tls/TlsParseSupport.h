// What the parsers of received handshake messages share: a held reference
// that is released unless handed on, the queueing of a parsed message, and
// the refusal that logs and names the alert to send.
#pragma once

#include <bitset>
#include <cstdint>

#include "core/log/LogBase.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsWireReader.h"

// Hello extension types the parsers read.
enum : uint32_t {
    kTlsExtStatusRequest = 5,
    kTlsExtEllipticCurves = 10,
    kTlsExtSignatureAlgorithms = 13,
    kTlsExtExtendedMasterSecret = 23,
    kTlsExtRenegotiationInfo = 0xFF01,
};

template <class T> class Held {
public:
    explicit Held(T *m) : m_m(m) {}
    ~Held()
    {
        if (m_m)
            m_m->release();
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    T *operator->() const { return m_m; }
    T *get() const { return m_m; }
    T *take()
    {
        T *m = m_m;
        m_m = nullptr;
        return m;
    }

private:
    T *m_m;
};

// Hands a parsed message to the queue; only running out of memory can fail here.
inline bool queueParsed(TlsProtocol &p, TlsHandshakeMessage *m, int32_t &alert)
{
    alert = kTlsAlertNone;
    if (p.queueMessage(m))
        return true;
    alert = kTlsAlertInternalError;
    return false;
}

inline bool refuse(const char *error, int32_t alertToSend, int32_t &alert, LogBase &log)
{
    log.logError(error);
    alert = alertToSend;
    return false;
}

// Walks a block of hello extensions: f(type, data, length) for each; false
// when one runs past the block, names a type met before (repeated set: RFC
// 5246 §7.4.1.4 allows one of each type) or f refuses it.
template <class F> bool forEachExtension(TlsWireReader &block, bool &repeated, F &&f)
{
    std::bitset<65536> seen;
    repeated = false;
    while (block.remaining() >= 4) {
        uint32_t type = 0, len = 0;
        block.u16(type);
        block.u16(len);
        const unsigned char *data = nullptr;
        if (!block.bytes(len, data))
            return false;
        repeated = seen.test(type);
        seen.set(type);
        if (repeated || !f(type, data, len))
            return false;
    }
    return true;
}

// extended_master_secret carries no data (RFC 7627 §5.1).
inline bool readExtendedMasterSecret(uint32_t len, TlsHello &hello)
{
    hello.m_extendedMasterSecret = true;
    return len == 0;
}

// renegotiation_info (RFC 5746 §3.2): one length byte, then exactly that much verify data.
inline bool readRenegotiationInfo(const unsigned char *data, uint32_t len, TlsHello &hello)
{
    hello.m_renegotiationInfo = true;
    if (len == 0 || uint32_t(data[0]) + 1 != len)
        return false;
    return hello.m_renegotiatedConnection.append(data + 1, len - 1);
}
