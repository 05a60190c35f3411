// Reading PEM: the scanner that cuts the text into items, the attribute blocks
// in front of them, the traditional encrypted keys with their DEK-Info header,
// bare base64 key DER and P7B bundles.
#include <cstring>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/StringBuffer.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "pki/api/ClsPem.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/mime/MimeParser.h"

namespace {

const char kBegin[] = "-----BEGIN";
const char kEnd[] = "-----END";

void trimPem(StringBuffer &s)
{
    s.trimWhitespace();
}

// A run of DER elements.
struct DerRun {
    const unsigned char *p;
    uint32_t n;
};

// The next element of run: its tag and content; run moves past it.
bool nextElement(DerRun &run, unsigned char &tag, DerRun &content)
{
    if (run.n < 2)
        return false;
    uint32_t len = run.p[1], header = 2;
    if (len & 0x80) {
        const uint32_t k = len & 0x7f;
        if (k == 0 || k > 4 || run.n < 2 + k)
            return false;
        len = 0;
        for (uint32_t i = 0; i < k; ++i)
            len = (len << 8) | run.p[2 + i];
        header += k;
    }
    if (len > run.n - header)
        return false;
    tag = run.p[0];
    content = {run.p + header, len};
    run.p += header + len;
    run.n -= header + len;
    return true;
}

bool nextOf(DerRun &run, unsigned char wanted, DerRun &content)
{
    unsigned char tag = 0;
    return nextElement(run, tag, content) && tag == wanted;
}

struct Cipher {
    const char *name;
    int id;
    int mode;
    uint32_t keyBytes;
};

const Cipher kCiphers[] = {
    {"DES-EDE3-CBC", kCipherDes, kModeCbc, 24}, {"DES-EDE3-CFB", kCipherDes, kModeCfb, 24},
    {"AES-128-CBC", kCipherAes, kModeCbc, 16},  {"AES-192-CBC", kCipherAes, kModeCbc, 24},
    {"AES-256-CBC", kCipherAes, kModeCbc, 32},  {"DES-CBC", kCipherDes, kModeCbc, 8},
};

} // namespace

bool ClsPem::clearItems()
{
    CritSecExitor lock(this);
    m_privateKeys.removeAllObjects();
    m_publicKeys.removeAllObjects();
    m_certs.removeAllObjects();
    m_csrs.removeAllObjects();
    return true;
}

bool ClsPem::loadPem(XString &text, XString &password, ProgressMonitor *progress, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "loadPem");
    password.setSecure(true);
    if (!m_appendOnLoad)
        clearItems();
    const char *all = text.getUtf8();
    const char *cursor = all;
    const char *itemStart = all;
    bool result = true;
    int items = 0;
    while (*cursor) {
        const char *begin = std::strstr(cursor, kBegin);
        if (!begin) {
            if (log.m_verboseLogging)
                log.logInfo("No more -----BEGIN's found.");
            break;
        }
        ++items;
        // An attribute block counts only between the previous item and this begin line.
        const char *bag = std::strstr(itemStart, "Bag Attributes");
        const char *keyAttrs = std::strstr(itemStart, "Key Attributes");
        if (bag && bag > begin)
            bag = nullptr;
        if (keyAttrs && keyAttrs > begin)
            keyAttrs = nullptr;
        const char *labelEnd = std::strstr(begin + 1, "-----");
        if (!labelEnd)
            break;
        StringBuffer label;
        label.appendN(begin + std::strlen(kBegin), uint32_t(labelEnd - begin - std::strlen(kBegin)));
        trimPem(label);
        log.logDataSb("itemType", label);
        const char *bodyStart = labelEnd + 5;
        const char *end = std::strstr(bodyStart, kEnd);
        if (!end) {
            if (log.m_verboseLogging)
                log.logInfo("No -----END found.");
            break;
        }
        const char *endClose = std::strstr(end + 1, "-----");
        if (!endClose) {
            if (log.m_verboseLogging)
                log.logInfo("No end of END found.");
            break;
        }
        cursor = endClose + 5;
        itemStart = cursor;
        StringBuffer body;
        body.appendN(bodyStart, uint32_t(end - bodyStart));
        trimPem(body);
        if (!addPemItem(label, body, bag, keyAttrs, password, log))
            result = false;
        if (progress && progress->abortCheck(log)) {
            log.logError("Aborted by application.");
            result = false;
            break;
        }
    }
    if (items == 0)
        return loadBareKeyDer(text, log);
    return result;
}

