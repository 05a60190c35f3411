// Certificates and their keys into the vault: singly, from PFX content and
// from PEM; each becomes a cert element and enters the look-up tables.

#include "core/log/LogBase.h"
#include "core/objects/ClsOwner.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsPem.h"
#include "pki/containers/CertMgr.h"
#include "pki/containers/Pkcs12.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/ZandrelX509.h"
#include "xml/ClsXml.h"
#include "xml/ClsXmlHandle.h"

namespace {


// Serial hex (even length) + ":" + issuer CN, as the tables key a certificate.
void certKeyFrom(const char *serialHex, const char *issuerCn, StringBuffer &key)
{
    key.setString(serialHex);
    key.prependZeroIfOdd();
    key.appendChar(':');
    key.append(issuerCn);
}

bool sameDer(const DataBuffer &a, ZandrelX509 &x509)
{
    DataBuffer b;
    x509.getDer(b);
    return a.equals(b);
}

} // namespace

bool CertMgr::certKeyOf(ClsXml &cert, StringBuffer &key, LogBase &log)
{
    ClsXmlHandle subject(cert.getChildWithTag("subject"));
    ClsXmlHandle issuer(cert.getChildWithTag("issuer"));
    StringBuffer serial, issuerCn;
    if (subject.get())
        subject->getChildContent("Serial", serial);
    if (issuer.get())
        issuer->getChildContent("CN", issuerCn);
    if (serial.isEmpty()) {
        log.logError("Failed to get certificate serial number");
        return false;
    }
    certKeyFrom(serial.getString(), issuerCn.getString(), key);
    return true;
}

// The same certificate (by its DER, not by its subject: a renewed certificate
// of the same subject is another one) is stored once.
bool CertMgr::alreadyStored(ClsXml &, ZandrelX509 &x509, LogBase &log)
{
    XString serial, issuerCn;
    x509.getSerialHex(serial);
    x509.getIssuerCN(issuerCn, log);
    StringBuffer key, xml;
    certKeyFrom(serial.getUtf8(), issuerCn.getUtf8(), key);
    DataBuffer der;
    return certXmlByKey(key.getString(), xml) && extractCertDer(xml, der, log) && sameDer(der, x509);
}

bool CertMgr::importZandrelX509(ClsXml &parent, ZandrelX509 &x509, ExtPtrArray &keys, const DataBuffer *keyDer,
                                LogBase &log)
{
    CritSecExitor lock(this);
    XString subjectDn, issuerDn, email;
    if (!x509.getDN(true, false, subjectDn, log)) {
        log.logError("Failed to get subject DN");
        return false;
    }
    if (alreadyStored(parent, x509, log)) {
        log.logDataXString("certAlreadyCached", subjectDn);
        return true;
    }
    log.logDataXString("cachingCert", subjectDn);
    ClsXmlHandle cert(parent.newChild("cert", "", &log));
    if (!cert.get() || !cert->newChild2("subjectDN", subjectDn.getUtf8()))
        return false;
    if (!x509.getDN(false, false, issuerDn, log)) {
        log.logError("Failed to get issuer DN");
        return false;
    }
    cert->newChild2("issuerDN", issuerDn.getUtf8());
    if (x509.getEmailAddress(email, log) && !email.isEmpty()) {
        StringBuffer lower(email.getUtf8());
        lower.toLowerCase();
        cert->newChild2("email", lower.getString());
    }
    if (!x509.x509ToXmlInfo(*cert, log))
        return false;
    DataBuffer found;
    found.setSecure(true);
    if (keyDer && keyDer->getSize() > 0) {
        found.appendDb(*keyDer);
    } else {
        StringBuffer modulus, id;
        x509.x509GetKeyModulus(modulus, log);
        for (int32_t i = 0; !modulus.isEmpty() && i < keys.getSize(); ++i) {
            auto *key = static_cast<UnshroudedKey2 *>(keys.elementAt(i));
            id.clear();
            if (key && key->key.getKeyIdBase64(id, log) && id.equalsSb(modulus)) {
                key->key.toPrivKeyDer(true, found, log);
                if (log.m_verboseLogging)
                    log.logInfo("Got encrypted private key.");
                break;
            }
        }
    }
    StringBuffer encrypted;
    if (found.getSize() > 0 && (!encryptKey(found, encrypted, log) ||
                                !cert->newChild2("encryptedPrivKey", encrypted.getString())))
        return false;
    const bool ok = hashCert(*cert, log);
    if (ok && log.m_verboseLogging)
        log.logInfo("success");
    return ok;
}

