// The client's hello: which suites it offers under which settings, and the
// exact wire form with its extensions.
#include "core/containers/ExtIntArray.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSessionInfo.h"
#include "net/tls/TlsSettings.h"
#include "os/time/UnixTime64.h"

namespace {

void appendSuite(TlsClientHello &hello, uint32_t id)
{
    hello.m_cipherSuites.appendChar(uint8_t(id >> 8));
    hello.m_cipherSuites.appendChar(uint8_t(id));
}

bool isWeakCipher(int32_t cipher) { return cipher == 9 || cipher == 7 || cipher == 777 || cipher == 8; }

void appendExtension(DataBuffer &ext, uint16_t type, const DataBuffer &data)
{
    ext.appendUint16Be(type);
    ext.appendUint16Be(uint16_t(data.getSize()));
    ext.appendDb(data);
}

} // namespace

bool TlsProtocol::createRandom(DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(&log, "createRandom");
    out.clearData();
    UnixTime64 now;
    now.setCurrentTime();
    out.appendUint32Be(now.getLow32());
    return ZandrelRand::genRandomBytesLogged(28, out, log);
}

bool TlsProtocol::suitePassesOfferFilters(const TlsCipherSuite &row) const
{
    if (row.mode == kTlsModeGcm && (m_reqMajorVersion < 3 || m_reqMinorVersion < 3))
        return false;
    if ((row.keyExchange == kTlsKxDheRsa || row.keyExchange == kTlsKxDheDss) && !m_allowDhe)
        return false;
    if ((row.keyExchange == kTlsKxEcdheRsa || row.keyExchange == kTlsKxEcdheEcdsa) && !m_allowEcdhe)
        return false;
    return row.mode != kTlsModeGcm || m_allowGcm;
}

void TlsProtocol::offerSuitesByCipher(int32_t cipher, int32_t keyLen, const char *name, ExtIntArray &offered,
                                      LogBase &)
{
    StringBuffer wanted(name ? name : "");
    wanted.toUpperCase();
    wanted.trimWhitespace();
    for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0; ++row) {
        const bool selected = name ? wanted.equals(row->name) : (row->cipher == cipher && row->keyLen == keyLen);
        if (!selected || !suitePassesOfferFilters(*row) || offered.indexOf(int32_t(row->id)) >= 0)
            continue;
        offered.append(int32_t(row->id));
        appendSuite(*m_clientHello, row->id);
    }
}

void TlsProtocol::offerSuitesByMode(int32_t mode, ExtIntArray &offered, LogBase &)
{
    for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0; ++row) {
        if (row->mode != mode || !suitePassesOfferFilters(*row) || offered.indexOf(int32_t(row->id)) >= 0)
            continue;
        offered.append(int32_t(row->id));
        appendSuite(*m_clientHello, row->id);
    }
}

bool TlsProtocol::buildClientHello(_clsTls &settings, SocketParams &sp, LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (m_clientHello)
        m_clientHello->release();
    m_clientHello = TlsClientHello::createNew();
    if (!m_clientHello)
        return false;
    TlsClientHello &hello = *m_clientHello;
    hello.m_majorVersion = m_reqMajorVersion;
    hello.m_minorVersion = m_reqMinorVersion;
    if (!createRandom(hello.m_random, log))
        return false;
    if (sp.m_resumeSession && sp.m_tlsSession)
        hello.m_sessionId.appendDb(sp.m_tlsSession->m_sessionId);
    hello.m_compressionMethods.appendChar(0);
    // SSL 3.0 has no PRF to take the session hash.
    hello.m_extendedMasterSecret = m_reqMinorVersion >= 1;

    XString allowedX;
    settings.get_AllowedCiphers(allowedX);
    StringBuffer allowed(allowedX.getUtf8());
    allowed.trimWhitespace();
    const bool bestPractices = allowed.equalsIgnoreCase("best-practices");
    if (allowed.isEmpty() || bestPractices || allowed.equalsIgnoreCase("all")) {
        if (bestPractices)
            settings.setMinRsaKeySize(1024);
        for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0; ++row) {
            if (suitePassesOfferFilters(*row) && !(bestPractices && isWeakCipher(row->cipher)) &&
                !(allowed.isEmpty() && row->onlyWhenNamed()))
                appendSuite(hello, row->id);
        }
        return true;
    }
    if (log.m_verboseLogging)
        log.logDataSb("allowedTlsCiphers", allowed);
    allowed.toUpperCase();
    ExtPtrArray pieces;
    pieces.setOwnsItems(true);
    allowed.splitAndTrim(pieces, ',', false, false);
    ExtIntArray offered;
    for (int32_t i = 0; i < pieces.getSize(); ++i) {
        auto *p = static_cast<StringBuffer *>(pieces.elementAt(i));
        if (!p)
            continue;
        if (p->beginsWith("TLS_"))
            offerSuitesByCipher(0, 0, p->getString(), offered, log);
        else if (p->equals("RC4") || p->equals("ARC4") || p->equals("ARCFOUR"))
            offerSuitesByCipher(9, 16, nullptr, offered, log);
        else if (p->equals("3DES-CBC") || p->equals("3DES"))
            offerSuitesByCipher(777, 24, nullptr, offered, log);
        else if (p->equals("AES128-CBC") || p->equals("AES128"))
            offerSuitesByCipher(2, 16, nullptr, offered, log);
        else if (p->equals("AES256-CBC") || p->equals("AES256"))
            offerSuitesByCipher(2, 32, nullptr, offered, log);
        else if (p->equals("AES")) {
            offerSuitesByCipher(2, 32, nullptr, offered, log);
            offerSuitesByCipher(2, 16, nullptr, offered, log);
        } else if (p->equals("GCM"))
            offerSuitesByMode(kTlsModeGcm, offered, log);
        // The RSA size keywords were applied when the setting was stored.
        else if (!p->equals("RSA512") && !p->equals("RSA1024") && !p->equals("RSA2048") &&
                 !p->equals("SECURE-RENEGOTIATION"))
            log.logDataSb("unrecognizedAllowedCipher", *p);
    }
    return true;
}

