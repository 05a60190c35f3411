// Feeds hostile bytes to either side as the content of handshake records:
// the first byte picks the negotiated version (bits 0-1), the role (bit 2:
// server), the suite's key exchange for a server (bit 3: ECDHE) and whether
// the rest is an SSL 2.0 ClientHello (bit 4); otherwise the rest is cut into
// records of the sizes the next bytes name and reassembled into messages for
// that side's parsers. Every failure must be clean and name an alert.
#include <cstddef>
#include <cstdint>

#include "core/log/LogBase.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRawRecord.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSsl2Hello.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    LogNull log;
    TlsProtocol p;
    p.m_majorVersion = 3;
    p.m_minorVersion = data[0] & 3;
    p.m_isServer = (data[0] & 4) != 0;
    if (p.m_isServer)
        p.m_cipherSuite = (data[0] & 8) ? *TlsCipherSuites::findById(0xC0, 0x2F) : *TlsCipherSuites::findById(0x00, 0x2F);
    if (data[0] & 16) {
        DataBuffer hello;
        int32_t alert = kTlsAlertNone;
        if (!TlsSsl2Hello::toClientHello(data + 1, uint32_t(size - 1), hello, alert, log) && alert == kTlsAlertNone)
            __builtin_trap();
        return 0;
    }
    // The ClientHello a client sent, offering every suite at TLS 1.2 (a server takes its own from the queue).
    p.m_clientHello = TlsClientHello::createNew();
    p.m_clientHello->m_majorVersion = 3;
    p.m_clientHello->m_minorVersion = 3;
    for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0; ++row) {
        p.m_clientHello->m_cipherSuites.appendChar(uint8_t(row->id >> 8));
        p.m_clientHello->m_cipherSuites.appendChar(uint8_t(row->id));
    }
    ++data;
    --size;
    TlsRawRecord rec;
    while (size > 0) {
        // One byte names the record's length, up to 255 bytes of content.
        size_t n = data[0];
        ++data;
        --size;
        if (n > size)
            n = size;
        rec.clear();
        rec.m_contentType = kTlsRecordHandshake;
        rec.m_fragment.append(data, uint32_t(n));
        data += n;
        size -= n;
        int32_t alert = kTlsAlertNone;
        const bool ok = p.assembleHandshake(
            rec,
            [&](int32_t type, const unsigned char *body, uint32_t len) {
                return p.processHandshakeMessage(type, body, len, alert, log);
            },
            alert, log);
        if (!ok) {
            if (alert == kTlsAlertNone)
                __builtin_trap();
            break;
        }
    }
    while (TlsHandshakeMessage *m = p.dequeueAny(log))
        m->release();
    return 0;
}
