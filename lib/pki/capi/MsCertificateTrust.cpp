// The chain engine's verdicts on a context, kept once obtained, and the
// revocation check, asked anew on every call. A revocation status is
// recorded only when one was obtained.
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"

using namespace capi;

namespace {

struct StatusLine {
    DWORD bit;
    const char *line;
};

constexpr StatusLine kErrorLines[] = {
    {0x1, "CERT_TRUST_IS_NOT_TIME_VALID"},
    {0x4, "CERT_TRUST_IS_REVOKED"},
    {0x8, "CERT_TRUST_IS_NOT_SIGNATURE_VALID"},
    {0x10, "CERT_TRUST_IS_NOT_VALID_FOR_USAGE"},
    {0x20, "CERT_TRUST_IS_UNTRUSTED_ROOT"},
    {0x40, "CERT_TRUST_REVOCATION_STATUS_UNKNOWN"},
    {0x80, "CERT_TRUST_IS_CYCLIC"},
    {0x100, "CERT_TRUST_INVALID_EXTENSION"},
    {0x200, "CERT_TRUST_INVALID_POLICY_CONSTRAINTS"},
    {0x400, "CERT_TRUST_INVALID_BASIC_CONSTRAINTS"},
    {0x800, "CERT_TRUST_INVALID_NAME_CONSTRAINTS"},
    {0x1000, "CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT"},
    {0x2000, "CERT_TRUST_HAS_NOT_DEFINED_NAME_CONSTRAINT"},
    {0x4000, "CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT"},
    {0x8000, "CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT"},
    {0x1000000, "CERT_TRUST_IS_OFFLINE_REVOCATION"},
    {0x2000000, "CERT_TRUST_NO_ISSUANCE_CHAIN_POLICY"},
    {0x4000000, "CERT_TRUST_IS_EXPLICIT_DISTRUST"},
    {0x8000000, "CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT"},
    {0x100000, "CERT_TRUST_HAS_WEAK_SIGNATURE"},
    {0x10000, "CERT_TRUST_IS_PARTIAL_CHAIN"},
    {0x20000, "CERT_TRUST_CTL_IS_NOT_TIME_VALID"},
    {0x40000, "CERT_TRUST_CTL_IS_NOT_SIGNATURE_VALID"},
    {0x80000, "CERT_TRUST_CTL_IS_NOT_VALID_FOR_USAGE"},
};

constexpr StatusLine kInfoLines[] = {
    {0x1, "CERT_TRUST_HAS_EXACT_MATCH_ISSUER"},
    {0x2, "CERT_TRUST_HAS_KEY_MATCH_ISSUER"},
    {0x4, "CERT_TRUST_HAS_NAME_MATCH_ISSUER"},
    {0x8, "CERT_TRUST_IS_SELF_SIGNED"},
    {0x100, "CERT_TRUST_HAS_PREFERRED_ISSUER"},
    {0x200, "CERT_TRUST_HAS_ISSUANCE_CHAIN_POLICY"},
    {0x400, "CERT_TRUST_HAS_VALID_NAME_CONSTRAINTS"},
    {0x800, "CERT_TRUST_IS_PEER_TRUSTED"},
    {0x1000, "CERT_TRUST_HAS_CRL_VALIDITY_EXTENDED"},
    {0x2000, "CERT_TRUST_IS_FROM_EXCLUSIVE_TRUST_STORE"},
    {0x10000, "CERT_TRUST_IS_COMPLEX_CHAIN"},
    {0x4000, "CERT_TRUST_IS_CA_TRUSTED"},
};

template <size_t N>
void logBits(DWORD bits, const StatusLine (&lines)[N], const char *none, LogBase &log)
{
    if (bits == 0) {
        log.logInfo(none);
        return;
    }
    for (const StatusLine &l : lines)
        if (bits & l.bit)
            log.logInfo(l.line);
}

} // namespace

void MsCertificate::initializeCertValidity(LogBase &log)
{
    LogContextExitor ctx(log, "initializeCertValidity");
    log.logInfo("Initializing certificate validity info.....");
    CERT_CHAIN_PARA para{16, {USAGE_MATCH_TYPE_AND, {0, nullptr}}};
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!m_ctx || !CertGetCertificateChain(nullptr, m_ctx, nullptr, nullptr, &para, 0, nullptr, &chain))
        return;
    log.logInfo("CryptoAPI certificate chain built.");
    const CERT_TRUST_STATUS st = chain->TrustStatus;
    m_signatureVerified = (st.dwErrorStatus & CERT_TRUST_IS_NOT_SIGNATURE_VALID) == 0;
    m_trustedRoot = (st.dwErrorStatus & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) == 0;
    m_expired = (st.dwErrorStatus & CERT_TRUST_IS_NOT_TIME_VALID) != 0;
    // Only a chain that reports revocation says anything about it.
    if (st.dwErrorStatus & CERT_TRUST_IS_REVOKED)
        m_revocationKnown = m_revoked = true;
    if (log.m_verboseLogging) {
        log.logDataHex32("TrustStatus.dwErrorStatus", st.dwErrorStatus);
        log.logDataHex32("TrustStatus.dwInfoStatus", st.dwInfoStatus);
        logBits(st.dwErrorStatus, kErrorLines, "CERT_TRUST_NO_ERROR", log);
        logBits(st.dwInfoStatus, kInfoLines, "CERT_TRUST_NO_STATUS", log);
    }
    CertFreeCertificateChain(chain);
    m_validityKnown = true;
    log.logInfo("CryptoAPI certificate chain processing completed.");
}

bool MsCertificate::chainVerdict(const char *context, const bool &verdict, LogBase &log)
{
    LogContextExitor ctx(log, context);
    if (!m_validityKnown)
        initializeCertValidity(log);
    return verdict;
}

bool MsCertificate::msCert_isSignatureVerified(LogBase &log)
{
    return chainVerdict("msCert_isSignatureVerified", m_signatureVerified, log);
}

bool MsCertificate::msCert_isTrustedRoot(LogBase &log) { return chainVerdict("msCert_isTrustedRoot", m_trustedRoot, log); }

bool MsCertificate::msCert_isExpired2(LogBase &log) { return chainVerdict("msCert_isExpired2", m_expired, log); }

bool MsCertificate::msCert_isRevoked(LogBase &log)
{
    if (!m_revocationKnown)
        log.logInfo("revocation not checked");
    return m_revocationKnown && m_revoked;
}

int32_t MsCertificate::msCertCheckRevoked(LogBase &log)
{
    LogContextExitor ctx(log, "msCertCheckRevoked");
    log.logInfo("Calling CertVerifyRevocation...");
    const uint32_t start = PsdkWin32::tickCount();
    CERT_REVOCATION_STATUS status{};
    status.cbSize = 24;
    void *contexts[1] = {const_cast<CERT_CONTEXT *>(m_ctx)};
    if (m_ctx)
        CertVerifyRevocation(0x10001, CERT_CONTEXT_REVOCATION_TYPE, 1, contexts, 0, nullptr, &status);
    else
        status.dwError = E_INVALIDARG_CODE;
    log.logElapsedMs("CertVerifyRevocationMs", start);
    if (status.dwError != CRYPT_E_REVOKED && status.dwError != 0) {
        log.logWindowsError(status.dwError);
        // A check that obtained no status leaves the last real one standing.
        return -1;
    }
    m_revoked = status.dwError == CRYPT_E_REVOKED;
    m_revocationKnown = true;
    return m_revoked ? 1 : 0;
}