bool ClsPem::loadBareKeyDer(XString &text, LogBase &log)
{
    DataBuffer der;
    der.setSecure(true);
    _zdPublicKey key;
    if (!der.appendEncoded(text.getUtf8(), "base64") || der.getSize() == 0 || !key.loadAnyDer(der, log))
        return false;
    UnshroudedKey2 *entry = UnshroudedKey2::createNew();
    if (!entry || !entry->key.copyFromPublicKey(key, log)) {
        delete entry;
        return false;
    }
    (key.isPrivateKey() ? m_privateKeys : m_publicKeys).appendObject(entry);
    return true;
}

bool ClsPem::addPemItem(const StringBuffer &label, const StringBuffer &body, const char *bagAttrs,
                        const char *keyAttrs, XString &password, LogBase &log)
{
    if (label.containsSubstringNoCase("PRIVATE KEY"))
        return addPrivateKeyItem(body, bagAttrs, keyAttrs, password, log);
    if (label.equalsIgnoreCase("CERTIFICATE REQUEST"))
        return m_csrs.appendNewSb(body.getString());
    if (label.equalsIgnoreCase("CERTIFICATE"))
        return addCertItem(body, bagAttrs, log);
    const bool p7 = label.equalsIgnoreCase("PKCS7");
    if (!p7 && !label.equalsIgnoreCase("PUBLIC KEY") && !label.equalsIgnoreCase("RSA PUBLIC KEY"))
        return true;
    DataBuffer der;
    if (!der.appendEncoded(body.getString(), "base64")) {
        log.logError("Failed to base64 decode");
        return false;
    }
    if (p7)
        return loadP7bInner(der, nullptr, log);
    UnshroudedKey2 *entry = UnshroudedKey2::createNew();
    if (!entry || !entry->key.loadAnyDer(der, log)) {
        delete entry;
        log.logError("Failed to load public key");
        return false;
    }
    return m_publicKeys.appendObject(entry);
}

bool ClsPem::addPrivateKeyItem(const StringBuffer &body, const char *bagAttrs, const char *keyAttrs,
                               XString &password, LogBase &log)
{
    DataBuffer der;
    der.setSecure(true);
    if (std::strchr(body.getString(), ':')) {
        if (!decryptPem(body, password, der, log))
            return false;
    } else if (!der.appendEncoded(body.getString(), "base64")) {
        log.logError("Failed to base64 decode");
        return false;
    }
    UnshroudedKey2 *entry = UnshroudedKey2::createNew();
    if (!entry || !entry->key.loadAnyDerPw(der, password, log)) {
        delete entry;
        log.logError("Failed to load private key");
        return false;
    }
    if (keyAttrs)
        entry->key.setKeyAttributes(keyAttrs, log);
    if (bagAttrs)
        entry->attributes.setBagAttributes(bagAttrs, log);
    return m_privateKeys.appendObject(entry);
}

bool ClsPem::addCertItem(const StringBuffer &body, const char *bagAttrs, LogBase &log)
{
    CertificateHolder *holder = CertificateHolder::createFromText(body.getString(), body.getSize(), getSystemCerts());
    if (!holder)
        return false;
    if (Certificate *cert = holder->getCertPtr(log)) {
        if (SystemCerts *sources = getSystemCerts())
            sources->addCertificate_2(cert, log);
        if (bagAttrs)
            cert->bagAttributes().setBagAttributes(bagAttrs, log);
    }
    return m_certs.appendObject(holder);
}

