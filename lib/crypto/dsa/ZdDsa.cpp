/*
 * Creates and checks DSA signatures. The arithmetic sits in signRs and verifyRs, which work on the
 * bare numbers r and s; the other methods translate that pair to and from its DER or SSH form. In
 * verifyRs and verifyAsnSignature the return value says whether the check could be carried out,
 * and the bool reference whether the signature matched, so callers must read both. By contrast,
 * dssVerifySig returns the match itself.
 */
#include "crypto/dsa/ZdDsa.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/SignatureDer.h"
#include "crypto/dsa/SignatureNonce.h"
#include "crypto/hash/HashRegistry.h"

namespace {

constexpr uint32_t kMaxQBytes = 64;
constexpr uint32_t kSshHalf = 20;

// bits2int of the hash as an mp_int (FIPS 186-4 4.6: the leftmost bits up to the size of Q).
bool hashToInt(const unsigned char *hash, uint32_t hashLen, const mp_int &q, mp_int &z)
{
    // For a Q of 160 bits, a 32-byte hash is cut to its first 20 bytes, while a 20-byte hash is
    // used whole. The size test below also keeps qLen within buf.
    const uint32_t qBits = uint32_t(ZandrelMp::countBits(q));
    const uint32_t qLen = (qBits + 7) / 8;
    if (qLen == 0 || qLen > kMaxQBytes)
        return false;
    unsigned char buf[kMaxQBytes];
    SignatureNonce::bitsToInt(hash, hashLen, qLen, qBits, buf);
    return ZandrelMp::readUnsignedBin(z, buf, qLen);
}

bool inOpenRange(const mp_int &v, const mp_int &q)
{
    // Zero has no inverse mod q, and a value of q or more would be a second spelling of a smaller
    // one.
    return !ZandrelMp::isZero(v) && v.sign == 0 && ZandrelMp::compare(v, q) < 0;
}

// Reads a 32-bit length and that many bytes of an SSH string.
bool readSshString(const unsigned char *&p, const unsigned char *end, const unsigned char *&s, uint32_t &n)
{
    if (end - p < 4)
        return false;
    n = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    p += 4;
    // The length is compared with the bytes left and not added to p first, so an n of 0xFFFFFFFF
    // cannot carry the pointer past end.
    if (uint32_t(end - p) < n)
        return false;
    s = p;
    p += n;
    return true;
}

} // namespace

bool _zdDsa::verifyRs(const DataBuffer &r, const DataBuffer &s, const unsigned char *hash, uint32_t hashLen,
                      const dsa_key &key, bool &verified, LogBase &log)
{
    // Set before the first exit, so that each early return reports an unverified signature.
    verified = false;
    mp_int R, S, z, w, u1, u2, v;
    if (!ZandrelMp::readUnsignedBin(R, r.getData(), r.getSize()) ||
        !ZandrelMp::readUnsignedBin(S, s.getData(), s.getSize()) || !hashToInt(hash, hashLen, key.Q, z)) {
        log.logError("Invalid DSA key or signature.");
        return false;
    }
    // Numbers out of range make a wrong signature, not a failed computation: the result is true
    // with verified left false, and nothing is logged.
    if (!inOpenRange(R, key.Q) || !inOpenRange(S, key.Q))
        return true;
    // Since s = k^-1 (z + x r), the sum u1 + x u2 equals k mod q, and v comes out as r. With p =
    // 23, q = 11, g = 4, x = 3, k = 5 and z = 6, signing gives r = 1 and s = 4; here w = 3, u1 =
    // 7, u2 = 3, and 7 + 3 * 3 = 16 is 5 mod 11.
    if (ZandrelMp::invmod(S, key.Q, w) != MP_OKAY || ZandrelMp::mulmod(z, w, key.Q, u1) != MP_OKAY ||
        ZandrelMp::mulmod(R, w, key.Q, u2) != MP_OKAY ||
        ZandrelMp::exptmodProduct(key.G, u1, key.Y, u2, key.P, v) != MP_OKAY || ZandrelMp::mod(v, key.Q, v) != MP_OKAY) {
        log.logError("DSA verification failed to compute.");
        return false;
    }
    verified = ZandrelMp::compare(v, R) == 0;
    return true;
}

