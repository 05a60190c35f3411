/*
 * Runs RSA signing, verification, encryption and decryption by joining the Pkcs1 encodings to
 * modular powers. Signing and encryption pad first and then call privateOp or publicOp;
 * verification and decryption do the power first and then check or strip the padding. Both
 * operations take a block of exactly the modulus length and append one of the same length, leading
 * zeros included. The key carries shared state: its prepared set-up and a blinding pair that
 * nextBlinding updates under a lock. Byte order is big-endian inside, and littleEndian flags only
 * reverse data at the edges.
 */
#include "crypto/rsa/Rsa2.h"

#include <algorithm>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "crypto/bignum/MpGuard.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/RsaKey.h"
#include "crypto/rsa/RsaSetUp.h"

using namespace mpnat;

namespace {

// The input as a number below the modulus, which must be that many bytes long.
bool checkedInput(const unsigned char *in, uint32_t n, const rsa_key &key, const RsaPublicSetUp *pub, Nat &value,
                  LogBase &log)
{
    // A missing modulus is tested before the null set-up so that the log names the right cause.
    // Both tests must come before pub->n is read.
    if (ZandrelMp::isZero(key.N)) {
        log.logError("RSA key has no modulus.");
        return false;
    }
    if (!pub) {
        log.logError("RSA modulus is even, or memory ran out.");
        return false;
    }
    if (n != key.modulusBytes()) {
        log.logError("RSA input is not the length of the modulus.");
        log.logDataLong("inputLen", int32_t(n));
        log.logDataLong("modulusLen", int32_t(key.modulusBytes()));
        return false;
    }
    fromBytes(value, in, n);
    // A value of n or more would give the same result as its remainder, so two different inputs
    // would count as one.
    if (compare(value, pub->n) >= 0) {
        log.logError("RSA input is not below the modulus.");
        return false;
    }
    return true;
}

void mulMod(Nat &r, const Nat &a, const Nat &b, const Nat &n)
{
    // The product goes into a local number, so r may be the same object as a or b; nextBlinding
    // squares in place this way.
    Nat prod;
    mpnat::mul(prod, a, b);
    mpnat::divmod(nullptr, &r, prod, n);
}

// The next blinding pair (r^e, r^-1 mod n) of the key: the previous one
// squared, or a fresh random r every 32 uses (the inverse is the costly part).
bool nextBlinding(const rsa_key &key, const std::shared_ptr<const RsaPublicSetUp> &setUp, Nat &a, Nat &ai)
{
    const RsaPublicSetUp &pub = *setUp;
    rsa_key::Blinding &b = key.m_blinding;
    CritSecExitor lock(b.lock);
    // One draw serves 32 calls: the fresh pair, then 31 squarings. drawnFor forces a new draw when
    // the key's set-up has changed, since the old pair belongs to the former modulus.
    if (b.uses == 0 || b.uses >= 32 || b.drawnFor != setUp) {
        mp_int r, inverse;
        for (int tries = 0;; ++tries) {
            if (tries == 8 || ZandrelMp::randomBelow(key.N, r) != MP_OKAY)
                return false;
            // Zero has no inverse and 1 would hide nothing, so r must exceed 1. invmod also fails
            // when r shares a factor with the modulus; after eight failed draws the operation
            // gives up.
            if (ZandrelMp::compareDigit(r, 1) > 0 && ZandrelMp::invmod(r, key.N, inverse) == MP_OKAY)
                break;
        }
        b.ai = load(inverse);
        powPublic(b.a, load(r), pub.e, pub.ctx);
        b.uses = 0;
        b.drawnFor = setUp;
    } else {
        // Both halves are squared together, which keeps them matched: (r^e)^2 is (r^2)^e, and
        // (r^-1)^2 is the inverse of r^2.
        mulMod(b.a, b.a, b.a, pub.n);
        mulMod(b.ai, b.ai, b.ai, pub.n);
    }
    ++b.uses;
    // The copies are taken while the lock is held, so another thread cannot advance the pair
    // between the two lines.
    a = b.a;
    ai = b.ai;
    return true;
}

// x^d mod p and mod q, joined by Garner's formula: m2 + q * ((m1 - m2) qInv mod p).
void crtPower(Nat &r, const Nat &x, const RsaPrivateSetUp &s)
{
    // A small case: p = 5, q = 3, qInv = 2, with m1 = 2 and m2 = 1. The difference is 2 + 5 - 1 =
    // 6, h is 12 mod 5 = 2, and r is 2 * 3 + 1 = 7, which is 2 mod 5 and 1 mod 3.
    Nat cp, cq, m1, m2;
    mpnat::divmod(nullptr, &cp, x, s.p);
    mpnat::divmod(nullptr, &cq, x, s.q);
    powSecretPair(m1, cp, s.dP, s.ctxP, m2, cq, s.dQ, s.ctxQ, s.expBits);
    // m1 + p - (m2 mod p) stays positive.
    Nat m2p, diff, h, hq;
    // m2 is below q but can exceed p when q is the larger prime, so it is reduced before the
    // subtraction.
    mpnat::divmod(nullptr, &m2p, m2, s.p);
    add(diff, m1, s.p);
    sub(diff, diff, m2p);
    mulMod(h, diff, s.qInv, s.p);
    // h is at most p - 1 and m2 at most q - 1, so the sum stays below p * q and needs no further
    // reduction.
    mpnat::mul(hq, h, s.q);
    add(r, hq, m2);
}

// m = c^d mod n through the CRT when the key has its numbers, on a blinded input.
bool privateValue(const Nat &c, const rsa_key &key, const std::shared_ptr<const RsaPublicSetUp> &setUp, Nat &m)
{
    const RsaPublicSetUp &pub = *setUp;
    Nat a, ai, blinded, result;
    if (!nextBlinding(key, setUp, a, ai))
        return false;
    // With n = 15, e = d = 3, c = 13 and r = 2, the pair is (8, 8). The blinded input is 104 mod
    // 15 = 14, its cube is 14 again, and 14 * 8 mod 15 gives 7, which is 13^3 mod 15.
    mulMod(blinded, c, a, pub.n);
    if (const auto priv = key.m_setUp.privatePart(key)) {
        crtPower(result, blinded, *priv);
    } else {
        if (key.d.sign)
            return false;
        // The length handed to powSecret is the larger of the two bit lengths, so it does not
        // shrink with a short d and still covers a d longer than the modulus.
        const Nat d = load(key.d);
        powSecret(result, blinded, d, std::max(bitLength(pub.n), bitLength(d)), pub.ctx);
    }
    mulMod(m, result, ai, pub.n);
    // A faulty computation must not leave the library (it would reveal a factor).
    Nat check;
    powPublic(check, m, pub.e, pub.ctx);
    // The comparison is with the unblinded c, so it covers the blinding steps as well as the
    // power. It works because checkedInput has made sure that c is below n.
    return compare(check, c) == 0;
}

// The body run with allocation failure turned into false.
template <class Body> bool noThrow(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        // Only allocation failure is turned into a result; any other exception still reaches the
        // caller.
        return false;
    }
}

