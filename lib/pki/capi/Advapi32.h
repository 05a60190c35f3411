// The advapi32 key calls of the stand-in, in their Win32 shapes: provider
// contexts, keys and hashes over the key containers of platform/cryptoapi and
// the library's RSA, SHA-1 and RC4. A failing call returns FALSE and sets the
// thread's last error (win32::GetLastError).
//
// Every call goes through one backend (AdvapiBackend): the stand-in, or a
// test's double that scripts busy, missing or existing key sets.
#pragma once

#include <cstdint>

#include "pki/capi/CapiTypes.h"

namespace capi {

using HCRYPTKEY = uintptr_t;
using HCRYPTHASH = uintptr_t;
using ALG_ID = unsigned int;

// CryptAcquireContext flags.
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
inline constexpr DWORD CRYPT_NEWKEYSET = 0x08;
inline constexpr DWORD CRYPT_DELETEKEYSET = 0x10;

// Key flags and blob types.
inline constexpr DWORD CRYPT_EXPORTABLE = 0x1;
inline constexpr DWORD PUBLICKEYBLOB = 6;
inline constexpr DWORD PRIVATEKEYBLOB = 7;

// Algorithms.
inline constexpr ALG_ID CALG_RSA_SIGN = 0x2400;
inline constexpr ALG_ID CALG_RSA_KEYX = 0xA400;
inline constexpr ALG_ID CALG_SHA1 = 0x8004;
inline constexpr ALG_ID CALG_SSL3_SHAMD5 = 0x8008;
inline constexpr ALG_ID CALG_RC4 = 0x6801;

// Hash and provider parameters.
inline constexpr DWORD HP_HASHVAL = 2;
inline constexpr DWORD PP_ENUMALGS = 1;
inline constexpr DWORD PP_ENUMCONTAINERS = 2;
inline constexpr DWORD PP_IMPTYPE = 3;
inline constexpr DWORD PP_NAME = 4;
inline constexpr DWORD PP_VERSION = 5;
inline constexpr DWORD PP_CONTAINER = 6;
inline constexpr DWORD CRYPT_FIRST = 1;
inline constexpr DWORD CRYPT_IMPL_HARDWARE = 1;
inline constexpr DWORD CRYPT_IMPL_SOFTWARE = 2;
inline constexpr DWORD CRYPT_IMPL_UNKNOWN = 4;

// Error codes.
inline constexpr DWORD NTE_BAD_KEY = 0x80090003;
inline constexpr DWORD NTE_BAD_DATA = 0x80090005;
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008;
inline constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
inline constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
inline constexpr DWORD NTE_NO_KEY = 0x8009000D;
inline constexpr DWORD NTE_EXISTS = 0x8009000F;
inline constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
inline constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
inline constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr DWORD NTE_PROV_TYPE_NO_MATCH = 0x8009001B;
inline constexpr DWORD NTE_BAD_UID = 0x80090001;
inline constexpr DWORD NTE_BAD_HASH = 0x80090002;
inline constexpr DWORD ERROR_BUSY_CODE = 170;
inline constexpr DWORD RPC_S_SERVER_TOO_BUSY_CODE = 1723;
inline constexpr DWORD ERROR_NO_MORE_ITEMS_CODE = 259;

// The calls, as the stand-in or a test's double answers them.
class AdvapiBackend {
public:
    virtual ~AdvapiBackend() = default;
    virtual BOOL acquireContext(HCRYPTPROV *prov, const char *container, const char *provider, DWORD type,
                                DWORD flags) = 0;
    virtual BOOL releaseContext(HCRYPTPROV prov, DWORD flags) = 0;
    virtual BOOL getProvParam(HCRYPTPROV prov, DWORD param, BYTE *data, DWORD *len, DWORD flags) = 0;
    virtual BOOL enumProviders(DWORD index, DWORD *type, char *name, DWORD *len) = 0;
    virtual BOOL genKey(HCRYPTPROV prov, ALG_ID alg, DWORD flags, HCRYPTKEY *key) = 0;
    virtual BOOL getUserKey(HCRYPTPROV prov, DWORD keySpec, HCRYPTKEY *key) = 0;
    virtual BOOL destroyKey(HCRYPTKEY key) = 0;
    virtual BOOL exportKey(HCRYPTKEY key, HCRYPTKEY expKey, DWORD blobType, DWORD flags, BYTE *data, DWORD *len) = 0;
    virtual BOOL importKey(HCRYPTPROV prov, const BYTE *data, DWORD len, HCRYPTKEY pubKey, DWORD flags,
                           HCRYPTKEY *key) = 0;
    virtual BOOL createHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH *hash) = 0;
    virtual BOOL hashData(HCRYPTHASH hash, const BYTE *data, DWORD len, DWORD flags) = 0;
    virtual BOOL setHashParam(HCRYPTHASH hash, DWORD param, const BYTE *data, DWORD flags) = 0;
    virtual BOOL deriveKey(HCRYPTPROV prov, ALG_ID alg, HCRYPTHASH hash, DWORD flags, HCRYPTKEY *key) = 0;
    virtual BOOL signHash(HCRYPTHASH hash, DWORD keySpec, DWORD flags, BYTE *sig, DWORD *len) = 0;
    virtual BOOL destroyHash(HCRYPTHASH hash) = 0;
    // The pause between retries of a busy key service.
    virtual void sleepMs(uint32_t ms) = 0;
};

