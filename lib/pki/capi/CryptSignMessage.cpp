// CryptSignMessage of the stand-in: the library's SignedData, signed with the
// key the signing certificate's container holds (the key stays in process).
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/RsaKey.h"
#include "os/io/MemoryDataSource.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/StandInAdvapi.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Cades.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

// The signing certificate with the private key of its container; null (last error set) without one.
CertificateHolder *signerWithKey(PCCERT_CONTEXT ctx, LogBase &log)
{
    HCRYPTPROV prov = 0;
    DWORD spec = 0;
    BOOL callerFree = FALSE;
    if (!CryptAcquireCertificatePrivateKey(ctx, 0, nullptr, &prov, &spec, &callerFree))
        return nullptr;
    const std::shared_ptr<rsa_key> key = static_cast<StandInAdvapi &>(standInAdvapi()).keyOfContext(prov, spec);
    if (callerFree)
        CryptReleaseContext(prov, 0);
    DataBuffer der;
    der.setSecure(true);
    Certificate *cert = key ? Certificate::certCreateFromDer(ctx->pbCertEncoded, ctx->cbCertEncoded, nullptr, log)
                            : nullptr;
    if (!cert || !key->toPkcs1PrivateDer(der, log) || !cert->setPrivateKeyDer(der, log)) {
        delete cert;
        win32::SetLastError(NTE_BAD_KEY);
        return nullptr;
    }
    return CertificateHolder::createFromCert(cert, log);
}

// The hash of a digest OID that signing writes back as the same OID; 0 for an
// empty or unknown one, which the lookup would otherwise take for SHA-1.
int hashIdOf(const char *oid)
{
    StringBuffer text, back;
    text.append(oid ? oid : "");
    const int id = _zdHash::hashIdFromOid(text);
    return AlgorithmIdentifier::hashIdToOid(id, back) && back.equalsSb(text) ? id : 0;
}

} // namespace

BOOL CryptSignMessage(const CRYPT_SIGN_MESSAGE_PARA *para, BOOL detached, DWORD count, const BYTE *const *blocks,
                      const DWORD *sizes, BYTE *out, DWORD *outLen)
{
    if (!para || !para->pSigningCert || !outLen || (count && (!blocks || !sizes)))
        return fail(E_INVALIDARG_CODE);
    const int hashId = hashIdOf(para->HashAlgorithm.pszObjId);
    if (!hashId)
        return fail(NTE_BAD_ALGID);
    LogNull quiet;
    ExtPtrArray signers;
    signers.setOwnsItems(true);
    CertificateHolder *signer = signerWithKey(para->pSigningCert, quiet);
    if (!signer)
        return FALSE;
    signers.appendObject(signer);
    SystemCerts *chainCerts = SystemCerts::create();
    if (!chainCerts)
        return fail(win32::ERROR_NOT_ENOUGH_MEMORY_CODE);
    chainCerts->addRef();
    for (DWORD i = 0; i < para->cMsgCert; ++i) {
        DataBuffer der;
        der.append(para->rgpMsgCert[i]->pbCertEncoded, para->rgpMsgCert[i]->cbCertEncoded);
        chainCerts->addCertDer(der, quiet);
    }
    DataBuffer content, der;
    for (DWORD i = 0; i < count; ++i)
        content.append(blocks[i], sizes[i]);
    MemoryDataSource source;
    source.setSourceData(content.getData(), content.getSize());
    _clsCades cades;
    const bool ok = Pkcs7::createPkcs7Signature(source, detached, false, hashId, para->cMsgCert > 0, true, cades,
                                                signers, *chainCerts, der, quiet);
    chainCerts->release();
    if (!ok)
        return fail(NTE_BAD_ALGID);
    return giveSized(der.getData(), der.getSize(), out, outLen);
}

} // namespace capi
