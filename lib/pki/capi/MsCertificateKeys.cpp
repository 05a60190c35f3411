// A certificate context's key provider information, its link to a key
// container, and its private key: acquired through CryptoAPI, exported once
// and then kept encrypted in memory.
#include <string>
#include <vector>

#include "core/log/LogBase.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/KeyContainer.h"
#include "pki/capi/MsCertificate.h"
#include "platform/win32/LastError.h"
#include "platform/win32/PathTranslate.h"

using namespace capi;

bool MsCertificate::getKeyProviderInfo(LogBase &log)
{
    if (m_keyInfoLoaded)
        return true;
    if (m_keyInfoUnavailable || !m_ctx) {
        if (log.m_verboseLogging)
            log.logError("No key provider info is available.");
        return false;
    }
    LogContextExitor ctx(log, "getKeyProviderInfo");
    DWORD size = 0;
    if (!CertGetCertificateContextProperty(m_ctx, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) {
        log.logLastWindowsError();
        log.logError("CertGetCertificateContextProperty - CERT_KEY_PROV_INFO_PROP_ID failed.");
        m_keyInfoUnavailable = true;
        return false;
    }
    std::vector<BYTE> buf(size);
    if (!CertGetCertificateContextProperty(m_ctx, CERT_KEY_PROV_INFO_PROP_ID, buf.data(), &size)) {
        log.logLastWindowsError();
        log.logError("CertGetCertificateContextProperty - CERT_KEY_PROV_INFO_PROP_ID (2) failed.");
        m_keyInfoUnavailable = true;
        return false;
    }
    const auto *info = reinterpret_cast<const CRYPT_KEY_PROV_INFO *>(buf.data());
    m_keyInfoLoaded = true;
    m_keyInfo.containerName.setString(
        info->pwszContainerName ? win32::utf8FromWide(info->pwszContainerName).c_str() : "");
    m_keyInfo.providerName.setString(info->pwszProvName ? win32::utf8FromWide(info->pwszProvName).c_str() : "");
    m_keyInfo.providerType = int32_t(info->dwProvType);
    m_keyInfo.machineKeyset = (info->dwFlags & CRYPT_MACHINE_KEYSET) != 0;
    m_keyInfo.silent = (info->dwFlags & CRYPT_SILENT) != 0;
    m_keyInfo.keyExchange = (info->dwKeySpec & AT_KEYEXCHANGE) != 0;
    if (log.m_verboseLogging) {
        log.logData("keyContainerName", m_keyInfo.containerName.getString());
        log.logData("cspName", m_keyInfo.providerName.getString());
        log.logDataHex32("dwFlags", info->dwFlags);
        log.logDataHex32("dwKeySpec", info->dwKeySpec);
        log.logDataLong("forKeyExchange", int32_t(info->dwKeySpec & 1));
        log.logDataLong("forSignature", int32_t(info->dwKeySpec & 2));
        log.logDataLong("silent", m_keyInfo.silent ? 1 : 0);
    }
    return true;
}

const CspKeyInfo &MsCertificate::getCspKeyInfo()
{
    if (!m_keyInfoLoaded && !m_keyInfoUnavailable && m_ctx) {
        LogNull quiet;
        getKeyProviderInfo(quiet);
    }
    return m_keyInfo;
}

bool MsCertificate::getKeyContainerName(StringBuffer &out, LogBase &log)
{
    out.clear();
    return getKeyProviderInfo(log) && out.append(m_keyInfo.containerName.getString());
}

bool MsCertificate::getProviderName(StringBuffer &out, LogBase &log)
{
    out.clear();
    return getKeyProviderInfo(log) && out.append(m_keyInfo.providerName.getString());
}

bool MsCertificate::getMachineKeyset(bool &out, LogBase &log)
{
    out = false;
    if (!getKeyProviderInfo(log))
        return false;
    out = m_keyInfo.machineKeyset;
    return true;
}

bool MsCertificate::getSilentFlag(bool &out, LogBase &log)
{
    out = false;
    if (!getKeyProviderInfo(log))
        return false;
    out = m_keyInfo.silent;
    return true;
}

void MsCertificate::logKeyProviderInfo(LogBase &log)
{
    if (!getKeyProviderInfo(log)) {
        log.logInfo("MsCertificate key provider info not available.");
        return;
    }
    LogContextExitor ctx(log, "CertKeyProvider");
    log.logData("keyContainer", m_keyInfo.containerName.getString());
    log.logDataHex32("providerType", uint32_t(m_keyInfo.providerType));
    log.logData("keyset", m_keyInfo.machineKeyset ? "machine" : "user");
    log.logData("silent", m_keyInfo.silent ? "yes" : "no");
    log.logData("keyUsage", m_keyInfo.keyExchange ? "key exchange" : "signature");
}

bool MsCertificate::linkPrivateKey(const CspKeyInfo &info, LogBase &log)
{
    LogContextExitor ctx(log, "linkPrivateKey");
    if (log.m_verboseLogging)
        log.logInfo("Linking private key...");
    if (!m_ctx) {
        log.logError("No certificate context exists.");
        return false;
    }
    std::wstring container = win32::wideFromUtf8(info.containerName.getString());
    std::wstring provider = win32::wideFromUtf8(info.providerName.getString());
    CRYPT_KEY_PROV_INFO k{container.data(), provider.data(), PROV_RSA_FULL,
                          info.machineKeyset ? CRYPT_MACHINE_KEYSET : 0, 0, nullptr,
                          info.keyExchange ? AT_KEYEXCHANGE : AT_SIGNATURE};
    if (!CertSetCertificateContextProperty(m_ctx, CERT_KEY_PROV_INFO_PROP_ID, 0, &k)) {
        const uint32_t code = win32::GetLastError();
        log.logWindowsError(code);
        log.logError("Failed to link private key.");
        log.logDataHex32("LastError", code);
        return false;
    }
    m_keyInfoLoaded = m_keyInfoUnavailable = false;
    return getKeyProviderInfo(log);
}

bool MsCertificate::msHasPrivateKey(LogBase &log)
{
    LogContextExitor ctx(log, "msHasPrivateKey");
    if (!m_keyCache.isEmpty())
        return true;
    if (log.m_verboseLogging)
        log.logInfo("Checking for private key via Crypto API...");
    HCRYPTPROV prov = 0;
    DWORD spec = 0;
    BOOL callerFree = FALSE;
    const bool ok = CryptAcquireCertificatePrivateKey(m_ctx, CRYPT_ACQUIRE_COMPARE_KEY_FLAG, nullptr, &prov, &spec,
                                                      &callerFree);
    if (!ok)
        log.logLastWindowsError();
    if (callerFree && prov)
        CryptReleaseContext(prov, 0);
    if (log.m_verboseLogging)
        log.logDataLong("privKeyAcquired", ok ? 1 : 0);
    return ok;
}

bool MsCertificate::acquirePrivateKey(HCRYPTPROV *prov, DWORD *keySpec, LogBase &log)
{
    *keySpec = 0;
    LogContextExitor ctx(log, "acquirePrivateKey");
    BOOL callerFree = FALSE;
    if (!CryptAcquireCertificatePrivateKey(m_ctx, 0, nullptr, prov, keySpec, &callerFree)) {
        log.logLastWindowsError();
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo(*keySpec == AT_KEYEXCHANGE ? "Acquired exchange key."
                    : *keySpec == AT_SIGNATURE ? "Acquired signature key."
                                               : "Acquired unknown key type.");
    return true;
}

bool MsCertificate::ensurePrivateKey(LogBase &log)
{
    LogContextExitor ctx(log, "ensurePrivateKey");
    HCRYPTPROV prov = 0;
    DWORD spec = 0;
    BOOL callerFree = FALSE;
    if (!CryptAcquireCertificatePrivateKey(m_ctx, CRYPT_ACQUIRE_COMPARE_KEY_FLAG, nullptr, &prov, &spec,
                                           &callerFree)) {
        log.logLastWindowsError();
        log.logError("Cannot acquire private key via CryptoAPI");
        return false;
    }
    if (callerFree && prov) {
        log.logInfo("Successfully acquired key container via CryptoAPI.");
        CryptReleaseContext(prov, 0);
    }
    return true;
}

bool MsCertificate::msCertGetPrivateKey(bool avoidAccess, DataBuffer &der, bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "msCertGetPrivateKey");
    der.setSecure(true);
    der.secureClear();
    notExportable = false;
    if (!m_keyCache.isEmpty())
        return m_keyCache.getSecData(m_cacheKey, der, log);
    if (m_keyExportTried && m_keyNotExportable) {
        notExportable = true;
        return false;
    }
    if (!m_ctx) {
        log.logError("No certificate context");
        return false;
    }
    if (!getKeyProviderInfo(log)) {
        log.logError("There is no key provider info (and therefore no private key is available).");
        return false;
    }
    KeyContainer *kc = KeyContainer::openCertKeyContainer(*this, log);
    if (!kc) {
        log.logError("Failed to open key container for certificate.");
        return false;
    }
    bool ok = false;
    if (avoidAccess) {
        log.logInfo("Skipping private key access to avoid chance of interactive security dialog from appearing...");
    } else {
        ok = kc->kcExportPrivateKeyToDER(m_keyInfo.keyExchange, der, notExportable, log);
        m_keyExportTried = true;
        m_keyNotExportable = notExportable;
        if (der.getSize()) {
            m_cacheKey.setSecure(true);
            m_keyCache.setSecData(m_cacheKey, der.getData(), der.getSize(), log);
        }
    }
    delete kc;
    return ok;
}

bool MsCertificate::msPrivateKeyNotExportable(DataBuffer &der, LogBase &log)
{
    LogContextExitor ctx(log, "msPrivateKeyNotExportable");
    der.setSecure(true);
    der.secureClear();
    if (!m_keyExportTried) {
        bool notExportable = false;
        msCertGetPrivateKey(false, der, notExportable, log);
    }
    return m_keyNotExportable;
}
