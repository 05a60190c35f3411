// Signature verification of the stand-in over the library's SignedData code:
// the signers are checked against the certificates the message carries.
// The library checks all signers together, so every signer index answers the
// message's one verdict.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/MemoryDataSource.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/CryptMsg.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7SignedData.h"
#include "pki/x509/ZandrelX509.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

constexpr DWORD CRYPT_E_UNEXPECTED_MSG_TYPE = 0x8009200A;

// detached: the signed content; else the message's content goes to content.
BOOL verifySigned(DWORD signerIndex, const BYTE *blob, DWORD len, const DataBuffer *detached, DataBuffer &content,
                  PCCERT_CONTEXT *signer)
{
    if (signer)
        *signer = nullptr;
    if (!blob || !len)
        return fail(E_INVALIDARG_CODE);
    SystemCerts *carried = SystemCerts::create();
    if (!carried)
        return fail(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
    carried->addRef();
    LogNull quiet;
    DataBuffer der;
    der.append(blob, len);
    Pkcs7 p7;
    bool revert = false;
    DWORD error = 0;
    if (!p7.loadPkcs7Der(der, false, nullptr, 0, revert, carried, quiet) || p7.getContentType() != Pkcs7::kSigned)
        error = CRYPT_E_UNEXPECTED_MSG_TYPE;
    else if (int32_t(signerIndex) >= p7.getSignedData()->signerInfos.getSize())
        error = CRYPT_E_NO_SIGNER;
    if (!error) {
        bool verified = false;
        if (detached) {
            MemoryDataSource source;
            source.setSourceData(detached->getData(), detached->getSize());
            verified = p7.verifyDetachedSignature(source, *carried, quiet);
        } else {
            verified = p7.verifyOpaqueSignature(content, *carried, quiet);
        }
        if (!verified)
            error = NTE_BAD_SIGNATURE;
        ZandrelX509 *x = p7.getSignerCert(int32_t(signerIndex));
        if (x && signer) {
            DataBuffer certDer;
            x->getDer(certDer);
            *signer = CertCreateCertificateContext(X509_ASN_ENCODING, certDer.getData(), certDer.getSize());
        }
    }
    carried->release();
    return error ? fail(error) : TRUE;
}

} // namespace

BOOL CryptVerifyMessageSignature(const CRYPT_VERIFY_MESSAGE_PARA *para, DWORD signerIndex, const BYTE *signedBlob,
                                 DWORD len, BYTE *content, DWORD *contentLen, PCCERT_CONTEXT *signer)
{
    if (!para)
        return fail(E_INVALIDARG_CODE);
    DataBuffer out;
    out.setSecure(true);
    if (!verifySigned(signerIndex, signedBlob, len, nullptr, out, signer))
        return FALSE;
    if (!contentLen)
        return TRUE;
    const BOOL ok = giveSized(out.getData(), out.getSize(), content, contentLen);
    if (!ok && signer && *signer) {
        CertFreeCertificateContext(*signer);
        *signer = nullptr;
    }
    return ok;
}

BOOL CryptVerifyDetachedMessageSignature(const CRYPT_VERIFY_MESSAGE_PARA *para, DWORD signerIndex,
                                         const BYTE *signature, DWORD len, DWORD count, const BYTE *const *blocks,
                                         const DWORD *sizes, PCCERT_CONTEXT *signer)
{
    if (!para || (count && (!blocks || !sizes)))
        return fail(E_INVALIDARG_CODE);
    DataBuffer content, unused;
    for (DWORD i = 0; i < count; ++i)
        content.append(blocks[i], sizes[i]);
    return verifySigned(signerIndex, signature, len, &content, unused, signer);
}

} // namespace capi
