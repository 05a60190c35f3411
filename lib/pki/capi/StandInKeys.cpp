// The stand-in's keys and hashes: RSA key pairs generated, fetched, exported
// and imported as the key blobs of RsaKeyBlob.h, SHA-1 hashes, RC4 session
// keys derived from them (for PVK files), and CryptSignHash's PKCS#1 v1.5
// signature, least significant byte first.
#include <cstring>

#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/cipher/CryptArc4.h"
#include "crypto/cipher/CryptContext.h"
#include "crypto/hash/Sha1.h"
#include "crypto/rsa/Rsa2.h"
#include "pki/capi/CapiFail.h"
#include "pki/capi/CapiSizing.h"
#include "pki/capi/RsaKeyBlob.h"
#include "pki/capi/StandInAdvapi.h"
#include "platform/win32/LastError.h"

namespace capi {

namespace {

constexpr int kSha1HashId = 1;
constexpr uint32_t kSha1Size = 20;
constexpr uint32_t kShaMd5Size = 36;
constexpr uint32_t kBlobHeaderSize = 8; // what an encrypted blob leaves in the clear

DWORD specOfAlg(ALG_ID alg)
{
    if (alg == AT_KEYEXCHANGE || alg == CALG_RSA_KEYX)
        return AT_KEYEXCHANGE;
    if (alg == AT_SIGNATURE || alg == CALG_RSA_SIGN)
        return AT_SIGNATURE;
    return 0;
}

bool readMp(const DataBuffer &be, mp_int &out) { return ZandrelMp::readUnsignedBin(out, be.getData(), be.getSize()); }

// The key of a blob's components; false for parts that do not make one key.
bool keyOfBlob(const keyblob::RsaBlob &b, bool isPrivate, rsa_key &key)
{
    key.clear();
    bool ok = ZandrelMp::setInt(key.e, b.pubExp) && readMp(b.modulus, key.N);
    if (ok && isPrivate) {
        mp_int n;
        ok = readMp(b.p, key.p) && readMp(b.q, key.q) && readMp(b.dp, key.dP) && readMp(b.dq, key.dQ) &&
             readMp(b.inverseQ, key.qInv) && readMp(b.d, key.d) && ZandrelMp::mul(key.p, key.q, n) == MP_OKAY &&
             ZandrelMp::compare(n, key.N) == 0;
        key.m_isPrivate = ok;
    }
    return ok && key.isPlausible();
}

bool part(const mp_int &v, uint32_t len, DataBuffer &out)
{
    out.setSecure(true);
    return ZandrelMp::toUnsignedBinPadded(v, len, out);
}

bool blobOfKey(const rsa_key &key, bool isPrivate, ALG_ID alg, DataBuffer &out)
{
    if (ZandrelMp::unsignedBinSize(key.e) > 4)
        return false;
    keyblob::RsaBlob b;
    const uint32_t n = key.modulusBytes(), h = n / 2;
    b.pubExp = ZandrelMp::getInt(key.e);
    bool ok = part(key.N, n, b.modulus);
    if (isPrivate)
        ok = ok && part(key.p, h, b.p) && part(key.q, h, b.q) && part(key.dP, h, b.dp) && part(key.dQ, h, b.dq) &&
             part(key.qInv, h, b.inverseQ) && part(key.d, n, b.d);
    out.setSecure(isPrivate);
    return ok && keyblob::writeBlob(isPrivate, alg, b, out);
}

} // namespace

BOOL StandInAdvapi::genKey(HCRYPTPROV prov, ALG_ID alg, DWORD flags, HCRYPTKEY *key)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    if (!p)
        return FALSE;
    if (!key)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    *key = 0;
    const DWORD spec = specOfAlg(alg);
    if (!spec)
        return fail(NTE_BAD_ALGID);
    const uint32_t bits = (flags >> 16) ? (flags >> 16) : p->provider->rsaBits;
    if (bits < 384 || bits > keyblob::kMaxBits || bits % 8)
        return fail(NTE_BAD_FLAGS);
    auto rsa = std::make_shared<rsa_key>();
    LogNull quiet;
    if (!Rsa2::generateKey(bits, 65537, *rsa, quiet))
        return fail(NTE_BAD_KEY);
    const bool exportable = (flags & CRYPT_EXPORTABLE) != 0;
    if (!storeKeyPair(*p, spec, rsa, exportable))
        return FALSE;
    auto k = std::make_shared<CapiKey>();
    k->alg = spec == AT_KEYEXCHANGE ? CALG_RSA_KEYX : CALG_RSA_SIGN;
    k->exportable = exportable;
    k->rsa = std::move(rsa);
    *key = adopt(std::move(k));
    return *key != 0;
}

