#pragma once
// The PKCS#12 PBE form for `openssl pkcs12 -export` (3DES keys and
// certificates, HMAC-SHA-1): what -legacy writes but with the default
// provider's 3DES for the certificates where it takes the legacy provider's
// RC2-40, so every openssl build makes it.

namespace zdtest {

inline constexpr const char kOpensslPkcs12Pbe[] = " -certpbe PBE-SHA1-3DES -keypbe PBE-SHA1-3DES -macalg sha1";

} // namespace zdtest
