#include "pki/certstore/CertRepository.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/DistinguishedName.h"

namespace {

constexpr uint32_t kBuckets = 400;

Certificate *holderCert(_zdHashMap *map, const char *key, LogBase &log)
{
    auto *h = map ? static_cast<CertificateHolder *>(map->lookupKey(key)) : nullptr;
    return h ? h->getCertPtr(log) : nullptr;
}

// The holder under key, or under key without a leading "00".
CertificateHolder *holderAt(_zdHashMap *map, const char *key)
{
    if (!map || !key)
        return nullptr;
    if (auto *h = static_cast<CertificateHolder *>(map->lookupKey(key)))
        return h;
    if (key[0] == '0' && key[1] == '0')
        return static_cast<CertificateHolder *>(map->lookupKey(key + 2));
    return nullptr;
}

} // namespace

CertRepository::CertRepository() { m_keys.setOwnsItems(true); }

CertRepository::~CertRepository()
{
    ZandrelObject::deleteObject(m_subjectDnToKey);
    ZandrelObject::deleteObject(m_keyToIssuerDn);
    ZandrelObject::deleteObject(m_emailToKey);
    ZandrelObject::deleteObject(m_keyToHolder);
    m_tag = 0;
}

bool CertRepository::createHashMaps(LogBase &log)
{
    for (_zdHashMap **m : {&m_subjectDnToKey, &m_keyToIssuerDn, &m_emailToKey, &m_keyToHolder}) {
        if (*m)
            continue;
        *m = _zdHashMap::createNew(kBuckets);
        if (!*m) {
            log.logError("Failed to create cert repository hash map.");
            return false;
        }
    }
    return true;
}

bool CertRepository::constructSerialIssuerHashKey(Certificate *cert, XString &subjectDnValues, XString &key,
                                                  LogBase &log)
{
    key.clear();
    LogContextExitor ctx(log, "constructSerialIssuerHashKey", log.m_verboseLogging);
    if (!cert)
        return false;
    XString serial, name;
    if (!cert->getSerialNumber(serial, log)) {
        log.logError("Certificate has no serial number.");
        return false;
    }
    key.appendX(serial);
    key.appendUtf8(":");
    if (cert->isSelfIssued(log)) {
        if (cert->getSubjectPart("CN", name, log) && !name.isEmpty()) {
            if (log.m_verboseLogging)
                log.logInfo("using subjectCN for self-issued certificate.");
            key.appendX(name);
        } else {
            if (log.m_verboseLogging)
                log.logInfo("using issuerDN for self-issued certificate.");
            key.appendX(subjectDnValues);
        }
        return true;
    }
    if (cert->getIssuerPart("CN", name, log) && !name.isEmpty()) {
        key.appendX(name);
        return true;
    }
    if (log.m_verboseLogging)
        log.logInfo("using issuerDN because no issuerCN exists.");
    if (!cert->getIssuerDnValues(name, log)) {
        log.logError("No Issuer DN.");
        return false;
    }
    key.appendX(name);
    return true;
}

bool CertRepository::insertHolder(const char *key, Certificate *cert)
{
    LogNull quiet;
    CertificateHolder *h = CertificateHolder::createFromCert(cert, quiet);
    if (!h)
        return false;
    if (!m_keyToHolder->insertObj(key, h)) {
        delete h;
        return false;
    }
    return true;
}

bool CertRepository::indexSubjectKeyId(Certificate *cert, LogBase &log)
{
    LogNull quiet;
    StringBuffer ski;
    if (!cert->getSubjectKeyId(ski, quiet) || ski.getSize() == 0)
        return true;
    StringBuffer key("SubjectKeyId:");
    key.append(ski.getString());
    key.trimWhitespace();
    if (log.m_verboseLogging)
        log.logData("skiHashKey", key.getString());
    if (m_keyToHolder->containsKey(key.getString())) {
        if (log.m_verboseLogging)
            log.logInfo("The cert hash map already contains this skiHashKey...");
        m_keyToHolder->removeKey(key.getString());
    }
    if (!insertHolder(key.getString(), cert)) {
        log.logError("hashInsert-2 failed.");
        return false;
    }
    return true;
}

