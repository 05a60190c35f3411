// The server's choice of a suite from the client's offer.
#include "core/log/LogBase.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"

bool TlsProtocol::chooseSuiteIfOffered(const TlsCipherSuite &row, LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!m_clientHello || !m_serverHello) {
        log.logError("Cannot pick cipher suite, internal error.");
        return false;
    }
    // A TLS 1.2 suite means nothing at an earlier version.
    if (row.needsTls12() && !(m_majorVersion == 3 && m_minorVersion >= 3))
        return false;
    // The server signs with an RSA key only, and ECDHE needs a curve both sides have.
    if (m_isServer && (row.keyExchange == kTlsKxEcdheEcdsa ||
                       (row.keyExchange == kTlsKxEcdheRsa && !m_clientHello->offersSupportedCurve())))
        return false;
    const unsigned char hi = uint8_t(row.id >> 8), lo = uint8_t(row.id);
    if (!m_clientHello->offersSuite(hi, lo))
        return false;
    m_serverHello->m_suiteHi = hi;
    m_serverHello->m_suiteLo = lo;
    m_cipherSuite = row;
    return true;
}

bool TlsProtocol::chooseSuiteByCipher(int32_t cipher, int32_t keyLen, LogBase &log)
{
    for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0; ++row) {
        if (row->cipher == cipher && row->keyLen == keyLen && chooseSuiteIfOffered(*row, log))
            return true;
    }
    return false;
}
