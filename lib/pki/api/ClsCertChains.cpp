// The certificate object's chain, verification, trust, issuer and
// revocation; trust and revocation ask the CryptoAPI chain engine and
// revocation check too.
#include "core/log/LogBase.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "text/ClsMethodScope.h"

bool ClsCert::get_HasPrivateKey()
{
    ClsMethodScope scope(*this, "HasPrivateKey");
    LogContextExitor ctx(log(), "hasPrivateKey");
    Certificate *c = getCertificate();
    if (!c) {
        log().logError("No certificate loaded.");
        return false;
    }
    const bool has = c->hasPrivateKey(true, log());
    log().logDataLong("hasKey", has ? 1 : 0);
    return has;
}

ClsCertChain *ClsCert::getCertChain(bool mustReachRoot, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getCertChain");
    Certificate *c = certOrLog(log);
    if (!c)
        return nullptr;
    SystemCerts *sc = getSystemCerts();
    if (!sc) {
        log.logError("No system certs.");
        return nullptr;
    }
    return Certificate::constructCertChain(c, *sc, mustReachRoot, log);
}

ClsCertChain *ClsCert::GetCertChain()
{
    ClsMethodScope scope(*this, "GetCertChain");
    ClsCertChain *chain = getCertChain(false, log());
    logSuccessFailure(chain != nullptr);
    return chain;
}

bool ClsCert::VerifySignature()
{
    ClsMethodScope scope(*this, "VerifySignature");
    Certificate *c = certOrLog(log());
    if (!c)
        return false;
    bool verified = false;
    if (m_cachedChain) {
        log().logInfo("Cert chain previously built and signatures previously verified.  Using the cached result.");
        verified = m_cachedVerified;
    } else if (SystemCerts *sc = getSystemCerts()) {
        if (ClsCertChain *chain = Certificate::constructCertChain(c, *sc, true, log())) {
            m_cachedChain = chain;
            m_cachedVerified = chain->verifyCertSignatures(log());
            verified = m_cachedVerified;
        }
    } else {
        log().logError("Internal error.");
    }
    log().logDataLong("signaturesVerified", verified ? 1 : 0);
    return verified;
}

bool ClsCert::get_SignaturesVerified() { return VerifySignature(); }

bool ClsCert::get_TrustedRoot()
{
    ClsMethodScope scope(*this, "TrustedRoot");
    Certificate *c = getCertificate();
    SystemCerts *sc = getSystemCerts();
    bool trusted = c && TrustedRoots::TrustSystemCaRoots.load() && c->isTrustedRootMs(log());
    if (c && sc && !trusted) {
        if (ClsCertChain *chain = Certificate::constructCertChain(c, *sc, true, log())) {
            trusted = chain->isRootTrusted(log());
            ClsBase::releaseIfValid(chain);
        }
    }
    log().logDataLong("isTrustedRoot", trusted ? 1 : 0);
    return trusted;
}

ClsCert *ClsCert::findIssuer(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "findIssuer");
    Certificate *c = certOrLog(log);
    if (!c)
        return nullptr;
    if (c->isSelfIssued(log))
        return selfAsIssuer();
    return issuerFromSource(*c, getSystemCerts(), log);
}

ClsCert *ClsCert::findIssuer2(SystemCerts *source, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "findIssuer2");
    Certificate *c = certOrLog(log);
    if (!c)
        return nullptr;
    if (c->isSelfIssued(log))
        return selfAsIssuer();
    if (!source)
        return nullptr;
    if (source != getSystemCerts())
        if (ClsCert *found = issuerFromSource(*c, source, log))
            return found;
    return findIssuer(log);
}

ClsCert *ClsCert::selfAsIssuer()
{
    addRef();
    return this;
}

ClsCert *ClsCert::issuerFromSource(Certificate &cert, SystemCerts *source, LogBase &log)
{
    Certificate *issuer = source ? source->sysCertsFindIssuer(&cert, m_avoidWindowsPkAccess, log) : nullptr;
    if (!issuer)
        return nullptr;
    ClsCert *found = createNewCls();
    if (!found)
        return nullptr;
    found->m_avoidWindowsPkAccess = m_avoidWindowsPkAccess;
    found->injectCert(issuer, log);
    found->setSystemCerts(source);
    return found;
}

ClsCert *ClsCert::FindIssuer()
{
    ClsMethodScope scope(*this, "FindIssuer");
    ClsCert *issuer = findIssuer(log());
    logSuccessFailure(issuer != nullptr);
    return issuer;
}

bool ClsCert::get_Revoked()
{
    ClsMethodScope scope(*this, "get_Revoked");
    Certificate *c = getCertificate();
    return c && c->isRevokedMs(log());
}

int32_t ClsCert::CheckRevoked()
{
    ClsMethodScope scope(*this, "CheckRevoked");
    Certificate *c = getCertificate();
    if (!c)
        return -1;
    const int32_t result = c->checkRevokedMs(log());
    log().logDataLong("revokedResult", result);
    return result;
}