bool CertMgr::hashCert(ClsXml &cert, LogBase &log)
{
    StringBuffer xml;
    cert.getXml(true, xml, log);
    return hashCert2(cert, xml, log);
}

bool CertMgr::hashPfx(ClsXml &pfx, LogBase &log)
{
    ClsXmlHandle certs(pfx.getChildWithTag("certs"));
    if (!certs.get())
        return false;
    const int32_t n = certs->getNumChildren();
    log.logDataLong("numCerts2", n);
    bool ok = true;
    for (int32_t i = 0; i < n; ++i) {
        ClsXmlHandle cert(certs->getChild(i));
        ok = cert.get() && hashCert(*cert, log) && ok;
    }
    return ok;
}

bool CertMgr::hashCert2(ClsXml &cert, const StringBuffer &xml, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer key, keyId, subjectDn, issuerDn, email, content;
    if (!certKeyOf(cert, key, log))
        return false;
    if (cert.getChildContent("subjectKeyIdentifier", keyId) && !keyId.isEmpty()) {
        keyId.trimWhitespace();
        keyId.prepend("SubjectKeyId:");
    }
    if (!m_certs.containsSb(key)) {
        if (!cert.getChildContent("subjectDN", subjectDn)) {
            log.logError("Failed to get certificate subject DN");
            return false;
        }
        if (!m_subjectDn.containsSb(subjectDn))
            m_subjectDn.insertStr(subjectDn.getString(), key.getString());
        m_certKeys.appendNewSb(key.getString());
        if (!cert.getChildContent("issuerDN", issuerDn)) {
            log.logError("Failed to get certificate issuer DN");
            return false;
        }
        m_issuer.removeSb(subjectDn);
        m_issuer.insertStr(subjectDn.getString(), issuerDn.getString());
        if (cert.getChildContent("email", email) && !email.isEmpty()) {
            m_email.removeSb(email);
            m_email.insertStr(email.getString(), key.getString());
        }
        m_certs.insertStr(key.getString(), xml.getString());
    }
    if (!keyId.isEmpty() && !m_certs.containsSb(keyId))
        m_certs.insertStr(keyId.getString(), xml.getString());
    if (cert.getChildContent("encryptedPrivKey", content) && !content.isEmpty()) {
        m_keys.removeSb(key);
        m_keys.insertStr(key.getString(), content.getString());
        if (!keyId.isEmpty()) {
            m_keys.removeSb(keyId);
            m_keys.insertStr(keyId.getString(), content.getString());
        }
    }
    return true;
}

// --- Imports ---

ClsXml *CertMgr::newPfxEntry(LogBase &log)
{
    ClsXmlHandle pfxFiles(m_doc->getChildWithTag("pfxFiles"));
    if (!pfxFiles.get()) {
        log.logError("No pfxFiles child found.");
        return nullptr;
    }
    ClsXml *pfx = pfxFiles->newChild("pfx", "", &log);
    // The import password is not kept: nothing reads it back, and the vault
    // should hold no secret it does not need.
    if (pfx && !pfx->newChild2("encryptedPassword", "")) {
        ClsBase::releaseIfValid(pfx);
        return nullptr;
    }
    return pfx;
}

bool CertMgr::importCertificate(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(this);
    ZandrelX509 *x509 = cert ? cert->getX509() : nullptr;
    if (!x509)
        return false;
    ClsXmlHandle certFiles(m_doc->getChildWithTag("certFiles"));
    if (!certFiles.get()) {
        log.logError("No certFiles child found.");
        return false;
    }
    DataBuffer keyDer;
    keyDer.setSecure(true);
    LogNull quiet;
    cert->getPrivateKeyDer(keyDer, quiet);
    ExtPtrArray none;
    return importZandrelX509(*certFiles, *x509, none, keyDer.getSize() ? &keyDer : nullptr, log);
}

bool CertMgr::importPfxData(const DataBuffer &pfx, const char *password, CertificateHolder **outHolder,
                            bool &outFlag, LogBase &log)
{
    Pkcs12 p12;
    bool revert = false;
    outFlag = false;
    if (outHolder)
        *outHolder = nullptr;
    return p12.pkcs12FromDb(pfx, password, revert, log) && importPkcs12(p12, password, outHolder, outFlag, log);
}

