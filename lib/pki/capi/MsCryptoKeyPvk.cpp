// PVK files: a header, the salt, and a private key blob, RC4-encrypted under
// SHA-1(salt, password) when the file says so. Read in a verify-only context:
// a PVK's key never reaches a key container.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/capi/MsCryptoKey.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

constexpr uint32_t kPvkHeader = 24;
constexpr const char *kEnhancedProvider = "Microsoft Enhanced Cryptographic Provider v1.0";

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What one PVK read holds; released in reverse order whatever the outcome.
struct PvkSession {
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    HCRYPTKEY sessionKey = 0;
    HCRYPTKEY key = 0;
    ~PvkSession()
    {
        if (key)
            CryptDestroyKey(key);
        if (hash)
            CryptDestroyHash(hash);
        if (sessionKey)
            CryptDestroyKey(sessionKey);
        if (prov)
            CryptReleaseContext(prov, 0);
    }
};

bool deriveSessionKey(PvkSession &s, const unsigned char *salt, uint32_t saltLen, XString &password, LogBase &log)
{
    if (!CryptCreateHash(s.prov, CALG_SHA1, 0, 0, &s.hash)) {
        log.logError("Failed to create SHA1 hash for PVK session key");
        return false;
    }
    if (saltLen && !CryptHashData(s.hash, salt, saltLen, 0)) {
        log.logError("Failed to hash salt.");
        return false;
    }
    const StringBuffer &ansi = password.getAnsiSb();
    if (!CryptHashData(s.hash, reinterpret_cast<const BYTE *>(ansi.getString()), ansi.getSize(), 0)) {
        log.logError("Failed to hash password.");
        return false;
    }
    if (!CryptDeriveKey(s.prov, CALG_RC4, s.hash, CRYPT_EXPORTABLE, &s.sessionKey)) {
        log.logError("Failed to derive session key for PVK.");
        return false;
    }
    return true;
}

} // namespace

bool MsCryptoKey::importPvk(const DataBuffer &pvk, XString &password, DataBuffer &out, bool &notExportable,
                            LogBase &log)
{
    notExportable = false;
    if (pvk.getSize() < 28) {
        log.logError("Not enough bytes to be a PVK");
        return false;
    }
    out.setSecure(true);
    out.secureClear();
    const unsigned char *p = pvk.getData();
    const bool encrypted = le32(p + 12) != 0;
    const uint32_t saltLen = le32(p + 16), keyLen = le32(p + 20);
    const uint32_t remaining = pvk.getSize() - kPvkHeader;
    if (remaining < saltLen) {
        log.logError("Not enough bytes for PVK salt");
        return false;
    }
    if (remaining - saltLen < keyLen) {
        log.logError("Not enough bytes for PVK key");
        return false;
    }
    PvkSession s;
    if (!CryptAcquireContextA(&s.prov, nullptr, kEnhancedProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        log.logDataHex32("errorCode", win32::GetLastError());
        log.logError("Failed to acquire context for PVK session key");
        return false;
    }
    const unsigned char *salt = p + kPvkHeader;
    if (encrypted && !deriveSessionKey(s, salt, saltLen, password, log))
        return false;
    if (!CryptImportKey(s.prov, salt + saltLen, keyLen, s.sessionKey, CRYPT_EXPORTABLE, &s.key)) {
        log.logDataHex32("errorCode", win32::GetLastError());
        log.logError("Failed to import private key.");
        return false;
    }
    return cryptoKeyExport(s.key, out, notExportable, log);
}