BOOL StandInAdvapi::getUserKey(HCRYPTPROV prov, DWORD keySpec, HCRYPTKEY *key)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    if (!p)
        return FALSE;
    if (!key)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    *key = 0;
    if (keySpec != AT_KEYEXCHANGE && keySpec != AT_SIGNATURE)
        return fail(NTE_BAD_KEY);
    auto k = std::make_shared<CapiKey>();
    k->rsa = keyPair(*p, keySpec, &k->exportable);
    if (!k->rsa)
        return FALSE;
    k->alg = keySpec == AT_KEYEXCHANGE ? CALG_RSA_KEYX : CALG_RSA_SIGN;
    *key = adopt(std::move(k));
    return *key != 0;
}

BOOL StandInAdvapi::destroyKey(HCRYPTKEY key) { return drop<CapiKey>(key, NTE_BAD_KEY); }

BOOL StandInAdvapi::exportKey(HCRYPTKEY key, HCRYPTKEY expKey, DWORD blobType, DWORD flags, BYTE *data, DWORD *len)
{
    const std::shared_ptr<CapiKey> k = live<CapiKey>(key, NTE_BAD_KEY);
    if (!k)
        return FALSE;
    if (expKey || flags)
        return fail(NTE_BAD_FLAGS);
    if (!k->rsa || (blobType != PUBLICKEYBLOB && blobType != PRIVATEKEYBLOB))
        return fail(NTE_BAD_TYPE);
    const bool isPrivate = blobType == PRIVATEKEYBLOB;
    if (isPrivate && !k->rsa->isPrivate())
        return fail(NTE_BAD_KEY);
    if (isPrivate && !k->exportable)
        return fail(NTE_BAD_KEY_STATE);
    DataBuffer blob;
    if (!blobOfKey(*k->rsa, isPrivate, k->alg, blob))
        return fail(NTE_BAD_KEY);
    return giveSized(blob.getData(), blob.getSize(), data, len);
}

BOOL StandInAdvapi::importKey(HCRYPTPROV prov, const BYTE *data, DWORD len, HCRYPTKEY pubKey, DWORD flags,
                              HCRYPTKEY *key)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    if (!p)
        return FALSE;
    const std::shared_ptr<CapiKey> session = pubKey ? live<CapiKey>(pubKey, NTE_BAD_KEY) : nullptr;
    if (pubKey && !session)
        return FALSE;
    if (!key || !data)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    *key = 0;
    if (len < keyblob::kHeaderSize)
        return fail(NTE_BAD_DATA);
    DataBuffer bytes;
    bytes.setSecure(true);
    bytes.append(data, len);
    if (session) {
        // An encrypted blob: everything after the first eight bytes, under the RC4 session key.
        if (session->secret.empty())
            return fail(NTE_BAD_KEY);
        _zdArc4Context rc4;
        _zdCryptArc4::keySetup(rc4, reinterpret_cast<const unsigned char *>(session->secret.data()),
                               uint32_t(session->secret.size()));
        _zdCryptArc4::generate(rc4, bytes.getData() + kBlobHeaderSize, len - kBlobHeaderSize);
    }
    keyblob::RsaBlob b;
    if (!keyblob::readBlob(bytes.getData(), bytes.getSize(), b) || bytes.getData()[1] != 2)
        return fail(NTE_BAD_DATA);
    const bool isPrivate = b.type == PRIVATEKEYBLOB;
    const DWORD spec = specOfAlg(b.alg);
    if ((b.type != PUBLICKEYBLOB && !isPrivate) || !spec ||
        b.magic != (isPrivate ? keyblob::kMagicPrivate : keyblob::kMagicPublic))
        return fail(NTE_BAD_DATA);
    auto rsa = std::make_shared<rsa_key>();
    if (!keyOfBlob(b, isPrivate, *rsa))
        return fail(NTE_BAD_DATA);
    const bool exportable = (flags & CRYPT_EXPORTABLE) != 0;
    // A key pair joins the context: the container keeps it, a verify-only context until released.
    if (isPrivate && !storeKeyPair(*p, spec, rsa, exportable))
        return FALSE;
    auto k = std::make_shared<CapiKey>();
    k->alg = b.alg;
    k->exportable = exportable;
    k->rsa = std::move(rsa);
    *key = adopt(std::move(k));
    return *key != 0;
}

BOOL StandInAdvapi::createHash(HCRYPTPROV prov, ALG_ID alg, HCRYPTKEY key, DWORD flags, HCRYPTHASH *hash)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    if (!p)
        return FALSE;
    if (!hash)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    *hash = 0;
    if (key || flags)
        return fail(NTE_BAD_FLAGS);
    if (alg != CALG_SHA1 && alg != CALG_SSL3_SHAMD5)
        return fail(NTE_BAD_ALGID);
    auto h = std::make_shared<CapiHash>();
    h->prov = prov;
    h->alg = alg;
    *hash = adopt(std::move(h));
    return *hash != 0;
}

