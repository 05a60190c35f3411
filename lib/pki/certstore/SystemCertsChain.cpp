// Chain building and the issuer search of a certificate source.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

namespace {

constexpr int kMaxChainSteps = 32;

bool isCaName(const char *cn)
{
    const size_t n = std::strlen(cn);
    auto endsWith = [&](const char *s) {
        const size_t m = std::strlen(s);
        return n >= m && std::strcmp(cn + n - m, s) == 0;
    };
    return endsWith(" CA") || endsWith("CA Root") || std::strstr(cn, "Certification Authority") ||
           std::strstr(cn, "Primary Root");
}

} // namespace

Certificate *SystemCerts::checkReplaceCaCert(const char *keyIdBase64, Certificate *cert, LogBase &log)
{
    if (!cert)
        return nullptr;
    LogContextExitor ctx(log, "checkReplaceCaCert", log.m_verboseLogging);
    LogNull quiet;
    DataBuffer sought, aki;
    sought.appendEncoded(keyIdBase64 ? keyIdBase64 : "", "base64");
    cert->getAuthorityKeyId(aki, nullptr, quiet);
    // A root is no cross-certificate to replace.
    if (sought.equals(aki) || cert->isSelfIssued(quiet))
        return cert;
    XString cn;
    cert->getSubjectPart("CN", cn, quiet);
    if (!isCaName(cn.getUtf8()))
        return cert;
    log.logData("xCN", cn.getUtf8());
    log.logDataHex("subjectKeyId_hex", sought);
    log.logDataHex("authKeyId_hex", aki);
    // A self-signed root of the same key in a ROOT store wins over a cross-certificate.
    if (msFindCertBySubjectKeyId(true, keyIdBase64, true, log))
        if (Certificate *root = m_repository.crpFindBySubjectKeyId(keyIdBase64, log))
            return root;
    return cert;
}

Certificate *SystemCerts::sysCertsFindIssuer(Certificate *cert, bool noKeyAccess, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "sysCertsFindIssuer", log.m_verboseLogging);
    if (!cert)
        return nullptr;
    if (cert->isSelfIssued(log)) {
        if (log.m_verboseLogging)
            log.logInfo("This is a self-signed cert.");
        return nullptr;
    }
    XString issuerDn;
    cert->getIssuerDnValues(issuerDn, log);
    DataBuffer aki;
    XString akiText;
    if (cert->getAuthorityKeyId(aki, &akiText, log)) {
        if (log.m_verboseLogging) {
            log.logDataHex("dbAuthKeyId", aki);
            log.logData("dbAuthKeyId_base64", akiText.getUtf8());
        }
        // RFC 5280 name chaining: a matching key id counts only with the issuer's name.
        Certificate *byKeyId = findBySubjectKeyId(akiText.getUtf8(), log);
        XString subject;
        if (byKeyId && byKeyId->getSubjectDnValues(subject, log) && subject.equalsX(issuerDn))
            return byKeyId;
    }
    if (Certificate *found = m_repository.certReposFindIssuer(cert, log))
        return found;
    if (!issuerDn.isEmpty()) {
        if (log.m_verboseLogging)
            log.logData("issuerDN", issuerDn.getUtf8());
        if (addFromTrustedRootsBySubjectDN(issuerDn.getUtf8(), log))
            if (Certificate *found = m_repository.certReposFindIssuer(cert, log))
                return found;
    }
    if (msFindIssuer(cert, noKeyAccess, log))
        if (Certificate *found = m_repository.certReposFindIssuer(cert, log))
            return found;
    if (log.m_verboseLogging)
        log.logError("Did not find issuer in MS certificate stores.");
    return nullptr;
}

bool SystemCerts::buildCertChain(Certificate *start, bool, bool skipSignatureCheck, ExtPtrArray &chain,
                                 bool &reachedRoot, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "buildCertChain");
    reachedRoot = false;
    if (!start)
        return false;
    XString dn;
    start->getSubjectDN(dn, log);
    log.logData("startCertDN", dn.getUtf8());
    if (log.m_verboseLogging)
        log.logDataLong("initialCertChainSize", chain.getSize());
    _zdHashMap seen(kMaxChainSteps * 2);
    XString values;
    start->getSubjectDnValues(values, log);
    seen.insertKey(values.getUtf8());
    LogNull quiet;
    LogBase &searchLog = log.m_verboseLogging ? log : static_cast<LogBase &>(quiet);
    Certificate *current = start;
    for (int step = 1;; ++step) {
        if (step > kMaxChainSteps) {
            log.logError("Aborting because cert chain is too long.");
            return false;
        }
        const bool selfIssued = current->isSelfIssued(log);
        Certificate *issuer = selfIssued ? nullptr : sysCertsFindIssuer(current, true, searchLog);
        if (!skipSignatureCheck && (issuer || selfIssued)) {
            Certificate *signer = selfIssued ? current : issuer;
            const bool ok = log.m_verboseLogging ? current->verifySignature(signer, log)
                                                 : (current->verifySignature(signer, quiet) ||
                                                    current->verifySignature(signer, log));
            if (!ok) {
                log.logError("Certificate signature verification failed.");
                return false;
            }
            log.logInfo("Certificate signature verified.");
        }
        if (!CertificateHolder::appendToList(current, chain, log))
            return false;
        if (!issuer) {
            if (log.m_verboseLogging)
                log.logDataLong("finalCertChainSize", chain.getSize());
            if (!selfIssued) {
                log.logInfo("Unable to build certificate chain to root.");
                return true;
            }
            log.logInfo("Certificate chain completed to root.");
            reachedRoot = true;
            return true;
        }
        current = issuer;
        XString next, nextValues;
        current->getSubjectDN(next, log);
        log.logData("nextCertDN", next.getUtf8());
        current->getSubjectDnValues(nextValues, log);
        if (seen.containsKey(nextValues.getUtf8())) {
            log.logError("Detected an infinite certificate issuer loop.");
            return false;
        }
        seen.insertKey(nextValues.getUtf8());
    }
}
