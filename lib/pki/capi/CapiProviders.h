// The providers the stand-in installs and what each offers. No GOST or smart
// card provider is installed: their types have no default provider.
//
// Algorithm listings, in this order (firstCipher and defaultHash rest on it):
//   Base (40-bit RC2/RC4, 512-bit RSA default): RC2 RC4 DES SHA-1 MD2 MD4 MD5 SSL3 SHAMD5 MAC RSA_SIGN RSA_KEYX HMAC
//   Enhanced, Strong and SChannel (128-bit RC2/RC4, 1024-bit RSA): RC2 RC4 DES 3DES TWO KEY 3DES, then the hashes
//     and RSA entries as above
//   Enhanced RSA and AES: as Enhanced with AES 128, AES 192, AES 256 after 3DES and SHA-256, SHA-384, SHA-512 after MD5
#pragma once

#include <cstddef>

#include "pki/capi/Advapi32.h"

namespace capi {

struct AlgEntry {
    ALG_ID algId;
    DWORD defaultBits;
    const char *name;
};

struct ProviderEntry {
    const char *name;
    DWORD type;
    const AlgEntry *algs;
    size_t algCount;
    // RC4 keys of CryptDeriveKey without a length; RSA keys of CryptGenKey without one.
    DWORD sessionKeyBits;
    DWORD rsaBits;
};

// In CryptEnumProvidersA order.
const ProviderEntry *installedProvider(size_t index);
// By name, without regard to ASCII case; null when not installed.
const ProviderEntry *findProvider(const char *name);
// The provider a null name stands for; null for a type without one.
const ProviderEntry *defaultProvider(DWORD type);

} // namespace capi
