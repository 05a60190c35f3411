// CryptAcquireCertificatePrivateKey of the stand-in: the certificate's
// key-provider property names the container, provider and key spec.
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/capi/Advapi32.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/RsaKeyBlob.h"
#include "pki/keys/ZdPublicKey.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

// Whether the container key's public half is the certificate's RSA key.
bool sameKey(PCCERT_CONTEXT cert, HCRYPTKEY key)
{
    DWORD size = 0;
    if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size))
        return false;
    std::vector<BYTE> blob(size);
    keyblob::RsaBlob b;
    if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, blob.data(), &size) || !keyblob::readBlob(blob.data(), size, b))
        return false;
    const CRYPT_BIT_BLOB &bits = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey;
    DataBuffer pkcs1;
    pkcs1.append(bits.pbData, bits.cbData);
    _zdPublicKey pk;
    LogNull quiet;
    const rsa_key *rsa = pk.loadAnyDer(pkcs1, quiet) ? pk.getRsaKey() : nullptr;
    if (!rsa || ZandrelMp::unsignedBinSize(rsa->e) > 4 || ZandrelMp::getInt(rsa->e) != b.pubExp)
        return false;
    mp_int n;
    return ZandrelMp::readUnsignedBin(n, b.modulus.getData(), b.modulus.getSize()) &&
           ZandrelMp::compare(n, rsa->N) == 0;
}

} // namespace

BOOL CryptAcquireCertificatePrivateKey(PCCERT_CONTEXT cert, DWORD flags, void *, HCRYPTPROV *prov, DWORD *keySpec,
                                       BOOL *callerFree)
{
    if (!cert || !prov)
        return fail(E_INVALIDARG_CODE);
    *prov = 0;
    DWORD size = 0;
    if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size))
        return fail(CRYPT_E_NO_KEY_PROPERTY);
    std::vector<BYTE> buf(size);
    if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buf.data(), &size))
        return fail(CRYPT_E_NO_KEY_PROPERTY);
    const auto *info = reinterpret_cast<const CRYPT_KEY_PROV_INFO *>(buf.data());
    const wchar_t *provider = info->pwszProvName && *info->pwszProvName ? info->pwszProvName : nullptr;
    HCRYPTPROV h = 0;
    if (!CryptAcquireContextW(&h, info->pwszContainerName, provider, info->dwProvType ? info->dwProvType : PROV_RSA_FULL,
                              info->dwFlags & (CRYPT_MACHINE_KEYSET | CRYPT_SILENT)))
        return FALSE;
    const DWORD spec = info->dwKeySpec == AT_SIGNATURE ? AT_SIGNATURE : AT_KEYEXCHANGE;
    HCRYPTKEY key = 0;
    DWORD error = 0;
    if (!CryptGetUserKey(h, spec, &key))
        error = win32::GetLastError();
    else if ((flags & CRYPT_ACQUIRE_COMPARE_KEY_FLAG) && !sameKey(cert, key))
        error = NTE_BAD_PUBLIC_KEY;
    if (key)
        CryptDestroyKey(key);
    if (error) {
        CryptReleaseContext(h, 0);
        return fail(error);
    }
    *prov = h;
    if (keySpec)
        *keySpec = spec;
    if (callerFree)
        *callerFree = TRUE;
    return TRUE;
}

} // namespace capi
