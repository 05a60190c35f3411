#include "pki/api/ClsCertChain.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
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

bool ClsCertChain::verifyCertSignatures(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "verifyCertSignatures");
    const int32_t n = m_certs.getSize();
    if (log.m_verboseLogging)
        log.logDataLong("numCertsInChain", n);
    bool ok = false;
    for (int32_t i = 0; i < n; ++i) {
        Certificate *c = CertificateHolder::certAt(m_certs, i, log);
        if (!c)
            continue;
        Certificate *issuer = i + 1 < n ? CertificateHolder::certAt(m_certs, i + 1, log) : nullptr;
        if (i + 1 < n && !issuer)
            return false;
        ok = c->verifySignature(issuer, log);
        if (!ok)
            return false;
    }
    return ok;
}

bool ClsCertChain::isRootTrusted(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "isRootTrusted");
    Certificate *last = CertificateHolder::certAt(m_certs, m_certs.getSize() - 1, log);
    XString dn;
    if (!last || !last->getSubjectDnValues(dn, log) || dn.isEmpty())
        return false;
    DataBuffer rootDer, lastDer;
    bool none = true;
    return TrustedRoots::lookupBySubjectDN(dn.getUtf8(), rootDer, none) && !none && last->getDer(lastDer) &&
           rootDer.equals(lastDer);
}
