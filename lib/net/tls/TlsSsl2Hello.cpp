/*
 * Rebuilds the old hello as a TLS handshake message. It reads the fixed lengths, bounds them, cuts
 * out the three parts, and then writes the TLS body and its header. Nothing is appended to out
 * until the last check has passed, so a refused message leaves it unchanged.
 */
#include "net/tls/TlsSsl2Hello.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsWireReader.h"

namespace {

bool refuse(const char *error, int32_t &alert, LogBase &log)
{
    log.logError(error);
    alert = kTlsAlertUnexpectedMessage;
    return false;
}

} // namespace

bool TlsSsl2Hello::toClientHello(const unsigned char *msg, uint32_t len, DataBuffer &out, int32_t &alert,
                                 LogBase &log)
{
    alert = kTlsAlertNone;
    TlsWireReader r(msg, len);
    uint32_t type = 0, major = 0, minor = 0, specsLen = 0, sidLen = 0, challengeLen = 0;
    if (!r.u8(type) || !r.u8(major) || !r.u8(minor) || !r.u16(specsLen) || !r.u16(sidLen) || !r.u16(challengeLen))
        return refuse("SSL 2.0 ClientHello too short.", alert, log);
    // Each cipher spec takes three bytes, so this allows 1 to 64 of them.
    if (specsLen < 3 || specsLen > 192 || specsLen % 3 != 0)
        return refuse("Invalid cipher list length", alert, log);
    if (sidLen > 32)
        return refuse("Invalid session ID length", alert, log);
    if (challengeLen < 8 || challengeLen > 32)
        return refuse("Invalid challenge length", alert, log);
    const unsigned char *specs = nullptr, *sid = nullptr, *challenge = nullptr;
    // The three parts fill the message exactly.
    if (!r.bytes(specsLen, specs) || !r.bytes(sidLen, sid) || !r.bytes(challengeLen, challenge) || !r.atEnd())
        return refuse("The SSL 2.0 ClientHello's lengths do not match the message.", alert, log);
    DataBuffer suites;
    // A TLS suite travels as 00 hi lo; the SSL 2.0 kinds are no use here.
    for (uint32_t i = 0; i < specsLen; i += 3)
        if (specs[i] == 0)
            suites.append(specs + i + 1, 2);
    DataBuffer body;
    body.appendChar(uint8_t(major));
    body.appendChar(uint8_t(minor));
    // The challenge, right-aligned in the 32-byte random.
    body.appendCharN(0, 32 - challengeLen);
    // A 16-byte challenge follows 16 zero bytes, so the random is always 32 bytes long.
    body.append(challenge, challengeLen);
    body.appendChar(uint8_t(sidLen));
    body.append(sid, sidLen);
    body.appendChar(uint8_t(suites.getSize() >> 8));
    body.appendChar(uint8_t(suites.getSize()));
    body.appendDb(suites);
    // One compression method follows, the null method.
    body.appendChar(1);
    body.appendChar(0);
    out.appendChar(kTlsHsClientHello);
    // The handshake length has three bytes, and the top one can be a constant 0: the body is at
    // most 2 + 32 + 1 + 32 + 2 + 128 + 2 = 199 bytes.
    out.appendChar(0);
    out.appendChar(uint8_t(body.getSize() >> 8));
    out.appendChar(uint8_t(body.getSize()));
    return out.appendDb(body);
}