// The backend in use: the stand-in unless a test set another. set returns the
// one it replaces; null puts the stand-in back.
AdvapiBackend &advapi();
AdvapiBackend *setAdvapiBackend(AdvapiBackend *backend);
// The stand-in itself, for a double that answers what it does not script.
AdvapiBackend &standInAdvapi();

inline BOOL CryptAcquireContextA(HCRYPTPROV *prov, const char *container, const char *provider, DWORD type,
                                 DWORD flags)
{
    return advapi().acquireContext(prov, container, provider, type, flags);
}
// The wide form: names converted to UTF-8.
BOOL CryptAcquireContextW(HCRYPTPROV *prov, const wchar_t *container, const wchar_t *provider, DWORD type,
                          DWORD flags);
inline BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags) { return advapi().releaseContext(prov, flags); }
inline BOOL CryptGetProvParam(HCRYPTPROV prov, DWORD param, BYTE *data, DWORD *len, DWORD flags)
{
    return advapi().getProvParam(prov, param, data, len, flags);
}
inline BOOL CryptEnumProvidersA(DWORD index, DWORD *reserved, DWORD flags, DWORD *type, char *name, DWORD *len)
{
    (void)reserved;
    (void)flags;
    return advapi().enumProviders(index, type, name, len);
}
inline BOOL CryptGenKey(HCRYPTPROV prov, ALG_ID alg, DWORD flags, HCRYPTKEY *key)
{
    return advapi().genKey(prov, alg, flags, key);
}
inline BOOL CryptGetUserKey(HCRYPTPROV prov, DWORD keySpec, HCRYPTKEY *key)
{
    return advapi().getUserKey(prov, keySpec, key);
}
inline BOOL CryptDestroyKey(HCRYPTKEY key) { return advapi().destroyKey(key); }
inline BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY expKey, DWORD blobType, DWORD flags, BYTE *data, DWORD *len)
{
    return advapi().exportKey(key, expKey, blobType, flags, data, len);
}
inline BOOL CryptImportKey(HCRYPTPROV prov, const BYTE *data, DWORD len, HCRYPTKEY pubKey, DWORD flags,
                           HCRYPTKEY *key)
{
    return advapi().importKey(prov, data, len, pubKey, flags, key);
}
inline BOOL CryptCreateHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH *hash)
{
    return advapi().createHash(prov, alg, key, flags, hash);
}
inline BOOL CryptHashData(HCRYPTHASH hash, const BYTE *data, DWORD len, DWORD flags)
{
    return advapi().hashData(hash, data, len, flags);
}
inline BOOL CryptSetHashParam(HCRYPTHASH hash, DWORD param, const BYTE *data, DWORD flags)
{
    return advapi().setHashParam(hash, param, data, flags);
}
inline BOOL CryptDeriveKey(HCRYPTPROV prov, ALG_ID alg, HCRYPTHASH hash, DWORD flags, HCRYPTKEY *key)
{
    return advapi().deriveKey(prov, alg, hash, flags, key);
}
// The signature least significant byte first, as CryptoAPI gives it.
inline BOOL CryptSignHashA(HCRYPTHASH hash, DWORD keySpec, const char *description, DWORD flags, BYTE *sig,
                           DWORD *len)
{
    (void)description;
    return advapi().signHash(hash, keySpec, flags, sig, len);
}
inline BOOL CryptDestroyHash(HCRYPTHASH hash) { return advapi().destroyHash(hash); }

} // namespace capi
