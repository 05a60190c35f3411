/*
 * Writes the ClientKeyExchange and Finished messages and stores the verify data the latter
 * carries. Each serializer appends the handshake header first and then the body, and stops at the
 * first append that fails, so after a false return the output buffer may already hold part of a
 * message.
 */
#include "net/tls/TlsKeyExchangeMessages.h"

#include <cstring>

#include "core/log/LogBase.h"

TlsServerKeyExchange *TlsServerKeyExchange::createNew() { return tlsCreateHeld<TlsServerKeyExchange>(); }

TlsClientKeyExchange *TlsClientKeyExchange::createNew() { return tlsCreateHeld<TlsClientKeyExchange>(); }

bool TlsClientKeyExchange::serialize(int32_t minor, int32_t kind, DataBuffer &out) const
{
    const uint32_t n = m_exchangeData.getSize();
    const uint32_t prefix = minor == 0 ? 0 : (kind == kTlsKeyExchangeEcdh ? 1 : 2);
    // The one-byte prefix holds at most 255, the two-byte one 65,535.
    if ((prefix == 1 && n > 0xFF) || (prefix == 2 && n > 0xFFFF))
        return false;
    // The header's length counts the prefix too: a 256-byte RSA block under TLS is announced as
    // 258, then 01 00 and the block follow.
    bool ok = tlsAppendHandshakeHeader(kTlsHsClientKeyExchange, n + prefix, out);
    if (prefix == 2)
        ok = ok && out.appendChar(uint8_t(n >> 8));
    if (prefix)
        ok = ok && out.appendChar(uint8_t(n));
    return ok && out.appendDb(m_exchangeData);
}

TlsFinished *TlsFinished::createNew() { return tlsCreateHeld<TlsFinished>(); }

bool TlsFinished::setVerifyData(const unsigned char *data, uint32_t len, LogBase &log)
{
    // Both checks come before the copy, so refused input leaves the stored verify data unchanged.
    if (len > kMaxVerifyData) {
        log.logError("Verify data too large.");
        return false;
    }
    if (!data || len == 0) {
        log.logError("Verify data is missing.");
        return false;
    }
    std::memcpy(m_verifyData, data, len);
    m_verifyDataLen = int32_t(len);
    return true;
}

bool TlsFinished::serialize(DataBuffer &out) const
{
    return tlsAppendHandshakeHeader(kTlsHsFinished, uint32_t(m_verifyDataLen), out) &&
           out.append(m_verifyData, uint32_t(m_verifyDataLen));
}
