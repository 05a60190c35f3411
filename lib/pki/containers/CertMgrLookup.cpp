// Look-ups in the vault's tables; a certificate's DER is inflated from its
// XML text each time it is returned.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/containers/CertMgr.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/ZandrelX509.h"
#include "xml/ClsXml.h"
#include "xml/ClsXmlHandle.h"

bool CertMgr::extractCertDer(const StringBuffer &xml, DataBuffer &der, LogBase &log)
{
    StringBuffer element;
    xml.appendBetweenMarkers("<compressedDer>", "</compressedDer>", true, element);
    if (element.isEmpty())
        return false;
    ClsXml *small = ClsXml::create();
    const bool ok = small && small->loadXml(element, true, log) && small->getBinaryContent(true, false, nullptr, der, log);
    ClsBase::releaseIfValid(small);
    return ok && der.getSize() > 0;
}

bool CertMgr::certXmlByKey(const char *certKey, StringBuffer &xml)
{
    xml.clear();
    if (m_certs.lookupStr(certKey, xml))
        return true;
    StringBuffer key(certKey);
    return key.beginsWith("00") && m_certs.lookupStr(key.getString() + 2, xml);
}

// The key's decryption is checked (its padding): a wrong vault password finds no key.
bool CertMgr::findPrivateKeyInner(const char *certKey, DataBuffer &keyDer, LogBase &log)
{
    CritSecExitor lock(this);
    if (log.m_verboseLogging)
        log.logData("findPrivateKey", certKey);
    keyDer.secureClear();
    keyDer.setSecure(true);
    StringBuffer b64, key(certKey);
    if (!m_keys.lookupStr(certKey, b64) && key.beginsWith("00"))
        m_keys.lookupStr(key.getString() + 2, b64);
    if (b64.isEmpty()) {
        if (log.m_verboseLogging)
            log.logError("Key not found in hash map.");
        return false;
    }
    if (!decryptKey(b64, keyDer, log)) {
        log.logError("The stored private key does not decrypt with the vault password.");
        keyDer.secureClear();
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Key found!");
    return true;
}

bool CertMgr::findPrivateKey(const char *serialHex, const char *issuerCn, DataBuffer &keyDer, LogBase &log)
{
    StringBuffer key(serialHex);
    key.appendChar(':');
    key.append(issuerCn);
    return findPrivateKeyInner(key.getString(), keyDer, log);
}

bool CertMgr::findPrivateKeyX509(ZandrelX509 &x509, DataBuffer &keyDer, LogBase &log)
{
    XString serial, issuerCn;
    x509.getSerialHex(serial);
    x509.getIssuerCN(issuerCn, log);
    StringBuffer hex(serial.getUtf8());
    hex.prependZeroIfOdd();
    return findPrivateKey(hex.getString(), issuerCn.getUtf8(), keyDer, log);
}

bool CertMgr::findPrivateKeyBySubjectDN(const char *subjectDn, DataBuffer &keyDer, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer key;
    return m_subjectDn.lookupStr(subjectDn, key) && findPrivateKeyInner(key.getString(), keyDer, log);
}

bool CertMgr::findPrivateKeyBySubjectKeyId(const char *keyId, DataBuffer &keyDer, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer key("SubjectKeyId:"), b64;
    key.append(keyId);
    if (log.m_verboseLogging)
        log.logDataSb("findPrivateKeyBySubjectId", key);
    keyDer.secureClear();
    if (!m_keys.lookupStr(key.getString(), b64) || b64.isEmpty()) {
        if (log.m_verboseLogging)
            log.logError("Key not found in hash map. (using subjectKeyId)");
        return false;
    }
    if (!decryptKey(b64, keyDer, log)) {
        log.logError("The stored private key does not decrypt with the vault password.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Key found!");
    return true;
}

bool CertMgr::findCertA(const char *serialHex, const char *issuerCn, StringBuffer &xml, LogBase &log)
{
    CritSecExitor lock(this);
    if (log.m_verboseLogging)
        log.logInfo("findCert");
    StringBuffer key(serialHex);
    key.appendChar(':');
    key.append(issuerCn);
    return certXmlByKey(key.getString(), xml);
}

bool CertMgr::findCertXmlBySubjectKeyId(const char *keyId, StringBuffer &xml, LogBase &log)
{
    CritSecExitor lock(this);
    if (log.m_verboseLogging)
        log.logInfo("findCertBySubjectKeyId");
    StringBuffer key("SubjectKeyId:");
    key.append(keyId);
    xml.clear();
    return m_certs.lookupStr(key.getString(), xml);
}

bool CertMgr::getCertDerBySerialIssuer(const char *serialHex, const char *issuerCn, DataBuffer &der, LogBase &log)
{
    StringBuffer xml;
    der.clearData();
    return findCertA(serialHex, issuerCn, xml, log) && extractCertDer(xml, der, log);
}

bool CertMgr::getCertDerBySubjectKeyId(const char *keyId, DataBuffer &der, LogBase &log)
{
    StringBuffer xml;
    der.clearData();
    return findCertXmlBySubjectKeyId(keyId, xml, log) && extractCertDer(xml, der, log);
}

bool CertMgr::getCertDerBySubjectDN(const char *subjectDn, DataBuffer &der, LogBase &log)
{
    CritSecExitor lock(this);
    der.clearData();
    StringBuffer key, xml;
    if (!m_subjectDn.lookupStr(subjectDn, key))
        return false;
    if (!m_certs.lookupStr(key.getString(), xml)) {
        log.logError("Failed to find certificate in hashmap");
        log.logDataSb("key", key);
        return false;
    }
    if (!extractCertDer(xml, der, log)) {
        log.logError("Certificate XML did not contain compressed DER.");
        return false;
    }
    return true;
}

CertificateHolder *CertMgr::holderWithKey(const DataBuffer &der, const char *certKey, LogBase &log)
{
    CertificateHolder *holder = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
    Certificate *cert = holder ? holder->getCertPtr(log) : nullptr;
    DataBuffer key;
    key.setSecure(true);
    LogNull quiet;
    if (cert && certKey && findPrivateKeyInner(certKey, key, quiet))
        cert->setPrivateKeyDer(key, log);
    return holder;
}

CertificateHolder *CertMgr::holderByKey(const char *certKey, LogBase &log)
{
    StringBuffer xml;
    DataBuffer der;
    if (!m_certs.lookupStr(certKey, xml) || !extractCertDer(xml, der, log))
        return nullptr;
    return holderWithKey(der, certKey, log);
}

CertificateHolder *CertMgr::certHolderBySubjectDN(const char *subjectDn, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer key;
    DataBuffer der;
    if (!m_subjectDn.lookupStr(subjectDn, key) || !getCertDerBySubjectDN(subjectDn, der, log))
        return nullptr;
    return holderWithKey(der, key.getString(), log);
}

int32_t CertMgr::getNumCerts()
{
    CritSecExitor lock(this);
    return m_certKeys.getSize();
}

CertificateHolder *CertMgr::getCertHolder(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    const char *key = m_certKeys.sbTextAt(index);
    return key ? holderByKey(key, log) : nullptr;
}

bool CertMgr::getCertDerAndKey(int32_t index, DataBuffer &der, DataBuffer &keyDer, LogBase &log)
{
    CritSecExitor lock(this);
    const char *key = m_certKeys.sbTextAt(index);
    StringBuffer xml;
    der.clearData();
    if (!key || !m_certs.lookupStr(key, xml) || !extractCertDer(xml, der, log))
        return false;
    LogNull quiet;
    findPrivateKeyInner(key, keyDer, quiet);
    return true;
}

bool CertMgr::getCertDerAndKeyBySubjectDN(const char *subjectDn, DataBuffer &der, DataBuffer &keyDer, LogBase &log)
{
    if (!getCertDerBySubjectDN(subjectDn, der, log))
        return false;
    LogNull quiet;
    findPrivateKeyBySubjectDN(subjectDn, keyDer, quiet);
    return true;
}

CertificateHolder *CertMgr::findCertByEmailAddress(const char *email, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer address(email ? email : ""), key, xml;
    if (address.isEmpty())
        return nullptr;
    address.toLowerCase();
    if (!m_email.lookupStr(address.getString(), key))
        return nullptr;
    if (!m_certs.lookupStr(key.getString(), xml)) {
        log.logError("Failed to find certificate in hashmap");
        log.logDataSb("key", key);
        return nullptr;
    }
    DataBuffer der;
    if (!extractCertDer(xml, der, log)) {
        log.logError("Failed to extract cert DER from XML.");
        return nullptr;
    }
    return holderWithKey(der, key.getString(), log);
}

CertificateHolder *CertMgr::findIssuer(Certificate &cert, LogBase &log)
{
    CritSecExitor lock(this);
    XString dn;
    StringBuffer issuerDn;
    DataBuffer der;
    if (!cert.getSubjectDnValues(dn, log) || !m_issuer.lookupStr(dn.getUtf8(), issuerDn) ||
        !getCertDerBySubjectDN(issuerDn.getString(), der, log))
        return nullptr;
    return holderWithKey(der, nullptr, log);
}

namespace {

// The first certificate, in index order, for which match says yes.
template <class Match> CertificateHolder *firstMatching(CertMgr &mgr, Match match, LogBase &log)
{
    for (int32_t i = 0; i < mgr.getNumCerts(); ++i) {
        CertificateHolder *holder = mgr.getCertHolder(i, log);
        Certificate *cert = holder ? holder->getCertPtr(log) : nullptr;
        if (cert && match(*cert))
            return holder;
        delete holder;
    }
    return nullptr;
}

} // namespace

CertificateHolder *CertMgr::findBySubjectPart_iter(const char *partName, XString &value, LogBase &log)
{
    CritSecExitor lock(this);
    return firstMatching(
        *this,
        [&](Certificate &c) {
            XString part;
            return c.getSubjectPart(partName, part, log) && part.getUtf8Sb().equalsSb(value.getUtf8Sb());
        },
        log);
}

CertificateHolder *CertMgr::findBySerial_iter(XString &serialHex, LogBase &log)
{
    CritSecExitor lock(this);
    return firstMatching(
        *this,
        [&](Certificate &c) {
            XString serial;
            return c.getSerialNumber(serial, log) && serial.getUtf8Sb().equalsSb(serialHex.getUtf8Sb());
        },
        log);
}

CertificateHolder *CertMgr::findByThumbprint_iter(XString &thumbprintHex, LogBase &log)
{
    CritSecExitor lock(this);
    return firstMatching(
        *this,
        [&](Certificate &c) {
            XString thumb;
            c.getSha1ThumbprintHex(thumb, log);
            return thumb.getUtf8Sb().equalsSb(thumbprintHex.getUtf8Sb());
        },
        log);
}

void CertMgr::certsWithPrivateKeys(LogBase &log)
{
    CritSecExitor lock(this);
    ClsXmlHandle pfxFiles(m_doc->getChildWithTag("pfxFiles"));
    if (!pfxFiles) {
        log.logError("No PFX files loaded into CertMgr");
        return;
    }
    if (pfxFiles->getNumChildren() == 0) {
        log.logInfo("Number of loaded PFX files is zero.");
        return;
    }
    for (int32_t i = 0; i < pfxFiles->getNumChildren(); ++i) {
        LogContextExitor pfxCtx(log, "Pfx");
        ClsXmlHandle pfx(pfxFiles->getChild(i));
        ClsXmlHandle certs(pfx ? pfx->getChildWithTag("certs") : nullptr);
        for (int32_t j = 0; certs && j < certs->getNumChildren(); ++j) {
            ClsXmlHandle cert(certs->getChild(j));
            if (!cert || !cert->hasChildWithTag("encryptedPrivKey"))
                continue;
            LogContextExitor certCtx(log, "cert");
            ClsXmlHandle subject(cert->getChildWithTag("subject"));
            ClsXmlHandle issuer(cert->getChildWithTag("issuer"));
            StringBuffer serial, issuerCn;
            if (subject)
                subject->getChildContent("Serial", serial);
            if (issuer)
                issuer->getChildContent("CN", issuerCn);
            log.logDataSb("serialNum", serial);
            log.logDataSb("issuerCN", issuerCn);
        }
    }
}