bool appendNumber(const Nat &value, uint32_t n, DataBuffer &out)
{
    // The buffer is rounded up to whole 8-byte words, for instance 17 words for 129 bytes, but
    // just n bytes are appended. The padding keeps leading zeros, which the decoders expect at
    // fixed positions.
    Nat bytes((n + 7) / 8);
    unsigned char *p = reinterpret_cast<unsigned char *>(bytes.data());
    toBytesPadded(value, p, n);
    return out.append(p, n);
}

bool appendReversedIf(bool reverse, DataBuffer &block, DataBuffer &out)
{
    // The caller's block is reversed in place, so it must be a buffer of its own and not be used
    // afterwards in the old order.
    if (reverse)
        block.reverseBytes();
    return out.appendDb(block);
}

// The public-key operation on a signature, the recovered block to em.
bool recoverBlock(const unsigned char *sig, uint32_t sigLen, const rsa_key &key, DataBuffer &em, LogBase &log)
{
    if (!sig || sigLen == 0) {
        log.logError("Null or zero-length input");
        return false;
    }
    if (!Rsa2::publicOp(sig, sigLen, key, em, log)) {
        log.logError("exptmod failed.");
        return false;
    }
    return true;
}

int hashIdForLength(uint32_t n)
{
    // The length alone picks the hash, so a digest of another algorithm with the same length is
    // treated as the one listed here.
    switch (n) {
    case 16: return kHashMd5;
    case 20: return kHashSha1;
    case 32: return kHashSha256;
    case 48: return kHashSha384;
    case 64: return kHashSha512;
    default: return kHashInvalid;
    }
}

