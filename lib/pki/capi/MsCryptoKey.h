// RSA keys between the library's key objects and CryptoAPI key handles: blob
// exports to PKCS#1 DER or key XML, XML to blob imports, and PVK files. All
// static; handles passed in stay the caller's.
#pragma once

#include <cstdint>

#include "pki/capi/Advapi32.h"

class DataBuffer;
class LogBase;
class XString;
namespace zandrel { class StringBuffer; }

class MsCryptoKey {
public:
    virtual ~MsCryptoKey() = default;

    // PKCS#1 RSAPublicKey DER of the handle's public key.
    static bool exportPublicKeyDer(capi::HCRYPTKEY key, DataBuffer &out, LogBase &log);
    // PKCS#1 RSAPrivateKey DER; notExportable tells a refused export from other failures.
    static bool cryptoKeyExport(capi::HCRYPTKEY key, DataBuffer &out, bool &notExportable, LogBase &log);
    static bool exportPrivateKeyXml(capi::HCRYPTKEY key, zandrel::StringBuffer &out, bool &notExportable,
                                    LogBase &log);
    // Key XML to a blob imported (exportable) into the provider; the handle and bit length come back.
    static bool importPublicKeyXml(capi::HCRYPTPROV prov, bool keyExchange, const zandrel::StringBuffer &xml,
                                   LogBase &log, capi::HCRYPTKEY *key, uint32_t *bitLen);
    static bool msCryptoKey_import(capi::HCRYPTPROV prov, bool keyExchange, const zandrel::StringBuffer &xml,
                                   LogBase &log, capi::HCRYPTKEY *key, uint32_t *bitLen);
    // A PVK file's key as PKCS#1 RSAPrivateKey DER, read in a verify-only
    // context so that it never reaches a key container.
    static bool importPvk(const DataBuffer &pvk, XString &password, DataBuffer &out, bool &notExportable,
                          LogBase &log);

    static void checkFixLeadingZero(DataBuffer &bigEndian, LogBase &log);
    static void padToLength(DataBuffer &bytes, uint32_t length);

private:
    static bool importXml(bool isPrivate, capi::HCRYPTPROV prov, bool keyExchange, const zandrel::StringBuffer &xml,
                          LogBase &log, capi::HCRYPTKEY *key, uint32_t *bitLen);
    // CryptImportKey of a built blob (the private one retried while the key service is busy).
    static bool importBlob(bool isPrivate, capi::HCRYPTPROV prov, const DataBuffer &blob, LogBase &log,
                           capi::HCRYPTKEY *key);
};
