#include "crypto/dsa/SignatureNonce.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "crypto/rng/ZandrelRand.h"

namespace {

constexpr uint32_t kMaxOrder = 66;
constexpr uint32_t kMaxDigest = 64;
constexpr uint32_t kExtraBytes = 32;

// The HMAC hash follows the size of the message hash, as RFC 6979 pairs them.
int hmacHashFor(uint32_t hashLen)
{
    switch (hashLen) {
    case 20: return kHashSha1;
    case 48: return kHashSha384;
    case 64: return kHashSha512;
    default: return kHashSha256;
    }
}

// True when a (len bytes) is in [1, q-1]; a big-endian compare.
bool inRange(const unsigned char *a, const unsigned char *q, uint32_t len)
{
    unsigned char any = 0;
    for (uint32_t i = 0; i < len; ++i)
        any |= a[i];
    return any != 0 && std::memcmp(a, q, len) < 0;
}

// out = in - q when in >= q (in below 2q), big-endian, len bytes.
void reduceOnce(unsigned char *v, const unsigned char *q, uint32_t len)
{
    if (std::memcmp(v, q, len) < 0)
        return;
    int borrow = 0;
    for (uint32_t i = len; i-- > 0;) {
        int d = int(v[i]) - int(q[i]) - borrow;
        borrow = d < 0;
        v[i] = (unsigned char)(d + (borrow << 8));
    }
}

// V = HMAC_K(V).
void hmacInPlace(unsigned char *V, const unsigned char *K, uint32_t hLen, int id)
{
    unsigned char next[kMaxDigest];
    Hmac::doHMACRaw(V, hLen, K, int(hLen), id, next);
    std::memcpy(V, next, hLen);
}

} // namespace

void SignatureNonce::bitsToInt(const unsigned char *hash, uint32_t hashLen, uint32_t qLen, uint32_t qBits,
                               unsigned char *out)
{
    std::memset(out, 0, qLen);
    if (hashLen * 8 <= qBits) {
        std::memcpy(out + (qLen - hashLen), hash, hashLen);
        return;
    }
    // Keep the first ceil(qBits/8) bytes, then drop the surplus low bits.
    const uint32_t keep = (qBits + 7) / 8;
    const uint32_t shift = keep * 8 - qBits;
    unsigned carry = 0;
    unsigned char *dst = out + (qLen - keep);
    for (uint32_t i = 0; i < keep; ++i) {
        const unsigned b = hash[i];
        dst[i] = (unsigned char)((b >> shift) | carry);
        carry = shift ? (b << (8 - shift)) & 0xff : 0;
    }
}

bool SignatureNonce::generate(const unsigned char *q, uint32_t qLen, uint32_t qBits, const unsigned char *x,
                              const unsigned char *hash, uint32_t hashLen, unsigned char *k, LogBase &log)
{
    if (qLen > kMaxOrder || qLen == 0)
        return false;
    const int id = hmacHashFor(hashLen);
    const uint32_t hLen = _zdHash::hashLen(id);
    unsigned char h1[kMaxOrder], extra[kExtraBytes];
    bitsToInt(hash, hashLen, qLen, qBits, h1);
    reduceOnce(h1, q, qLen);
    if (!ZandrelRand::genRandomRaw(kExtraBytes, extra)) {
        log.logError("Failed to generate random bytes for the signature nonce.");
        return false;
    }
    unsigned char V[kMaxDigest], K[kMaxDigest];
    std::memset(V, 0x01, hLen);
    std::memset(K, 0x00, hLen);
    // Steps d to g: K = HMAC_K(V || b || x || h1 || extra), V = HMAC_K(V), for b = 0, 1.
    for (unsigned char b = 0; b < 2; ++b) {
        const unsigned char *pieces[] = {V, &b, x, h1, extra};
        const uint32_t lengths[] = {hLen, 1, qLen, qLen, kExtraBytes};
        unsigned char next[kMaxDigest];
        Hmac::hmacPieces(pieces, lengths, 5, K, int(hLen), id, next);
        std::memcpy(K, next, hLen);
        hmacInPlace(V, K, hLen, id);
    }
    for (;;) {
        // Step h: T of qLen bytes, cut to qBits by the bits2int shift.
        unsigned char T[kMaxOrder + kMaxDigest];
        uint32_t tLen = 0;
        while (tLen < qLen) {
            hmacInPlace(V, K, hLen, id);
            std::memcpy(T + tLen, V, hLen);
            tLen += hLen;
        }
        bitsToInt(T, qLen, qLen, qBits, k);
        if (inRange(k, q, qLen))
            break;
        const unsigned char zero = 0;
        const unsigned char *pieces[] = {V, &zero};
        const uint32_t lengths[] = {hLen, 1};
        unsigned char next[kMaxDigest];
        Hmac::hmacPieces(pieces, lengths, 2, K, int(hLen), id, next);
        std::memcpy(K, next, hLen);
        hmacInPlace(V, K, hLen, id);
    }
    std::memset(K, 0, sizeof(K));
    std::memset(V, 0, sizeof(V));
    return true;
}