bool TlsClientHello_buildMessage(const TlsClientHello &hello, bool renegotiating, const DataBuffer &savedVerifyData,
                                 const StringBuffer &sni, bool ecc, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(&log, "TlsClientHello_buildMessage");
    if (hello.m_random.getSize() != 32 || hello.m_sessionId.getSize() > 32 || sni.getSize() > 0xFFFF - 5 ||
        savedVerifyData.getSize() > 255) {
        log.logError("ClientHello fields out of range.");
        return false;
    }
    DataBuffer body;
    body.appendChar(uint8_t(hello.m_majorVersion));
    body.appendChar(uint8_t(hello.m_minorVersion));
    body.appendDb(hello.m_random);
    body.appendChar(uint8_t(hello.m_sessionId.getSize()));
    body.appendDb(hello.m_sessionId);
    body.appendUint16Be(uint16_t(hello.m_cipherSuites.getSize()));
    body.appendDb(hello.m_cipherSuites);
    body.appendChar(uint8_t(hello.m_compressionMethods.getSize()));
    body.appendDb(hello.m_compressionMethods);

    DataBuffer ext, data;
    if (sni.getSize() > 0) {
        const uint32_t n = sni.getSize();
        data.appendUint16Be(uint16_t(n + 3));
        data.appendChar(0);
        data.appendUint16Be(uint16_t(n));
        data.append(sni.getString(), n);
        appendExtension(ext, 0x0000, data);
    }
    if (ecc) {
        static const unsigned char curves[] = {0x00, 0x04, 0x00, 0x17, 0x00, 0x18};
        static const unsigned char formats[] = {0x01, 0x00};
        data.clearData();
        data.append(curves, sizeof curves);
        appendExtension(ext, 0x000A, data);
        data.clearData();
        data.append(formats, sizeof formats);
        appendExtension(ext, 0x000B, data);
    }
    static const unsigned char status[] = {0x01, 0x00, 0x00, 0x00, 0x00};
    data.clearData();
    data.append(status, sizeof status);
    appendExtension(ext, 0x0005, data);
    data.clearData();
    data.appendChar(renegotiating ? uint8_t(savedVerifyData.getSize()) : 0);
    if (renegotiating)
        data.appendDb(savedVerifyData);
    appendExtension(ext, 0xFF01, data);
    if (hello.m_extendedMasterSecret)
        appendExtension(ext, 0x0017, DataBuffer());
    if (hello.m_majorVersion == 3 && hello.m_minorVersion == 3) {
        // Every SHA-2 pair before the SHA-1 ones; no MD5/RSA pair: a signature over MD5 proves nothing.
        static const unsigned char sigAlgs[] = {0x00, 0x10, 0x04, 0x01, 0x05, 0x01, 0x06, 0x01, 0x04,
                                                0x03, 0x05, 0x03, 0x06, 0x03, 0x02, 0x01, 0x02, 0x03};
        data.clearData();
        data.append(sigAlgs, sizeof sigAlgs);
        appendExtension(ext, 0x000D, data);
    }
    body.appendUint16Be(uint16_t(ext.getSize()));
    body.appendDb(ext);
    return tlsAppendHandshakeHeader(kTlsHsClientHello, body.getSize(), out) && out.appendDb(body);
}