bool CertRepository::indexEmail(Certificate *cert, const char *key, LogBase &log)
{
    LogNull quiet;
    XString email;
    if (!cert->getEmailAddress(email, quiet) || email.isEmpty())
        return true;
    StringBuffer addr(email.getUtf8());
    if (!m_emailToKey->containsKey(addr.getString()) && !m_emailToKey->insertStr(addr.getString(), key)) {
        log.logError("hashInsert-5 failed.");
        return false;
    }
    StringBuffer lower(addr.getString());
    lower.toLowerCase();
    if (!lower.equalsSb(addr) && !m_emailToKey->containsKey(lower.getString()) &&
        !m_emailToKey->insertStr(lower.getString(), key)) {
        log.logError("hashInsert-5a failed.");
        return false;
    }
    return true;
}

bool CertRepository::addCertificate_3(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "addCertificate_3", log.m_verboseLogging);
    if (!createHashMaps(log))
        return false;
    if (!cert) {
        log.logError("no pcert!");
        return false;
    }
    XString subject, key;
    if (!cert->getSubjectDnValues(subject, log)) {
        log.logError("Failed to get subject DN");
        return false;
    }
    if (!constructSerialIssuerHashKey(cert, subject, key, log) || key.isEmpty())
        return false;
    const char *k = key.getUtf8();
    if (m_keyToHolder->containsKey(k)) {
        if (Certificate *stored = findByKey(k, log)) {
            DataBuffer a, b;
            stored->getPublicKeyDer(a, log);
            cert->getPublicKeyDer(b, log);
            if (!a.equals(b)) {
                log.logError("Warning: Certificates found having the same issuer:serialNum but with a different public keys!");
                log.logData("hashKey", k);
                replaceCertUnderKey(k, cert, log);
                return true;
            }
        }
    } else {
        if (log.m_verboseLogging)
            log.logData("certHashEntryB", k);
        if (!insertHolder(k, cert)) {
            log.logError("hashInsert-1 failed.");
            return false;
        }
    }
    if (!indexSubjectKeyId(cert, log))
        return false;
    const char *dn = subject.getUtf8();
    if (!m_subjectDnToKey->containsKey(dn) && !m_subjectDnToKey->insertStr(dn, k)) {
        log.logError("hashInsert-3 failed.");
        return false;
    }
    if (!m_keys.appendNewSb(k))
        return false;
    if (!cert->isSelfIssued(log) && !m_keyToIssuerDn->containsKey(k)) {
        XString issuer;
        if (!cert->getIssuerDnValues(issuer, log)) {
            log.logError("getIssuerName failed.");
            return false;
        }
        if (!m_keyToIssuerDn->insertStr(k, issuer.getUtf8())) {
            log.logError("hashInsert-4 failed.");
            return false;
        }
    }
    return indexEmail(cert, k, log);
}

Certificate *CertRepository::findByKey(const char *key, LogBase &log)
{
    CertificateHolder *h = holderAt(m_keyToHolder, key);
    return h ? h->getCertPtr(log) : nullptr;
}

bool CertRepository::replaceCertUnderKey(const char *key, Certificate *cert, LogBase &)
{
    CertificateHolder *h = cert ? holderAt(m_keyToHolder, key) : nullptr;
    if (!h)
        return false;
    h->setCert(cert);
    return true;
}

Certificate *CertRepository::findCertB(const char *serialHex, const char *issuerCn, const char *issuerDn, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "findCertB", log.m_verboseLogging);
    if (!createHashMaps(log) || !serialHex)
        return nullptr;
    auto attempt = [&](const char *name) -> Certificate * {
        StringBuffer key(serialHex);
        key.appendChar(':');
        key.append(name);
        if (Certificate *c = findByKey(key.getString(), log))
            return c;
        StringBuffer padded("00");
        padded.append(key.getString());
        return findByKey(padded.getString(), log);
    };
    if (issuerCn)
        if (Certificate *c = attempt(issuerCn))
            return c;
    if (issuerDn) {
        if (Certificate *c = attempt(issuerDn))
            return c;
        StringBuffer cn;
        if (DistinguishedName::getDnStringPart(issuerDn, "CN", cn, log)) {
            cn.trimWhitespace();
            log.logData("sbCN", cn.getString());
            if (Certificate *c = attempt(cn.getString()))
                return c;
        }
    }
    return nullptr;
}