// Restores up to two missing leading zero bytes; false for any other length.
bool toModulusLength(const DataBuffer &in, bool littleEndian, uint32_t k, DataBuffer &out)
{
    out.setSecure(true);
    if (!out.appendDb(in))
        return false;
    // The reversal must precede the padding: the missing zeros belong at the most significant end,
    // which is the front only in big-endian order.
    if (littleEndian)
        out.reverseBytes();
    // out must be empty on entry, as its size is taken as the input length. With k = 256 the
    // lengths 254, 255 and 256 pass, while 253 and 257 fail.
    if (out.getSize() > k || out.getSize() + 2 < k)
        return false;
    static const unsigned char zeros[2] = {0, 0};
    return out.getSize() == k || out.prepend(zeros, k - out.getSize());
}

} // namespace

bool Rsa2::publicOp(const unsigned char *in, uint32_t n, const rsa_key &key, DataBuffer &out, LogBase &log)
{
    return noThrow([&] {
        const auto pub = key.m_setUp.publicPart(key);
        Nat c, m;
        // checkedInput fails on a null set-up, so the read of pub->e after it is never reached
        // with a null pointer.
        if (!checkedInput(in, n, key, pub.get(), c, log) || isZero(pub->e))
            return false;
        powPublic(m, c, pub->e, pub->ctx);
        return appendNumber(m, n, out);
    });
}

bool Rsa2::privateOp(const unsigned char *in, uint32_t n, const rsa_key &key, DataBuffer &out, LogBase &log)
{
    if (!key.isPrivate()) {
        log.logError("A private key is required.");
        return false;
    }
    return noThrow([&] {
        const auto pub = key.m_setUp.publicPart(key);
        Nat c, m;
        if (!checkedInput(in, n, key, pub.get(), c, log))
            return false;
        // The exponent is needed even for a private operation: the blinding factor is raised to
        // it, and privateValue uses it to check the result.
        if (isZero(pub->e)) {
            log.logError("RSA key has no public exponent.");
            return false;
        }
        if (!privateValue(c, key, pub, m)) {
            log.logError("RSA private-key operation failed.");
            return false;
        }
        return appendNumber(m, n, out);
    });
}

bool Rsa2::unsignSslSig(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                        const rsa_key &key, int padding, int hashId, DataBuffer &out, LogBase &log)
{
    // For PSS the result is only the verdict and out stays untouched. For other paddings the hash
    // arguments are not read: out receives the bytes behind the padding, and comparing them is
    // left to the caller.
    if (padding == kRsaPadPss)
        return verifyRsaPss(sig, sigLen, hash, hashLen, hashId, key, log);
    DataBuffer em;
    if (!recoverBlock(sig, sigLen, key, em, log))
        return false;
    if (!Pkcs1::decodeType1(em.getData(), em.getSize(), out)) {
        log.logError("Failed to PKCS 1.5 decode.");
        log.logDataHex("exptmod_out", em);
        return false;
    }
    return true;
}

bool Rsa2::unsignSslSig(const DataBuffer &sig, const rsa_key &key, DataBuffer &out, LogBase &log)
{
    return unsignSslSig(sig.getData(), sig.getSize(), nullptr, 0, key, kRsaPadPkcs15, 0, out, log);
}

bool Rsa2::verifyRsaPss(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                        int hashId, const rsa_key &key, LogBase &log, int mgfHashId, int saltLen)
{
    DataBuffer em;
    if (!recoverBlock(sig, sigLen, key, em, log))
        return false;
    // For 2049 bits em has 257 bytes and emLen is 256, so skip is 1. For 2048 bits both are 256
    // and skip is 0.
    const uint32_t modBits = key.get_ModulusBitLen();
    const uint32_t emLen = (modBits - 1 + 7) / 8;
    // For 8k+1-bit moduli the encoding is one byte shorter than the modulus: that byte must be zero.
    const uint32_t skip = em.getSize() - emLen;
    for (uint32_t i = 0; i < skip; ++i)
        if (em.getData()[i] != 0)
            return false;
    if (!Pkcs1::verifyPss(hash, hashLen, hashId, em.getData() + skip, emLen, modBits, mgfHashId, saltLen)) {
        log.logError("RSASSA-PSS signature verification failed.");
        return false;
    }
    return true;
}

