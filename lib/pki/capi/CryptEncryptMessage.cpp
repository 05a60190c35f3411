// CryptEncryptMessage of the stand-in over the library's EnvelopedData code.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "crypto/cipher/Crypt.h"
#include "os/io/MemoryDataSource.h"
#include "pki/asn1/DerCursor.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/CryptMsg.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/CertificateHolder.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

// Builds enveloped PKCS#7 data from a caller's Win32 parameters. CryptEncryptMessage first has
// cipherOf turn the algorithm OID into a cipher id and key length, then parses each recipient
// certificate into an owned holder, and only then encrypts. One recipient that cannot be parsed
// fails the whole call. A size query does the full encryption too, since the length is taken from
// the finished DER.
constexpr int kHashSha1 = 1;

// The key length an RC2 parameter version stands for (RFC 2268's table).
int rc2Bits(const CRYPT_OBJID_BLOB &params)
{
    DerCursor c{params.pbData, params.cbData};
    DerSlice version;
    // Zero means no usable version: the parameters must be a SEQUENCE opening with an INTEGER of
    // one or two content bytes.
    if (!c.enter(0, 16) || !c.takeContent(0, 2, version) || version.n == 0 || version.n > 2)
        return 0;
    // A version of 160 needs a leading zero byte in DER, 00 A0, and comes out as 0 << 8 | 160 =
    // 160.
    const uint32_t v = version.n == 1 ? version.p[0] : (uint32_t(version.p[0]) << 8 | version.p[1]);
    return AlgorithmIdentifier::rc2BitsOfVersion(v);
}

// The library's cipher and key length for the content-encryption OID; false for one it has not.
bool cipherOf(const CRYPT_ENCRYPT_MESSAGE_PARA &para, int &cipherId, int &bits)
{
    const char *oid = para.ContentEncryptionAlgorithm.pszObjId;
    if (!oid)
        return false;
    const struct {
        const char *oid;
        int cipher, bits;
    } fixed[] = {
        {"1.3.14.3.2.7", kCipherDes, 40},           {"1.2.840.113549.3.7", kCipherDes, 192},
        {"2.16.840.1.101.3.4.1.2", kCipherAes, 128}, {"2.16.840.1.101.3.4.1.22", kCipherAes, 192},
        {"2.16.840.1.101.3.4.1.42", kCipherAes, 256},
    };
    for (const auto &f : fixed)
        if (std::strcmp(oid, f.oid) == 0) {
            cipherId = f.cipher;
            bits = f.bits;
            return true;
        }
    if (std::strcmp(oid, szOID_RSA_RC2CBC) == 0) {
        cipherId = kCipherRc2;
        bits = rc2Bits(para.ContentEncryptionAlgorithm.Parameters);
        return bits != 0;
    }
    if (std::strcmp(oid, szOID_RSA_RC4) == 0) {
        const auto *aux = static_cast<const CMSG_RC4_AUX_INFO *>(para.pvEncryptionAuxInfo);
        cipherId = kCipherArc4;
        // Without an auxiliary record, or with a zero length in it, RC4 gets 40 bits. A length
        // must be whole bytes: 128 passes, while 60 leaves a remainder of 4 and is refused.
        bits = aux && aux->dwBitLen ? int(aux->dwBitLen) : 40;
        return bits % 8 == 0;
    }
    return false;
}

} // namespace

BOOL CryptEncryptMessage(const CRYPT_ENCRYPT_MESSAGE_PARA *para, DWORD recipientCount, PCCERT_CONTEXT *recipients,
                         const BYTE *data, DWORD len, BYTE *out, DWORD *outLen)
{
    // Null data is accepted when len is zero.
    if (!para || !outLen || (len && !data) || (recipientCount && !recipients))
        return fail(E_INVALIDARG_CODE);
    int cipherId = 0, bits = 0;
    if (!cipherOf(*para, cipherId, bits))
        return fail(CRYPT_E_UNKNOWN_ALGO);
    LogNull quiet;
    ExtPtrArray holders;
    // The array owns the holders, so the early returns below free those already added.
    holders.setOwnsItems(true);
    for (DWORD i = 0; i < recipientCount; ++i) {
        PCCERT_CONTEXT c = recipients[i];
        CertificateHolder *h = c ? CertificateHolder::createFromDer(c->pbCertEncoded, c->cbCertEncoded, quiet) : nullptr;
        if (!h)
            return fail(E_INVALIDARG_CODE);
        holders.appendObject(h);
    }
    MemoryDataSource source;
    source.setSourceData(data, len);
    DataBuffer der;
    if (!Pkcs7::createPkcs7Enveloped(source, false, cipherId, bits, holders, kHashSha1, true, der, quiet))
        return fail(CRYPT_E_MSG_ERROR);
    return giveSized(der.getData(), der.getSize(), out, outLen);
}

} // namespace capi
