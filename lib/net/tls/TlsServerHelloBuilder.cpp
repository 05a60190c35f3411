// The server's ServerHello object: the version chosen before, a fresh
// random, and the suite, by the table's order of preference or by the
// settings' AllowedCiphers list, among those the client offered.
#include <string>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"

namespace {

// Text of nothing but blanks gives an empty string. For " AES " b is 1 and the last kept index is
// 3, so three characters are copied.
std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

// Returns at the first suite that fits, so the order of the table or of the list decides and not
// the order of the client's offer. A row with id 0 ends the table.
bool TlsProtocol::chooseServerSuite(_clsTls &settings, LogBase &log)
{
    XString text;
    settings.get_AllowedCiphers(text);
    std::string list = text.getUtf8();
    if (trimmed(list).empty()) {
        // Without a list, rows marked onlyWhenNamed are passed over; they can be chosen only
        // through the setting.
        for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0; ++row)
            if (suitePassesOfferFilters(*row) && !row->onlyWhenNamed() && chooseSuiteIfOffered(*row, log))
                return true;
        return false;
    }
    if (log.m_verboseLogging)
        log.logData("allowedTlsCiphers", list.c_str());
    // Names are compared in upper case, so "aes128" and "AES128" mean the same. Only ASCII letters
    // change.
    for (char &c : list)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const std::string piece = trimmed(list.substr(start, comma == std::string::npos ? std::string::npos
                                                                                        : comma - start));
        // Moving past the end stops the loop after the last piece. In "AES128, 3DES" (size 12) the
        // comma is at 6, so start becomes 7 and then 13.
        start = comma == std::string::npos ? list.size() + 1 : comma + 1;
        if (piece.empty())
            continue;
        bool chosen = false;
        if (piece.compare(0, 4, "TLS_") == 0) {
            for (const TlsCipherSuite *row = TlsCipherSuites::table(); row->id != 0 && !chosen; ++row)
                chosen = piece == row->name && chooseSuiteIfOffered(*row, log);
        } else if (piece == "RC4" || piece == "ARC4" || piece == "ARCFOUR") {
            chosen = chooseSuiteByCipher(kCipherArc4, 16, log);
        } else if (piece == "3DES-CBC" || piece == "3DES") {
            chosen = chooseSuiteByCipher(kCipherDesAlias, 24, log);
        } else if (piece == "AES128-CBC" || piece == "AES128") {
            chosen = chooseSuiteByCipher(kCipherAes, 16, log);
        } else if (piece == "AES256-CBC" || piece == "AES256") {
            chosen = chooseSuiteByCipher(kCipherAes, 32, log);
        } else if (piece == "AES") {
            // Plain AES tries 256-bit keys first and falls back to 128-bit ones.
            chosen = chooseSuiteByCipher(kCipherAes, 32, log) || chooseSuiteByCipher(kCipherAes, 16, log);
        } else {
            // An unknown word is logged and skipped, and the rest of the list still counts.
            log.logData("unrecognizedAllowedCipher", piece.c_str());
        }
        if (chosen)
            return true;
    }
    // A list that matches nothing fails the handshake; there is no fallback to the table's order.
    return false;
}

// Needs the ClientHello and the version from svrChooseProtocolVersion. It fills the object that
// compileServerHello later turns into bytes.
bool TlsProtocol::buildServerHello(_clsTls &settings, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "buildServerHello");
    if (!m_clientHello) {
        log.logError("Cannot build ServerHello, no ClientHello is available.");
        return false;
    }
    if (m_serverHello)
        m_serverHello->release();
    m_serverHello = TlsServerHello::createNew();
    if (!m_serverHello)
        return false;
    // Puts the version into one number for comparing: 3.0 is 30 and 3.3 is 33.
    const int32_t v = m_majorVersion * 10 + m_minorVersion;
    if (v < 30) {
        log.logError("SSL v2.0 not supported.");
        return false;
    }
    // The cap must come before the version is copied into the message below.
    if (v > 33) {
        m_majorVersion = 3;
        m_minorVersion = 3;
    }
    m_serverHello->m_majorVersion = m_majorVersion;
    m_serverHello->m_minorVersion = m_minorVersion;
    if (!createRandom(m_serverHello->m_random, log))
        return false;
    if (!chooseServerSuite(settings, log)) {
        log.logError("Unable to select suitable cipher suite.");
        return false;
    }
    const DataBuffer &methods = m_clientHello->m_compressionMethods;
    bool nullOffered = false;
    // Method 0 means no compression and is the only one this server picks, so a client that does
    // not list it cannot be served.
    for (uint32_t i = 0; i < methods.getSize(); ++i)
        nullOffered = nullOffered || methods.getData()[i] == 0;
    if (!nullOffered) {
        log.logError("Unable to select suitable compression method.");
        return false;
    }
    m_serverHello->m_compressionMethod = 0;
    // extended_master_secret is answered when offered, at TLS 1.0 or later.
    m_serverHello->m_extendedMasterSecret = m_clientHello->m_extendedMasterSecret;
    agreeExtendedMasterSecret();
    // Copies the agreed result back, so that the extension is sent exactly when
    // m_extendedMasterSecret is set on the connection.
    m_serverHello->m_extendedMasterSecret = m_extendedMasterSecret;
    return true;
}
