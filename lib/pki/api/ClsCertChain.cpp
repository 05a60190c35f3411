#include "pki/api/ClsCertChain.h"

#include <new>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsTrustedRoots.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/PathConstraints.h"
#include "pki/x509/TrustedRoots.h"
#include "text/ClsMethodScope.h"

ClsCertChain::ClsCertChain()
{
    m_classId = 4;
    m_certs.setOwnsItems(true);
}

ClsCertChain::~ClsCertChain() = default;

ClsCertChain *ClsCertChain::create() { return new (std::nothrow) ClsCertChain(); }

void ClsCertChain::resetContent() { CritSecExitor lock(this); }

ClsCert *ClsCertChain::GetCert(int32_t index)
{
    ClsMethodScope scope(*this, "GetCert");
    ClsCert *c = ClsCert::createFromCertificate(CertificateHolder::certAt(m_certs, index, log()), log());
    logSuccessFailure(c != nullptr);
    return c;
}

bool ClsCertChain::GetCertBinary(int32_t index, DataBuffer &out)
{
    ClsMethodScope scope(*this, "GetCertBinary");
    const bool ok = getCertBinary(index, out, log());
    logSuccessFailure(ok);
    return ok;
}

int32_t ClsCertChain::get_NumExpiredCerts()
{
    ClsMethodScope scope(*this, "NumExpiredCerts");
    int32_t n = 0;
    for (int32_t i = 0; i < m_certs.getSize(); ++i)
        if (Certificate *c = CertificateHolder::certAt(m_certs, i, log()))
            n += c->isExpired(log()) ? 1 : 0;
    return n;
}

bool ClsCertChain::VerifyCertSignatures()
{
    ClsMethodScope scope(*this, "VerifyCertSignatures");
    const bool ok = verifyCertSignatures(log());
    logSuccessFailure(ok);
    return ok;
}

int32_t ClsCertChain::getNumCerts()
{
    CritSecExitor lock(this);
    return m_certs.getSize();
}

bool ClsCertChain::lastCertIsSelfIssued()
{
    CritSecExitor lock(this);
    LogNull quiet;
    Certificate *last = CertificateHolder::certAt(m_certs, m_certs.getSize() - 1, quiet);
    return last && last->isSelfIssued(quiet);
}

ClsCert *ClsCertChain::getCertInChain(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getCertInChain");
    return ClsCert::createFromCertificate(CertificateHolder::certAt(m_certs, index, log), log);
}

Certificate *ClsCertChain::getCertificate(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    return CertificateHolder::certAt(m_certs, index, log);
}

bool ClsCertChain::getCertBinary(int32_t index, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getCertBinary");
    out.clearData();
    Certificate *c = CertificateHolder::certAt(m_certs, index, log);
    return c && c->getDer(out);
}

bool ClsCertChain::injectChain(ExtPtrArray &holders, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "injectChain");
    m_certs.removeAllObjects();
    for (int32_t i = 0; i < holders.getSize(); ++i)
        if (ZandrelObject *h = holders.elementAt(i))
            m_certs.appendObject(h);
    holders.removeAllNoDelete();
    return true;
}

bool ClsCertChain::copyToChain(ExtPtrArray &holders, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "copyToChain");
    holders.removeAllObjects();
    return CertificateHolder::copyList(m_certs, holders);
}

bool ClsCertChain::copyChain(ExtPtrArray &holders, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "copyChain");
    m_certs.removeAllObjects();
    return CertificateHolder::copyList(holders, m_certs);
}

void ClsCertChain::certChain(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "certChain");
    if (m_certs.getSize() == 0) {
        log.logInfo("The certificate chain is empty..");
        return;
    }
    for (int32_t i = 0; i < m_certs.getSize(); ++i) {
        XString dn;
        if (Certificate *c = CertificateHolder::certAt(m_certs, i, log))
            c->getSubjectDN(dn, log);
        log.logData("subjectDN", dn.getUtf8());
    }
}

int32_t ClsCertChain::verifyFirst(int32_t count, LogBase &log)
{
    const int32_t n = m_certs.getSize();
    int32_t verified = 0;
    for (int32_t i = 0; i < count; ++i) {
        Certificate *c = CertificateHolder::certAt(m_certs, i, log);
        if (!c)
            continue;
        Certificate *issuer = i + 1 < n ? CertificateHolder::certAt(m_certs, i + 1, log) : nullptr;
        if ((i + 1 < n && !issuer) || !c->verifySignature(issuer, log))
            return -1;
        ++verified;
    }
    return verified;
}

bool ClsCertChain::verifyCertSignatures(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "verifyCertSignatures");
    const int32_t n = m_certs.getSize();
    if (log.m_verboseLogging)
        log.logDataLong("numCertsInChain", n);
    if (verifyFirst(n, log) <= 0)
        return false;
    std::vector<ZandrelX509 *> path;
    for (int32_t i = 0; i < n; ++i) {
        Certificate *c = CertificateHolder::certAt(m_certs, i, log);
        ZandrelX509 *x = c ? c->getX509() : nullptr;
        if (!x)
            return false;
        path.push_back(x);
    }
    return pathconstraints::holds(path, log);
}

Certificate *ClsCertChain::rootAndDn(XString &dn, LogBase &log)
{
    Certificate *last = CertificateHolder::certAt(m_certs, m_certs.getSize() - 1, log);
    return last && last->getSubjectDnValues(dn, log) && !dn.isEmpty() ? last : nullptr;
}

bool ClsCertChain::isRootTrusted(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "isRootTrusted");
    XString dn;
    Certificate *last = rootAndDn(dn, log);
    DataBuffer rootDer;
    bool none = true;
    return last && TrustedRoots::lookupBySubjectDN(dn.getUtf8(), rootDer, none) && !none &&
           last->isTrustedRootCert(rootDer, log);
}

bool ClsCertChain::IsRootTrusted(ClsTrustedRoots &roots)
{
    ClsMethodScope scope(*this, "IsRootTrusted");
    XString dn;
    Certificate *last = rootAndDn(dn, log());
    if (!last)
        return false;
    log().logDataXString("rootSubjectDN", dn);
    // The name alone proves nothing: the held root must be this certificate
    // (or carry its key), and every certificate below must be signed by the next.
    const bool trusted = roots.containsCertWithSubjectDN(dn, *last, log()) && verifyFirst(getNumCerts() - 1, log()) >= 0;
    log().logDataLong("trusted", trusted ? 1 : 0);
    return trusted;
}