bool _zdDsa::signRs(const unsigned char *hash, uint32_t hashLen, const dsa_key &key, DataBuffer &r, DataBuffer &s,
                    LogBase &log)
{
    const uint32_t qBits = uint32_t(ZandrelMp::countBits(key.Q));
    const uint32_t qLen = (qBits + 7) / 8;
    if (!key.isPrivate() || !ZandrelMp::isOdd(key.P) || qLen == 0 || qLen > kMaxQBytes || !hash) {
        log.logError("No DSA private key.");
        return false;
    }
    DataBuffer qb, xb;
    xb.setSecure(true);
    mp_int z, k, kinv, R, S, qm2;
    // Both buffers are padded because generate reads exactly qLen bytes from each; a shorter X
    // gets zeros in front. Q - 2 is the exponent that inverts k, which holds for a prime Q: for q
    // = 11 and k = 5, 5^9 mod 11 is 9, and 5 * 9 = 45 is 1 mod 11.
    if (!ZandrelMp::toUnsignedBinPadded(key.Q, qLen, qb) || !ZandrelMp::toUnsignedBinPadded(key.X, qLen, xb) ||
        !hashToInt(hash, hashLen, key.Q, z) || ZandrelMp::subDigit(key.Q, 2, qm2) != MP_OKAY) {
        log.logError("Invalid DSA key.");
        return false;
    }
    unsigned char kb[kMaxQBytes];
    // Another try can succeed where one failed, as generate mixes fresh random bytes into each
    // nonce.
    for (int tries = 0; tries < 100; ++tries) {
        if (!SignatureNonce::generate(qb.getData(), qLen, qBits, xb.getData(), hash, hashLen, kb, log))
            return false;
        const bool ok = ZandrelMp::readUnsignedBin(k, kb, qLen);
        // Erased before ok is tested, so the error return below leaves no nonce in kb either.
        zandrel::crypto::secureZero(kb, sizeof(kb));
        // r = (g^k mod p) mod q; s = k^-1 (z + x r) mod q, k^-1 = k^(q-2) in constant time.
        if (!ok || ZandrelMp::exptmodSecret(key.G, k, key.P, R) != MP_OKAY || ZandrelMp::mod(R, key.Q, R) != MP_OKAY ||
            ZandrelMp::exptmodSecret(k, qm2, key.Q, kinv) != MP_OKAY ||
            ZandrelMp::mulmod(key.X, R, key.Q, S) != MP_OKAY || ZandrelMp::add(S, z, S) != MP_OKAY ||
            ZandrelMp::mulmod(S, kinv, key.Q, S) != MP_OKAY) {
            log.logError("DSA signing failed to compute.");
            return false;
        }
        // verifyRs refuses a zero r or s, so such a pair is dropped and a new nonce drawn.
        if (ZandrelMp::isZero(R) || ZandrelMp::isZero(S))
            continue;
        // The conversion appends, so whatever the caller's buffers held has to go first.
        r.clearData();
        s.clearData();
        return ZandrelMp::toUnsignedBin(R, r) && ZandrelMp::toUnsignedBin(S, s);
    }
    log.logError("Failed to create a DSA signature.");
    return false;
}

bool _zdDsa::verifyAsnSignature(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash,
                                uint32_t hashLen, const dsa_key &key, bool &verified, LogBase &log)
{
    verified = false;
    if (!sig || !sigLen || !hash || !hashLen) {
        log.logError("null input to DSA verify");
        return false;
    }
    DataBuffer r, s;
    if (!SignatureDer::decode(sig, sigLen, r, s)) {
        log.logError("Failed to unpack ASN.1 DSA/ECC signature.");
        return false;
    }
    return verifyRs(r, s, hash, hashLen, key, verified, log);
}

bool _zdDsa::signHashAsn(const unsigned char *hash, uint32_t hashLen, const dsa_key &key, DataBuffer &out,
                         LogBase &log)
{
    DataBuffer r, s;
    return signRs(hash, hashLen, key, r, s, log) && SignatureDer::encode(r.getData(), r.getSize(), s.getData(),
                                                                         s.getSize(), out);
}

bool _zdDsa::sshDssSign(const unsigned char *hash, uint32_t hashLen, const dsa_key &key, DataBuffer &out,
                        LogBase &log)
{
    DataBuffer r, s;
    if (!signRs(hash, hashLen, key, r, s, log))
        return false;
    // Both halves get the same width so that a reader can split the blob in the middle. An r of 19
    // bytes gets one zero in front; with r of 32 bytes and s of 31, both take 32.
    const uint32_t half = r.getSize() > kSshHalf || s.getSize() > kSshHalf
                              ? (r.getSize() > s.getSize() ? r.getSize() : s.getSize())
                              : kSshHalf;
    return out.appendCharN(0, half - r.getSize()) && out.appendDb(r) && out.appendCharN(0, half - s.getSize()) &&
           out.appendDb(s);
}

bool _zdDsa::dssVerifySig(const dsa_key &key, const unsigned char *sig, uint32_t sigLen, int flags,
                          const unsigned char *data, uint32_t dataLen, bool &valid, LogBase &log)
{
    valid = false;
    // Null data is accepted with a zero length, which allows an empty message.
    if (!sig || flags != 0 || (!data && dataLen)) {
        log.logError("null input to DSA verify");
        return false;
    }
    const unsigned char *rs = sig;
    uint32_t rsLen = sigLen;
    // Exactly 40 bytes are taken as bare r and s. Any other length must be the wrapped form, a
    // name string and then a string with the pair: 4 + 7 + 4 + 40 = 55 bytes for 20-byte halves.
    if (sigLen != 2 * kSshHalf) {
        const unsigned char *p = sig, *end = sig + sigLen, *name = nullptr;
        uint32_t nameLen = 0;
        if (!readSshString(p, end, name, nameLen) || nameLen != 7 || std::memcmp(name, "ssh-dss", 7) != 0) {
            log.logError("Expected ssh-dss");
            return false;
        }
        if (!readSshString(p, end, rs, rsLen)) {
            log.logError("Failed to get r/s");
            return false;
        }
    }
    if (rsLen == 0 || rsLen % 2 != 0) {
        log.logError("Failed to parse r/s");
        return false;
    }
    // The input here is the message itself, not its hash as in the other methods, so it is hashed
    // first.
    unsigned char hash[20];
    _zdHash::doHashRaw(data, dataLen, kHashSha1, hash);
    DataBuffer r, s;
    r.append(rs, rsLen / 2);
    s.append(rs + rsLen / 2, rsLen / 2);
    // A true return with valid still false is a mismatch; it is logged and reported just like a
    // check that could not run.
    if (!verifyRs(r, s, hash, sizeof(hash), key, valid, log) || !valid) {
        log.logError("Failed to verify DSS signature hash.");
        valid = false;
    }
    return valid;
}
