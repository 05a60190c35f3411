// The one-call decryption: each recipient named by issuer and serial number
// is looked up in the stores given; the first whose key container opens the
// envelope gives the content.
#include <cstring>
#include <vector>

#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiMessage.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/CryptMsg.h"

namespace capi {

namespace {

// The content for a recipient whose certificate is in the store, with the certificate's context.
bool openFor(HCERTSTORE store, const BYTE *blob, DWORD len, DWORD index, const message::Recipient &r,
             DataBuffer &content, PCCERT_CONTEXT &cert)
{
    std::vector<BYTE> serial(r.serialBe.rbegin(), r.serialBe.rend());
    CERT_INFO id{};
    id.Issuer = {DWORD(r.issuerDer.size()), reinterpret_cast<BYTE *>(const_cast<char *>(r.issuerDer.data()))};
    id.SerialNumber = {DWORD(serial.size()), serial.data()};
    cert = CertGetSubjectCertificateFromStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, &id);
    if (!cert)
        return false;
    HCRYPTPROV prov = 0;
    DWORD spec = 0;
    BOOL callerFree = FALSE;
    bool ok = CryptAcquireCertificatePrivateKey(cert, 0, nullptr, &prov, &spec, &callerFree) &&
              message::openEnvelope(blob, len, index, prov, spec, content);
    if (prov && callerFree)
        CryptReleaseContext(prov, 0);
    if (!ok) {
        CertFreeCertificateContext(cert);
        cert = nullptr;
    }
    return ok;
}

} // namespace

BOOL CryptDecryptMessage(const CRYPT_DECRYPT_MESSAGE_PARA *para, const BYTE *blob, DWORD len, BYTE *out,
                         DWORD *outLen, PCCERT_CONTEXT *xchgCert)
{
    if (xchgCert)
        *xchgCert = nullptr;
    if (!para || !blob || !outLen)
        return fail(E_INVALIDARG_CODE);
    message::Outline outline;
    if (!message::readOutline(blob, len, outline) || outline.type != CMSG_ENVELOPED)
        return fail(CRYPT_E_INVALID_MSG_TYPE);
    DataBuffer content;
    PCCERT_CONTEXT cert = nullptr;
    for (DWORD i = 0; i < outline.recipients.size() && !cert; ++i)
        for (DWORD s = 0; s < para->cCertStore && !cert; ++s)
            openFor(para->rghCertStore[s], blob, len, i, outline.recipients[i], content, cert);
    if (!cert)
        return fail(CRYPT_E_NO_DECRYPT_CERT);
    const BOOL ok = giveSized(content.getData(), content.getSize(), out, outLen);
    if (ok && xchgCert)
        *xchgCert = cert;
    else
        CertFreeCertificateContext(cert);
    return ok;
}

} // namespace capi
