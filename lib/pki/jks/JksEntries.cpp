/*
 * Reads the entry bodies of a Java key store out of one buffer and checks the digest that closes
 * the store. The readers advance the caller's offset, so pieces must be read in stored order: for
 * a private key, the sealed bytes, a count, then the certificates through readJksCert. After a
 * null or false result the offset may stand in the middle of an item, so reading cannot go on from
 * there.
 */
#include "pki/jks/JksEntries.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/Sha1.h"
#include "json/ClsJsonArray.h"
#include "json/ClsJsonObject.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

namespace {

// The fixed text of the JKS format's keyed digest.
const char kDigestWhitener[] = "Mighty Aphrodite";
const uint32_t kDigestLen = 20;

void logVerboseCert(CertificateHolder &holder, LogBase &log)
{
    Certificate *cert = holder.getCertPtr(log);
    if (!cert)
        return;
    XString subject, issuer;
    cert->getSubjectDN(subject, log);
    cert->getIssuerDN(issuer, log);
    log.logDataXString("certSubjectDN", subject);
    if (subject.getUtf8Sb().equalsSb(issuer.getUtf8Sb()))
        log.logInfo("cert is a CA root or self-issued.");
}

} // namespace

// Defined here because the header only forward-declares CertificateHolder, and delete needs the
// complete type to run its destructor.
JksTrustedCert::~JksTrustedCert() { delete cert; }

bool JksPrivateKey::addX5c(ClsJsonObject &json, LogBase &log)
{
    ClsJsonArray *array = json.appendArray("x5c");
    if (!array)
        return false;
    // Counts only the certificates written, so one that fails to load leaves no gap: if the second
    // of three fails, the others get positions 0 and 1.
    int32_t index = 0;
    for (int32_t i = 0; i < certChain.getSize(); ++i) {
        Certificate *cert = CertificateHolder::certAt(certChain, i, log);
        DataBuffer der;
        if (!cert || !cert->getDer(der))
            continue;
        StringBuffer b64;
        b64.appendBase64(der.getData(), der.getSize());
        XString text;
        text.setFromUtf8(b64.getString());
        array->AddStringAt(index++, text);
    }
    ClsBase::releaseIfValid(array);
    return true;
}

bool readJksUtf8(const DataBuffer &data, uint32_t &offset, StringBuffer &text, LogBase &log)
{
    uint16_t n = 0;
    if (!data.readUint16(offset, false, n)) {
        log.logError("Failed to utf-8 length.");
        return false;
    }
    if (!data.readToSb(offset, n, text)) {
        log.logError("Failed to copy utf-8 string.");
        return false;
    }
    return true;
}

bool writeJksUtf8(const StringBuffer &text, DataBuffer &out)
{
    // A longer size would wrap in the 16-bit cast: 65536 would be stored as 0.
    if (text.getSize() > 0xFFFF)
        return false;
    return out.appendUint16Be(uint16_t(text.getSize())) && out.append(text.getString(), text.getSize());
}

CertificateHolder *readJksCert(int32_t version, const DataBuffer &data, uint32_t &offset, StringBuffer &certType,
                               LogBase &log)
{
    // Only version 2 items carry a type text; for others certType stays empty rather than keeping
    // the last certificate's.
    certType.clear();
    if (version == 2) {
        if (!readJksUtf8(data, offset, certType, log)) {
            log.logError("Failed to parse cert type.");
            return nullptr;
        }
        if (log.m_verboseLogging)
            log.logDataSb("certType", certType);
    }
    uint32_t n = 0;
    if (!data.readUint32(offset, false, n)) {
        log.logError("Failed to parse cert size.");
        return nullptr;
    }
    DataBuffer der;
    if (n == 0 || !data.readToDb(offset, n, der)) {
        log.logError("Failed to get cert bytes.");
        return nullptr;
    }
    CertificateHolder *holder = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
    if (holder && log.m_verboseLogging)
        logVerboseCert(*holder, log);
    return holder;
}

JksPrivateKey *readProtectedKey(int32_t version, const DataBuffer &data, uint32_t &offset, LogBase &log)
{
    uint32_t keyLen = 0;
    if (!data.readUint32(offset, false, keyLen)) {
        log.logError("Failed to parse protected private key size.");
        return nullptr;
    }
    if (log.m_verboseLogging)
        log.logDataUint32("szProtectedKey", keyLen);
    // Owns the half-built entry, so an early return frees it along with the holders its certChain
    // already owns.
    std::unique_ptr<JksPrivateKey> entry(new (std::nothrow) JksPrivateKey());
    if (!entry)
        return nullptr;
    if (!data.readToDb(offset, keyLen, entry->protectedKey) || keyLen == 0) {
        log.logError("Failed to get protected private key bytes.");
        return nullptr;
    }
    uint32_t numCerts = 0;
    if (!data.readUint32(offset, false, numCerts)) {
        log.logError("Failed to parse num certs in private key's chain.");
        return nullptr;
    }
    log.logDataUint32("numCertsInChain", numCerts);
    StringBuffer certType;
    // One unreadable certificate fails the whole entry: with 3 announced and the data ending after
    // 2, the third read returns null.
    for (uint32_t i = 0; i < numCerts; ++i) {
        CertificateHolder *holder = readJksCert(version, data, offset, certType, log);
        if (!holder) {
            log.logError("Failed to parse cert bytes.");
            return nullptr;
        }
        // The chain took no ownership when the append failed, so the holder is freed here.
        if (!entry->certChain.appendObject(holder)) {
            delete holder;
            return nullptr;
        }
    }
    return entry.release();
}

// Must run after sha1.initialize() and before the image is hashed, as the digest covers password,
// fixed text and image in that order. An empty password adds no bytes; "ab" adds 00 61 00 62.
void addKeyedDigestPrefix(XString &password, _zdSha1 &sha1)
{
    if (!password.isEmpty()) {
        DataBuffer units;
        units.setSecure(true);
        password.getUtf16Be(false, units);
        sha1.update(units.getData(), units.getSize());
    }
    sha1.update(kDigestWhitener, uint32_t(strlen(kDigestWhitener)));
}

bool verifyKeyedDigest(XString &password, const DataBuffer &data, uint32_t n, LogBase &log)
{
    // Subtracting, instead of computing n + 20, avoids wraparound for a large n, and the first
    // test keeps the subtraction from going below zero. With 100 bytes of data, n may be at most
    // 80.
    if (data.getSize() < kDigestLen || data.getSize() - kDigestLen < n)
        return false;
    _zdSha1 sha1;
    sha1.initialize();
    addKeyedDigestPrefix(password, sha1);
    sha1.update(data.getData(), n);
    unsigned char digest[kDigestLen];
    sha1.final(digest);
    if (memcmp(digest, data.getData() + n, kDigestLen) != 0) {
        log.logError("keyed digest verification failed.");
        return false;
    }
    return true;
}