Certificate *CertRepository::crpFindBySubjectDN(const char *subjectDnValues, LogBase &log)
{
    CritSecExitor lock(*this);
    if (!createHashMaps(log) || !subjectDnValues)
        return nullptr;
    StringBuffer key;
    if (!m_subjectDnToKey->lookupStr(subjectDnValues, key))
        return nullptr;
    return holderCert(m_keyToHolder, key.getString(), log);
}

Certificate *CertRepository::crpFindByEmailAddr(XString &email, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "crpFindByEmailAddr", log.m_verboseLogging);
    if (!createHashMaps(log) || email.isEmpty())
        return nullptr;
    StringBuffer lower(email.getUtf8());
    lower.toLowerCase();
    email.setFromUtf8(lower.getString());
    StringBuffer key;
    if (!m_emailToKey->lookupStr(lower.getString(), key))
        return nullptr;
    return holderCert(m_keyToHolder, key.getString(), log);
}

Certificate *CertRepository::crpFindBySubjectKeyId(const char *keyIdBase64, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "crpFindBySubjectKeyId", log.m_verboseLogging);
    if (!createHashMaps(log) || !keyIdBase64)
        return nullptr;
    StringBuffer key("SubjectKeyId:");
    key.append(keyIdBase64);
    if (log.m_verboseLogging)
        log.logData("findCertBySubjectKeyId", key.getString());
    return holderCert(m_keyToHolder, key.getString(), log);
}

Certificate *CertRepository::certReposFindIssuer(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "certReposFindIssuer", log.m_verboseLogging);
    if (!cert || cert->isSelfIssued(log))
        return nullptr;
    if (!createHashMaps(log)) {
        log.logError("Failed to create internal hash maps.");
        return nullptr;
    }
    XString subject, key;
    if (!cert->getSubjectDnValues(subject, log)) {
        log.logError("Failed to get subject DN");
        return nullptr;
    }
    if (!constructSerialIssuerHashKey(cert, subject, key, log) || key.isEmpty())
        return nullptr;
    StringBuffer issuer;
    if (!m_keyToIssuerDn->lookupStr(key.getUtf8(), issuer) || issuer.getSize() == 0) {
        if (log.m_verboseLogging)
            log.logError("Not found in the in-memory cert repository.");
        return nullptr;
    }
    if (log.m_verboseLogging)
        log.logData("issuerN", issuer.getString());
    Certificate *found = crpFindBySubjectDN(issuer.getString(), log);
    if (!found && log.m_verboseLogging)
        log.logError("Did not find issuer certificate.");
    return found;
}

Certificate *CertRepository::getCertByIndex(int32_t index, LogBase &log)
{
    CritSecExitor lock(*this);
    if (!createHashMaps(log))
        return nullptr;
    StringBuffer *key = m_keys.sbAt(index);
    return key ? findByKey(key->getString(), log) : nullptr;
}

bool CertRepository::addAllFrom(CertRepository &source, LogBase &log)
{
    CritSecExitor lock(*this);
    if (!createHashMaps(log))
        return false;
    for (int32_t i = 0; i < source.getNumKeys(); ++i) {
        Certificate *c = source.getCertByIndex(i, log);
        if (c && !addCertificate_3(c, log))
            return false;
    }
    return true;
}

void CertRepository::logContents(LogBase &log)
{
    LogContextExitor ctx(log, "certRepository");
    if (m_keys.getSize() == 0) {
        log.logInfo("empty");
        return;
    }
    m_keys.logAll(log, "cert");
}