bool CertMgr::importPfxFile(XString &path, const char *password, CertificateHolder **outHolder, bool &outFlag,
                            LogBase &log)
{
    DataBuffer pfx;
    pfx.setSecure(true);
    outFlag = false;
    if (outHolder)
        *outHolder = nullptr;
    return pfx.loadFileX(path, log) && importPfxData(pfx, password, outHolder, outFlag, log);
}

bool CertMgr::importPkcs12(Pkcs12 &pfx, const char *, CertificateHolder **outHolder, bool &outFlag, LogBase &log)
{
    CritSecExitor lock(this);
    if (outHolder)
        *outHolder = nullptr;
    outFlag = false;
    ClsXmlHandle entry(newPfxEntry(log));
    ClsXmlHandle certs(entry.get() ? entry->newChild("certs", "", &log) : nullptr);
    if (!certs.get())
        return false;
    ExtPtrArray keys;
    keys.setOwnsItems(true);
    pfx.copyPrivateKeys(keys);
    log.logDataLong("numCerts", pfx.numCerts());
    for (int32_t i = 0; i < pfx.numCerts(); ++i) {
        Certificate *cert = pfx.certAt(i, log);
        if (ZandrelX509 *x509 = cert ? cert->getX509() : nullptr)
            importZandrelX509(*certs, *x509, keys, nullptr, log);
    }
    if (outHolder) {
        Certificate *primary = pfx.getPrimaryCert(*this, log);
        *outHolder = primary ? CertificateHolder::createFromCert(primary, log) : nullptr;
    }
    log.logInfo("PFX imported successfully.");
    return true;
}

bool CertMgr::importPemFile(XString &pathOrPem, const char *password, CertificateHolder **outHolder, LogBase &log)
{
    CritSecExitor lock(this);
    if (outHolder)
        *outHolder = nullptr;
    XString text, pw;
    pw.setSecure(true);
    pw.setFromUtf8(password ? password : "");
    if (pathOrPem.getUtf8Sb().containsSubstring("-----BEGIN")) {
        text.copyFromX(pathOrPem);
    } else {
        DataBuffer bytes;
        if (bytes.loadFileX(pathOrPem, log))
            text.setFromUtf8N(reinterpret_cast<const char *>(bytes.getData()), bytes.getSize());
        else
            text.copyFromX(pathOrPem);
    }
    ClsHandle<ClsPem> pem(ClsPem::createNewCls());
    if (!pem || !pem->loadPem(text, pw, nullptr, log))
        return false;
    ExtPtrArray keys;
    keys.setOwnsItems(true);
    for (int32_t i = 0; i < pem->get_PrivateKeyCount(); ++i) {
        UnshroudedKey2 *key = pem->getPrivateKey(i) ? pem->getPrivateKey(i)->clone(log) : nullptr;
        if (!key || !keys.appendObject(key)) {
            delete key;
            return false;
        }
    }
    ClsXmlHandle entry(newPfxEntry(log));
    ClsXmlHandle certs(entry.get() ? entry->newChild("certs", "", &log) : nullptr);
    if (!certs.get()) {
        log.logError("Failed to create 'certs' node");
        return false;
    }
    for (int32_t i = 0; i < pem->get_CertCount(); ++i) {
        Certificate *cert = pem->certAt(i, log);
        ZandrelX509 *x509 = cert ? cert->getX509() : nullptr;
        if (!x509 || !importZandrelX509(*certs, *x509, keys, nullptr, log)) {
            log.logError("Failed to import X.509 certificate...");
            return false;
        }
    }
    // The last certificate, in PEM order, whose key the vault holds.
    for (int32_t i = 0; outHolder && i < pem->get_CertCount(); ++i) {
        Certificate *cert = pem->certAt(i, log);
        DataBuffer key;
        key.setSecure(true);
        if (!cert || !cert->getX509() || !findPrivateKeyX509(*cert->getX509(), key, log))
            continue;
        DataBuffer der;
        cert->getDer(der);
        CertificateHolder *holder = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
        Certificate *copy = holder ? holder->getCertPtr(log) : nullptr;
        if (copy)
            copy->setPrivateKeyDer(key, log);
        delete *outHolder;
        *outHolder = holder;
    }
    return true;
}
