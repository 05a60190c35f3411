#include "pki/certstore/SystemCerts.h"
#include "pki/containers/CertMgr.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/HeldReference.h"
#include "pki/x509/TrustedRoots.h"

SystemCerts *SystemCerts::create() { return new (std::nothrow) SystemCerts(); }

SystemCerts::~SystemCerts()
{
    CritSecExitor lock(*this);
    m_tag = 0;
    closeStores();
}

bool SystemCerts::addCertificate_2(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "addCertificate_2", log.m_verboseLogging);
    return m_repository.addCertificate_3(cert, log);
}

bool SystemCerts::addCertDer(const DataBuffer &der, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "addCertDer", log.m_verboseLogging);
    CertificateHolder *h = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
    if (!h)
        return false;
    Certificate *c = h->getCertPtr(log);
    const bool ok = c && m_repository.addCertificate_3(c, log);
    delete h;
    return ok;
}

bool SystemCerts::addCertVault(CertMgr &vault, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "addCertVault", log.m_verboseLogging);
    for (int32_t i = 0; i < vault.getNumCerts(); ++i) {
        CertificateHolder *h = vault.getCertHolder(i, log);
        if (Certificate *c = h ? h->getCertPtr(log) : nullptr)
            m_repository.addCertificate_3(c, log);
        delete h;
    }
    return true;
}

bool SystemCerts::mergeSysCerts(SystemCerts &other, LogBase &log)
{
    if (&other == this)
        return true;
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "mergeSysCerts", log.m_verboseLogging);
    return m_repository.addAllFrom(other.m_repository, log);
}

Certificate *SystemCerts::findCertificate(const char *serialHex, const char *issuerCn, const char *issuerDn,
                                          LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "findCertificate", log.m_verboseLogging);
    if (Certificate *c = m_repository.findCertB(serialHex, issuerCn, issuerDn, log))
        return c;
    for (const char *issuer : {issuerCn, issuerDn}) {
        XString values, withNames;
        if (issuer && *issuer && msAddCertBySerialAndIssuerCN(serialHex, issuer, true, values, withNames, log))
            if (Certificate *c = m_repository.findCertB(serialHex, issuerCn, issuerDn, log))
                return c;
    }
    return nullptr;
}

ZandrelX509 *SystemCerts::findX509(const char *serialHex, const char *issuerCn, const char *issuerDn, LogBase &log)
{
    Certificate *c = findCertificate(serialHex, issuerCn, issuerDn, log);
    return c ? c->getX509() : nullptr;
}

Certificate *SystemCerts::findBySubjectDN(XString &dnValues, XString &dnWithNames, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "findBySubjectDN", log.m_verboseLogging);
    Certificate *last = nullptr;
    if (!dnValues.isEmpty()) {
        if (Certificate *c = m_repository.crpFindBySubjectDN(dnValues.getUtf8(), log))
            return c;
        if (addFromTrustedRootsBySubjectDN(dnValues.getUtf8(), log))
            if (Certificate *c = m_repository.crpFindBySubjectDN(dnValues.getUtf8(), log))
                return c;
    }
    if (!dnWithNames.isEmpty() && msAddBySubjectPart("DN", dnWithNames, noKeyAccess, log))
        last = m_repository.crpFindBySubjectDN(dnValues.getUtf8(), log);
    return last;
}

ZandrelX509 *SystemCerts::findBySubjectDN_x509(XString &dnValues, XString &dnWithNames, bool noKeyAccess,
                                               LogBase &log)
{
    Certificate *c = findBySubjectDN(dnValues, dnWithNames, noKeyAccess, log);
    return c ? c->getX509() : nullptr;
}

Certificate *SystemCerts::findByEmailAddr(XString &email, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "findByEmailAddr", log.m_verboseLogging);
    email.toLowerCase();
    if (Certificate *c = m_repository.crpFindByEmailAddr(email, log))
        return c;
    return msFindByEmail(email, noKeyAccess, log) ? m_repository.crpFindByEmailAddr(email, log) : nullptr;
}

Certificate *SystemCerts::findBySubjectKeyId(const char *keyIdBase64, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "findBySubjectKeyId", log.m_verboseLogging);
    if (Certificate *c = m_repository.crpFindBySubjectKeyId(keyIdBase64, log))
        return checkReplaceCaCert(keyIdBase64, c, log);
    return msFindCertBySubjectKeyId(false, keyIdBase64, true, log) ? m_repository.crpFindBySubjectKeyId(keyIdBase64, log)
                                                                   : nullptr;
}

bool SystemCerts::addFromTrustedRootsBySubjectDN(const char *dnValues, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "addFromTrustedRootsBySubjectDN", log.m_verboseLogging);
    if (log.m_verboseLogging)
        log.logData("subjectDN", dnValues ? dnValues : "");
    DataBuffer der;
    bool none = true;
    if (!TrustedRoots::lookupBySubjectDN(dnValues, der, none) && !SysTrustedRoots::lookupBySubjectDN(dnValues, der, log))
        return false;
    CertificateHolder *h = CertificateHolder::createFromDer(der.getData(), der.getSize(), log);
    if (!h)
        return false;
    Certificate *c = h->getCertPtr(log);
    const bool ok = c && addCertificate_2(c, log);
    delete h;
    return ok;
}

void SystemCerts::logContents(LogBase &log)
{
    CritSecExitor lock(*this);
    m_repository.logContents(log);
}

SystemCertsHolder::SystemCertsHolder() : m_sysCerts(SystemCerts::create())
{
    if (m_sysCerts)
        m_sysCerts->addRef();
}

SystemCertsHolder::~SystemCertsHolder()
{
    if (m_sysCerts)
        m_sysCerts->release();
}

void SystemCertsHolder::setSystemCerts(SystemCerts *sysCerts) { holdReference(m_sysCerts, sysCerts); }

void SystemCertsHolder::resetSystemCerts()
{
    if (m_sysCerts)
        m_sysCerts->release();
    m_sysCerts = SystemCerts::create();
    if (m_sysCerts)
        m_sysCerts->addRef();
}

bool SystemCertsHolder::useCertVault(CertMgr *vault, LogBase &log)
{
    return m_sysCerts && vault && m_sysCerts->addCertVault(*vault, log);
}

bool SystemCertsHolder::mergeFrom(SystemCertsHolder &other, LogBase &log)
{
    if (&other == this || !m_sysCerts || !other.m_sysCerts)
        return true;
    return m_sysCerts->mergeSysCerts(*other.m_sysCerts, log);
}