bool Rsa2::signSslSig(const unsigned char *bytes, uint32_t n, const rsa_key &key, DataBuffer &out, LogBase &log)
{
    DataBuffer em;
    em.setSecure(true);
    // The bytes are signed as given, with no DigestInfo around them, so a caller that needs one
    // must supply it. The limit is the modulus length less 11.
    if (!Pkcs1::encodeType1(bytes, n, key.modulusBytes(), em)) {
        log.logError("Data too long for the RSA key.");
        return false;
    }
    return privateOp(em.getData(), em.getSize(), key, out, log);
}

bool Rsa2::signPss(const unsigned char *hash, uint32_t hashLen, const rsa_key &key, int hashId, DataBuffer &out,
                   LogBase &log)
{
    if (!hash || hashLen == 0) {
        log.logError("Null or zero-length input");
        return false;
    }
    const uint32_t modBits = key.get_ModulusBitLen();
    const uint32_t emLen = (modBits - 1 + 7) / 8;
    const uint32_t hLen = _zdHash::hashLen(hashId);
    // A 1024-bit key with SHA-512 has emLen 128 and gets a 62-byte salt. If the key is too small
    // the subtraction wraps, hLen is chosen and encodePss refuses it below.
    const uint32_t saltLen = emLen - hLen - 2 < hLen ? emLen - hLen - 2 : hLen;
    log.logDataLong("autoSelectedSaltLen", int32_t(saltLen));
    DataBuffer em;
    em.setSecure(true);
    // I2OSP to the modulus length: one leading zero byte for 8k+1-bit moduli.
    if (emLen < key.modulusBytes())
        em.appendChar(0);
    // The encoding is appended behind the optional zero byte, so em has the full modulus length
    // that privateOp demands.
    if (!Pkcs1::encodePss(hash, hashLen, hashId, modBits, saltLen, em, log)) {
        log.logError("Failed to PSS encode.");
        return false;
    }
    return privateOp(em.getData(), em.getSize(), key, out, log);
}

bool Rsa2::padAndSignHash(const unsigned char *hash, uint32_t hashLen, int padding, int hashId, const rsa_key &key,
                          int keyKind, bool littleEndian, DataBuffer &out, LogBase &log)
{
    if (keyKind != 1 || !key.isPrivate()) {
        log.logError("A private key is required.");
        return false;
    }
    // The signature is collected in a buffer of its own, so a little-endian reversal cannot touch
    // what out already holds.
    DataBuffer sig;
    if (padding == kRsaPadPss) {
        if (!signPss(hash, hashLen, key, hashId, sig, log))
            return false;
        return appendReversedIf(littleEndian, sig, out);
    }
    DataBuffer em;
    em.setSecure(true);
    // Every padding value other than kRsaPadPss ends up here and is signed as v1.5.
    if (!Pkcs1::encodeDigestInfoBlock(hash, hashLen, hashId, key.modulusBytes(), em)) {
        log.logError("Unsupported hash or key too small for the DigestInfo.");
        log.logDataLong("hashId", hashId);
        return false;
    }
    if (!privateOp(em.getData(), em.getSize(), key, sig, log))
        return false;
    return appendReversedIf(littleEndian, sig, out);
}

bool Rsa2::verifySslSig(const DataBuffer &sig, const DataBuffer &expected, bool &valid, const rsa_key &key,
                        LogBase &log)
{
    // The return value and valid say different things: false means that no comparison was
    // possible, wrong length included, while true with valid false means that the contents differ.
    valid = false;
    DataBuffer decoded;
    if (!unsignSslSig(sig, key, decoded, log))
        return false;
    if (decoded.getSize() != expected.getSize()) {
        log.logError("Decoded length is incorrect.");
        return false;
    }
    valid = decoded.equals(expected);
    if (!valid)
        log.logError("Decoded result does not match!");
    return true;
}

bool Rsa2::verifyHashSsh(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash, uint32_t hashLen,
                         bool &valid, const rsa_key &key, LogBase &log)
{
    valid = false;
    const int hashId = hashIdForLength(hashLen);
    if (hashId == kHashInvalid) {
        log.logError("Unsupported hash length for RSA verification.");
        return false;
    }
    DataBuffer em, expected;
    if (!recoverBlock(sig, sigLen, key, em, log))
        return false;
    // The whole expected block is rebuilt and compared: no parsing of what the signer sent.
    if (!Pkcs1::encodeDigestInfoBlock(hash, hashLen, hashId, em.getSize(), expected))
        return false;
    // em always has the modulus length, so the rebuilt block has the same size. It contains the
    // NULL parameters, so a signature made without them does not match; the method still returns
    // true, with valid false.
    valid = em.equals(expected);
    if (!valid)
        log.logError("RSA signature does not match the hash.");
    return true;
}