bool ClsPem::decryptPem(const StringBuffer &body, XString &password, DataBuffer &out, LogBase &log)
{
    out.clearData();
    StringBuffer text("Content-Transfer-Encoding: base64\r\n");
    text.append(body.getString());
    XString cipherName;
    DataBuffer iv, encrypted;
    if (!parseDekInfo(text, cipherName, iv, encrypted, log))
        return false;
    StringBuffer name(cipherName.getUtf8());
    name.toUpperCase();
    if (name.getSize() == 0) {
        log.logInfo("No encryption algorithm found in DEK-Info header");
        return false;
    }
    log.logDataSb("encryptionAlg", name);
    if (iv.getSize() < 8) {
        log.logError("No IV found in DEK-Info header.");
        return false;
    }
    const Cipher *c = nullptr;
    for (const Cipher &k : kCiphers)
        if (name.equals(k.name))
            c = &k;
    if (!c) {
        log.logError("Unsupported PEM encryption algorithm");
        log.logDataSb("algorithm", name);
        return false;
    }
    DataBuffer key;
    key.setSecure(true);
    if (!_zdPublicKey::setOpenSshPassword(password, iv, 32, key, log))
        return false;
    std::unique_ptr<_zdCrypt> crypt(_zdCrypt::createNewCrypt(c->id));
    _zdSymSettings s;
    s.m_cipherMode = c->mode;
    s.m_paddingScheme = 0;
    s.m_keyLength = c->keyBytes == 8 ? 56 : int(c->keyBytes * 8);
    s.m_secretKey.append(key.getData(), c->keyBytes);
    s.setIv(iv);
    const bool tripleDes = c->id == kCipherDes && c->keyBytes == 24;
    log.logDataUint32(tripleDes ? "ivNumBytes1" : "ivNumBytes", iv.getSize());
    log.logDataUint32(tripleDes ? "encNumBytes1" : "encNumBytes", encrypted.getSize());
    if (!crypt || !crypt->decryptAll(s, encrypted, out, log)) {
        log.logError(tripleDes ? "3DES decryption failed." : c->id == kCipherAes ? "PEM AES decryption failed."
                                                                                   : "DES decryption failed.");
        out.secureClear();
        return false;
    }
    log.logDataUint32("decNumBytes", out.getSize());
    return true;
}

bool ClsPem::parseDekInfo(StringBuffer &body, XString &cipher, DataBuffer &iv, DataBuffer &encrypted, LogBase &)
{
    StringBuffer value;
    if (!MimeParser::getHeaderFieldValue(body.getString(), "DEK-Info", value))
        return false;
    value.trimWhitespace();
    const char *comma = std::strchr(value.getString(), ',');
    if (!comma)
        return false;
    cipher.setFromUtf8N(value.getString(), uint32_t(comma - value.getString()));
    StringBuffer ivHex(comma + 1);
    ivHex.trimWhitespace();
    iv.appendEncoded(ivHex.getString(), "hex");
    const char *blank = std::strstr(body.getString(), "\r\n\r\n");
    StringBuffer normalised;
    if (!blank) {
        for (const char *p = body.getString(); *p; ++p) {
            if (*p == '\n')
                normalised.append("\r\n");
            else if (*p != '\r')
                normalised.appendChar(*p);
        }
        blank = std::strstr(normalised.getString(), "\r\n\r\n");
    }
    if (!blank || !blank[4])
        return false;
    return encrypted.appendEncoded(blank + 4, "base64") && encrypted.getSize() > 0;
}

bool ClsPem::loadP7b(const DataBuffer &der, ProgressMonitor *progress, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "loadP7b");
    if (!m_appendOnLoad)
        clearItems();
    return loadP7bInner(der, progress, log);
}

// The certificates of a SignedData, each from its own bytes in the input (a
// re-encoding could change them and so their signature).
bool ClsPem::loadP7bInner(const DataBuffer &der, ProgressMonitor *progress, LogBase &log)
{
    DerRun all{der.getData(), der.getSize()}, info, oid;
    if (!nextOf(all, 0x30, info) || !nextOf(info, 0x06, oid)) {
        log.logError("ASN.1 does not seem to be PKCS7 (p7b)");
        return false;
    }
    // The explicit content, the SignedData, and in it the [0] certificates
    // after the version, the digest algorithms and the encapsulated content.
    DerRun explicitContent, signedData, certs{nullptr, 0}, item;
    bool found = false;
    unsigned char tag = 0;
    if (nextOf(info, 0xA0, explicitContent) && nextOf(explicitContent, 0x30, signedData))
        while (!found && nextElement(signedData, tag, item))
            found = tag == 0xA0;
    if (!found) {
        log.logError("ASN.1 does not seem to be PKCS7 (p7b).");
        return false;
    }
    certs = item;
    while (certs.n > 0) {
        const unsigned char *start = certs.p;
        if (!nextElement(certs, tag, item)) {
            log.logError("Failed to convert cert XML to DER");
            return false;
        }
        DataBuffer cert;
        cert.append(start, uint32_t(certs.p - start));
        if (!addCertDer(cert, log))
            return false;
        if (progress && progress->abortCheck(log)) {
            log.logError("Aborted by application.");
            return false;
        }
    }
    return true;
}

bool ClsPem::addCertDer(const DataBuffer &der, LogBase &log)
{
    CertificateHolder *holder = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
    if (!holder) {
        log.logError("Failed to create cert from DER.");
        return false;
    }
    SystemCerts *sources = getSystemCerts();
    if (Certificate *cert = sources ? holder->getCertPtr(log) : nullptr)
        sources->addCertificate_2(cert, log);
    return m_certs.appendObject(holder);
}
