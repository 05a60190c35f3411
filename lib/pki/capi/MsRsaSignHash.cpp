// The TLS client's CertificateVerify signature with a key the system holds:
// CALG_SSL3_SHAMD5 over the 36 bytes, the exchange key first.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/capi/CryptoSP.h"
#include "pki/capi/MsCertificate.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/x509/Certificate.h"

#include <memory>

using namespace capi;

namespace {

constexpr uint32_t kShaMd5Size = 36;
// Room for the signature of a 4096-bit RSA key (4096 / 8 = 512). A longer key makes CryptSignHashA
// fail, since len tells it the limit.
constexpr DWORD kSigBuffer = 512;

} // namespace

// Shared by the signing methods here and in MsSignature.cpp. Null means only that the certificate
// has no system context; the outcome of the two name lookups is not tested.
MsCertificate *_zdMsCrypto::keyedContext(Certificate &cert, StringBuffer &container, StringBuffer &provider,
                                         LogBase &log)
{
    MsCertificate *ms = cert.getMsCertificate(log);
    if (!ms) {
        log.logError("Failed to get MsCertificate.");
        return nullptr;
    }
    ms->getKeyContainerName(container, log);
    ms->getProviderName(provider, log);
    return ms;
}

bool _zdMsCrypto::msRsaSignHash(Certificate &cert, bool machineKeyset, const DataBuffer &hash, DataBuffer &sig,
                                LogBase &log)
{
    LogContextExitor ctx(log, "msRsaSignHash");
    // Cleared before any check, so each failure below leaves sig empty.
    sig.clearData();
    if (hash.getSize() != kShaMd5Size) {
        log.logError("The hash to sign must be the 36 bytes of MD5 and SHA-1.");
        return false;
    }
    StringBuffer container, provider;
    if (!keyedContext(cert, container, provider, log))
        return false;
    log.logData("cert_key_container", container.getString());
    log.logData("cert_def_provider", provider.getString());
    // The flag that asks for verify-only access elsewhere is false here, because signing needs the
    // private key in the container.
    std::unique_ptr<CryptoSP> sp(
        machineKeyset ? CryptoSP::acquireCSP(provider.getString(), container.getString(), false, true, log)
                      : CryptoSP::acquireCSPUserThenMachine(provider.getString(), container.getString(), false, log));
    if (!sp) {
        log.logError("Failed to acquire CSP.");
        return false;
    }
    HCRYPTHASH h = 0;
    if (!CryptCreateHash(sp->getHandle(), CALG_SSL3_SHAMD5, 0, 0, &h)) {
        log.logLastWindowsError();
        log.logError("Failed to create HCRYPTHASH");
        return false;
    }
    // CryptSetHashParam is given no length: it reads as many bytes as the hash algorithm implies,
    // 36 for this one. The size check at the top is what keeps that read inside the buffer.
    if (!CryptSetHashParam(h, HP_HASHVAL, hash.getData(), 0)) {
        log.logLastWindowsError();
        // Destroyed only after the Windows error is logged, as this call could replace it, and
        // before sp releases the provider the hash belongs to.
        CryptDestroyHash(h);
        log.logError("Failed to CryptSetHashParam");
        return false;
    }
    BYTE buf[kSigBuffer];
    DWORD len = kSigBuffer;
    if (!CryptSignHashA(h, AT_KEYEXCHANGE, nullptr, 0, buf, &len)) {
        log.logLastWindowsError();
        log.logError("Failed to CryptSignHash with AT_KEYEXCHANGE key.");
        // The failed attempt may have changed len, so the full capacity is restored before the
        // second key is tried.
        len = kSigBuffer;
        if (!CryptSignHashA(h, AT_SIGNATURE, nullptr, 0, buf, &len)) {
            log.logLastWindowsError();
            CryptDestroyHash(h);
            log.logError("Failed to CryptSignHash with AT_SIGNATURE key");
            return false;
        }
    }
    if (log.m_verboseLogging)
        log.logDataLong("cryptSigSize", int32_t(len));
    // CryptoAPI delivers the signature least significant byte first, while TLS carries it most
    // significant byte first.
    sig.appendMaybeReversed(buf, len, true);
    CryptDestroyHash(h);
    return true;
}