BOOL StandInAdvapi::hashData(HCRYPTHASH hash, const BYTE *data, DWORD len, DWORD flags)
{
    const std::shared_ptr<CapiHash> h = live<CapiHash>(hash, NTE_BAD_HASH);
    if (!h)
        return FALSE;
    if (flags)
        return fail(NTE_BAD_FLAGS);
    if (h->alg != CALG_SHA1 || h->finished)
        return fail(NTE_BAD_HASH);
    if (len && !data)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    h->data.append(reinterpret_cast<const char *>(data), len);
    return TRUE;
}

BOOL StandInAdvapi::setHashParam(HCRYPTHASH hash, DWORD param, const BYTE *data, DWORD flags)
{
    const std::shared_ptr<CapiHash> h = live<CapiHash>(hash, NTE_BAD_HASH);
    if (!h)
        return FALSE;
    if (param != HP_HASHVAL || flags)
        return fail(NTE_BAD_TYPE);
    if (!data)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    h->value.assign(reinterpret_cast<const char *>(data), h->alg == CALG_SHA1 ? kSha1Size : kShaMd5Size);
    h->finished = true;
    return TRUE;
}

namespace {

// The hash's value, computed once when it was not set.
const std::string *valueOf(CapiHash &h)
{
    if (!h.finished && h.alg == CALG_SHA1) {
        unsigned char digest[kSha1Size];
        _zdSha1::sha1Bytes(h.data.data(), uint32_t(h.data.size()), digest);
        h.value.assign(reinterpret_cast<const char *>(digest), kSha1Size);
        h.finished = true;
    }
    return h.finished ? &h.value : nullptr;
}

} // namespace

BOOL StandInAdvapi::deriveKey(HCRYPTPROV prov, ALG_ID alg, HCRYPTHASH hash, DWORD flags, HCRYPTKEY *key)
{
    const std::shared_ptr<CapiProv> p = live<CapiProv>(prov, NTE_BAD_UID);
    const std::shared_ptr<CapiHash> h = p ? live<CapiHash>(hash, NTE_BAD_HASH) : nullptr;
    if (!h)
        return FALSE;
    if (!key)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    *key = 0;
    if (alg != CALG_RC4 || h->alg != CALG_SHA1)
        return fail(NTE_BAD_ALGID);
    const uint32_t bits = (flags >> 16) ? (flags >> 16) : p->provider->sessionKeyBits;
    if (bits < 40 || bits > 128 || bits % 8)
        return fail(NTE_BAD_FLAGS);
    const std::string *value = valueOf(*h);
    auto k = std::make_shared<CapiKey>();
    k->alg = CALG_RC4;
    k->exportable = (flags & CRYPT_EXPORTABLE) != 0;
    k->secret = value->substr(0, bits / 8);
    // A key shorter than 128 bits is salted with zero bytes to 16, as the Base provider does.
    k->secret.resize(16, '\0');
    *key = adopt(std::move(k));
    return *key != 0;
}

BOOL StandInAdvapi::signHash(HCRYPTHASH hash, DWORD keySpec, DWORD flags, BYTE *sig, DWORD *len)
{
    const std::shared_ptr<CapiHash> h = live<CapiHash>(hash, NTE_BAD_HASH);
    if (!h)
        return FALSE;
    if (flags)
        return fail(NTE_BAD_FLAGS);
    if (!len)
        return fail(win32::ERROR_INVALID_PARAMETER_CODE);
    const std::shared_ptr<CapiProv> p = live<CapiProv>(h->prov, NTE_BAD_UID);
    if (!p)
        return FALSE;
    const std::shared_ptr<rsa_key> rsa = keyPair(*p, keySpec, nullptr);
    if (!rsa)
        return FALSE;
    if (!sig) {
        *len = rsa->modulusBytes();
        return TRUE;
    }
    const std::string *value = valueOf(*h);
    if (!value)
        return fail(NTE_BAD_HASH);
    DataBuffer out;
    LogNull quiet;
    const auto *v = reinterpret_cast<const unsigned char *>(value->data());
    const bool ok = h->alg == CALG_SSL3_SHAMD5
                        ? Rsa2::signSslSig(v, kShaMd5Size, *rsa, out, quiet)
                        : Rsa2::padAndSignHash(v, kSha1Size, 1, kSha1HashId, *rsa, 1, false, out, quiet);
    if (!ok)
        return fail(NTE_BAD_KEY);
    DataBuffer le;
    le.appendMaybeReversed(out.getData(), out.getSize(), true);
    return giveSized(le.getData(), le.getSize(), sig, len);
}

BOOL StandInAdvapi::destroyHash(HCRYPTHASH hash) { return drop<CapiHash>(hash, NTE_BAD_HASH); }

} // namespace capi