bool Rsa2::verifyHash(const DataBuffer &sig, const DataBuffer &hash, int padding, bool &valid, const rsa_key &key,
                      LogBase &log)
{
    valid = false;
    // The hash algorithm is not passed in; verifyHashSsh derives it from the length of hash.
    if (padding != kRsaPadPkcs15) {
        log.logError("Only PKCS#1 v1.5 padding is verified here.");
        return false;
    }
    return verifyHashSsh(sig.getData(), sig.getSize(), hash.getData(), hash.getSize(), valid, key, log);
}

bool Rsa2::encryptPadded(const unsigned char *data, uint32_t n, int padding, const rsa_key &key, bool littleEndian,
                         DataBuffer &out, LogBase &log)
{
    const uint32_t k = key.modulusBytes();
    DataBuffer em, c;
    em.setSecure(true);
    // Any padding value except kRsaPadOaep means type 2. For a 256-byte modulus the limit is 214
    // bytes with OAEP over SHA-1 and 245 with type 2.
    const bool padded = padding == kRsaPadOaep ? Pkcs1::encodeOaep(data, n, k, kHashSha1, em, log)
                                               : Pkcs1::encodeType2(data, n, k, em, log);
    if (!padded) {
        log.logError("Failed to pad the data for RSA encryption.");
        return false;
    }
    if (!publicOp(em.getData(), em.getSize(), key, c, log))
        return false;
    if (c.getSize() != k) {
        log.logError("Output of RSA encryption not equal to modulus size.");
        return false;
    }
    return appendReversedIf(littleEndian, c, out);
}

namespace {

// The private-key operation on a ciphertext, then one unpadding (type 2, or
// OAEP with hashId): both run in constant time and fail the same way.
bool decryptBlock(const DataBuffer &cipher, bool littleEndian, bool oaep, int hashId, const rsa_key &key,
                  DataBuffer &out, LogBase &log)
{
    const uint32_t k = key.modulusBytes();
    DataBuffer c, em;
    em.setSecure(true);
    if (!toModulusLength(cipher, littleEndian, k, c)) {
        log.logError("RSA ciphertext is not the length of the modulus.");
        return false;
    }
    if (!Rsa2::privateOp(c.getData(), c.getSize(), key, em, log))
        return false;
    // privateOp accepts only k bytes and returns as many, so em can be read up to k by either
    // decoder.
    const bool ok = oaep ? Pkcs1::decodeOaep(em.getData(), k, hashId, out) : Pkcs1::decodeType2(em.getData(), k, out);
    // One message covers every unpadding failure, so the log does not tell which check failed.
    if (!ok)
        log.logError("RSA decryption failed.");
    return ok;
}

} // namespace

bool Rsa2::decryptPadded(const DataBuffer &cipher, const DataBuffer *label, int padding, const rsa_key &key,
                         bool littleEndian, DataBuffer &out, LogBase &log)
{
    // A null or empty label passes. The test applies to every padding value, so a label given with
    // type 2 padding is refused too.
    if (label && !label->isEmpty()) {
        log.logError("A non-empty OAEP label is not supported.");
        return false;
    }
    // SHA-1 is fixed here to match encryptPadded; decryptOaep takes the hash from its caller.
    return decryptBlock(cipher, littleEndian, padding == kRsaPadOaep, kHashSha1, key, out, log);
}

bool Rsa2::encryptOaep(const unsigned char *data, uint32_t n, int hashId, const rsa_key &key, DataBuffer &out,
                       LogBase &log)
{
    DataBuffer em;
    em.setSecure(true);
    if (!Pkcs1::encodeOaep(data, n, key.modulusBytes(), hashId, em, log)) {
        log.logError("Failed to OAEP pad the data.");
        return false;
    }
    return publicOp(em.getData(), em.getSize(), key, out, log);
}

bool Rsa2::decryptOaep(const DataBuffer &cipher, int hashId, const rsa_key &key, DataBuffer &out, LogBase &log)
{
    // The ciphertext is taken as big-endian. hashId must be the one used for encryption, or the
    // label hash will not match and decoding fails.
    return decryptBlock(cipher, false, true, hashId, key, out, log);
}
