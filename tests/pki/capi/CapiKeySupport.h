// Keys for the CryptoAPI key tests: RSA keys made by openssl, put into key
// containers (exportable or not) and tied to certificates in the MY stores.
#pragma once

#include <string>
#include <vector>

#include "core/strings/StringBuffer.h"
#include "pki/capi/Advapi32.h"
#include "pki/capi/MsCryptoKey.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/pki/capi/CapiTestSupport.h"

namespace capitest {

// An RSA key made by openssl, in the forms the tests compare.
struct PeerKey {
    std::string pem;
    Bytes pkcs1, publicPkcs1;
};

// The DER forms of the PEM key at pem.
inline PeerKey peerKeyOf(const CryptoFolder &f, const std::string &name, const std::string &pem)
{
    PeerKey k;
    k.pem = pem;
    const std::string der = f.file(name + ".der1"), pub = f.file(name + ".pub1");
    if (pkitest::shell("openssl rsa -in '" + pem + "' -traditional -outform DER -out '" + der +
                       "' 2>/dev/null && openssl rsa -in '" + pem + "' -RSAPublicKey_out -outform DER -out '" + pub +
                       "' 2>/dev/null") != 0)
        return {};
    k.pkcs1 = pkitest::readFile(der);
    k.publicPkcs1 = pkitest::readFile(pub);
    return k;
}

inline PeerKey makePeerKey(const CryptoFolder &f, const std::string &name, const std::string &genrsaArgs)
{
    const std::string pem = f.file(name + ".pem");
    if (pkitest::shell("openssl genrsa " + genrsaArgs + " -out '" + pem + "' 1024 2>/dev/null") != 0)
        return {};
    return peerKeyOf(f, name, pem);
}

inline Bytes bytesOf(const DataBuffer &db) { return Bytes(db.getData(), db.getData() + db.getSize()); }

inline DataBuffer bufferOf(const Bytes &b)
{
    DataBuffer db;
    db.append(b.data(), uint32_t(b.size()));
    return db;
}

inline std::string privateXmlOf(const Bytes &pkcs1)
{
    _zdPublicKey pk;
    LogNull log;
    StringBuffer xml;
    if (!pk.loadAnyDer(bufferOf(pkcs1), log) || !pk.toPrivKeyXml(xml, log))
        return {};
    return xml.getString();
}

// Puts the key into a new container as its exchange or signature key.
inline bool putKeyInContainer(const std::string &container, bool machine, bool exchange, const Bytes &pkcs1,
                              bool exportable)
{
    using namespace capi;
    LogNull log;
    HCRYPTPROV verify = 0, prov = 0;
    if (!CryptAcquireContextA(&verify, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    StringBuffer xml;
    xml.append(privateXmlOf(pkcs1).c_str());
    HCRYPTKEY temp = 0, key = 0;
    uint32_t bits = 0;
    DWORD size = 4096;
    std::vector<BYTE> blob(size);
    bool ok = MsCryptoKey::msCryptoKey_import(verify, exchange, xml, log, &temp, &bits) &&
              CryptExportKey(temp, 0, PRIVATEKEYBLOB, 0, blob.data(), &size) &&
              CryptAcquireContextA(&prov, container.c_str(), nullptr, PROV_RSA_FULL,
                                   CRYPT_NEWKEYSET | (machine ? CRYPT_MACHINE_KEYSET : 0)) &&
              CryptImportKey(prov, blob.data(), size, 0, exportable ? CRYPT_EXPORTABLE : 0, &key);
    for (HCRYPTKEY k : {temp, key})
        if (k)
            CryptDestroyKey(k);
    for (HCRYPTPROV p : {verify, prov})
        if (p)
            CryptReleaseContext(p, 0);
    return ok;
}

// Adds the certificate to the MY store of the key set, tied to the container (and key spec).
inline bool addToMyStore(const Bytes &der, bool machine, const std::string &container, DWORD keySpec,
                         DWORD provFlags = 0)
{
    using namespace capi;
    HCERTSTORE s = openSystem(machine, "MY", false);
    PCCERT_CONTEXT added = nullptr;
    bool ok = s && CertAddEncodedCertificateToStore(s, X509_ASN_ENCODING, der.data(), DWORD(der.size()),
                                                    CERT_STORE_ADD_REPLACE_EXISTING, &added);
    if (ok && !container.empty()) {
        std::wstring c = wide(container), p = wide("Microsoft Enhanced Cryptographic Provider v1.0");
        CRYPT_KEY_PROV_INFO info{c.data(), p.data(), PROV_RSA_FULL, provFlags, 0, nullptr, keySpec};
        ok = CertSetCertificateContextProperty(added, CERT_KEY_PROV_INFO_PROP_ID, 0, &info);
    }
    if (added)
        CertFreeCertificateContext(added);
    if (s)
        CertCloseStore(s, 0);
    return ok;
}

} // namespace capitest
