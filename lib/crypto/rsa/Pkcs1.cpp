/*
 * Builds and takes apart the byte blocks that go into and come out of the RSA power operation:
 * v1.5 types 1 and 2, OAEP and PSS. The methods keep no state between calls: encoders append a
 * block to out for the caller to run through RSA, and decoders take what RSA gave back. The v1.5
 * encoders share writeBlock, while OAEP and PSS share mgf1Xor, which masks and unmasks with the
 * same call because it XORs. Lengths are unsigned, so the block encoders and decoders test them
 * before subtracting.
 */
#include "crypto/rsa/Pkcs1.h"

#include <cstring>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"

using zandrel::crypto::secureZero;

namespace {

// DER of SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING (hLen) } up to the digest.
const unsigned char kMd5Prefix[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                    0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
const unsigned char kSha1Prefix[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                     0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
const unsigned char kSha256Prefix[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
const unsigned char kSha384Prefix[] = {0x30, 0x41, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30};
const unsigned char kSha512Prefix[] = {0x30, 0x51, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                       0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};

// Branch-free helpers: all ones or zero.
inline uint32_t maskIfZero(uint32_t x) { return uint32_t((uint64_t(x) - 1) >> 32); }
// Equal values XOR to zero, and 0 - 1 wraps in 64 bits so that its upper half is all ones. For 3
// and 2 the XOR is 1, 1 - 1 is 0 and the mask is 0.
inline uint32_t maskIfEqual(uint32_t a, uint32_t b) { return maskIfZero(a ^ b); }
// The mask must be all ones or zero; any other value would mix bits of a and b.
inline uint32_t select(uint32_t mask, uint32_t a, uint32_t b) { return (a & mask) | (b & ~mask); }

// Guards the OAEP and PSS methods: the digest buffers of 64 bytes and the loop in mgf1Xor rely on
// one of these five hashes.
bool hashKnown(int hashId)
{
    switch (hashId) {
    case kHashSha1:
    case kHashSha256:
    case kHashSha384:
    case kHashSha512:
    case kHashMd5:
        return true;
    default:
        return false;
    }
}

} // namespace

uint32_t Pkcs1::pssSaltLength(int hashId, uint32_t modulusBits)
{
    const uint32_t hLen = _zdHash::hashLen(hashId);
    // With 1024 bits and SHA-512 the room is 128 - 64 - 2 = 62, so 62 is returned. For a key too
    // small the subtraction wraps to a huge number and hLen is returned, a length that encodePss
    // then refuses.
    const uint32_t room = (modulusBits + 7) / 8 - hLen - 2;
    return room < hLen ? room : hLen;
}

namespace {

// 00 type PS 00 data in k bytes, PS the given k - 3 - n bytes.
bool writeBlock(unsigned char type, const unsigned char *ps, const unsigned char *data, uint32_t n, uint32_t k,
                DataBuffer &out)
{
    // The caller must have checked n <= k - 11, or the lengths below wrap. With k = 256 and n = 51
    // the padding fills 2 to 203, the zero sits at 204 and the data starts at 205.
    unsigned char *p = out.getAppendPtr(k);
    if (!p)
        return false;
    p[0] = 0x00;
    p[1] = type;
    if (ps)
        std::memcpy(p + 2, ps, k - 3 - n);
    else
        std::memset(p + 2, 0xFF, k - 3 - n);
    p[k - n - 1] = 0x00;
    if (n)
        std::memcpy(p + k - n, data, n);
    // The size grows only after all k bytes are written, so out never counts a half-built block.
    out.addToSize(k);
    return true;
}

} // namespace

bool Pkcs1::encodeType1(const unsigned char *data, uint32_t n, uint32_t k, DataBuffer &out)
{
    // The test of k comes first because k - 11 would wrap for a smaller k and let any n through.
    return k >= 11 && n <= k - 11 && writeBlock(0x01, nullptr, data, n, k, out);
}

bool Pkcs1::decodeType1(const unsigned char *block, uint32_t k, DataBuffer &out)
{
    if (k < 11 || block[0] != 0x00 || block[1] != 0x01)
        return false;
    uint32_t i = 2;
    while (i < k && block[i] == 0xFF)
        ++i;
    // A zero at index 9 leaves seven padding bytes and fails; index 10 is the first accepted. This
    // branches on the content, unlike decodeType2, as type 1 blocks come from signatures.
    if (i >= k || block[i] != 0x00 || i - 2 < 8)
        return false;
    ++i;
    return out.append(block + i, k - i);
}

bool Pkcs1::encodeType2(const unsigned char *data, uint32_t n, uint32_t k, DataBuffer &out, LogBase &log)
{
    if (k < 11 || n > k - 11)
        return false;
    DataBuffer ps;
    ps.setSecure(true);
    // n <= k - 11 leaves at least eight bytes to draw. They must be non-zero because the decoder
    // takes the first zero as the end of the padding.
    return ZandrelRand::genNonZeroRandomBytes(k - 3 - n, ps, log) && writeBlock(0x02, ps.getData(), data, n, k, out);
}

bool Pkcs1::decodeType2(const unsigned char *block, uint32_t k, DataBuffer &out)
{
    if (k < 11)
        return false;
    uint32_t good = maskIfZero(block[0]) & maskIfEqual(block[1], 2);
    // The index of the first zero byte after the padding, found without a branch on the content.
    uint32_t zeroIndex = 0, lookingForZero = ~0u;
    // The loop visits every byte even after the zero is found. lookingForZero is all ones until
    // then, so select stores the first zero's index and later zeros in the message change nothing.
    for (uint32_t i = 2; i < k; ++i) {
        const uint32_t isZero = maskIfZero(block[i]);
        zeroIndex = select(lookingForZero & isZero, i, zeroIndex);
        lookingForZero &= ~isZero;
    }
    // A block without a zero byte leaves lookingForZero all ones, which clears good.
    good &= ~lookingForZero;
    // At least eight padding bytes: the zero must sit at index 10 or later.
    good &= ~uint32_t(int32_t(zeroIndex - 10) >> 31);
    // Only a valid block reveals its message length; every failure takes the same road.
    return good != 0 && out.append(block + zeroIndex + 1, k - zeroIndex - 1);
}

const unsigned char *Pkcs1::digestInfoPrefix(int hashId, uint32_t &len)
{
    // The pointer refers to a static array, so the caller must not free it. len differs by hash,
    // for instance 18 for MD5 and 15 for SHA-1.
    switch (hashId) {
    case kHashMd5: len = sizeof kMd5Prefix; return kMd5Prefix;
    case kHashSha1: len = sizeof kSha1Prefix; return kSha1Prefix;
    case kHashSha256: len = sizeof kSha256Prefix; return kSha256Prefix;
    case kHashSha384: len = sizeof kSha384Prefix; return kSha384Prefix;
    case kHashSha512: len = sizeof kSha512Prefix; return kSha512Prefix;
    default: len = 0; return nullptr;
    }
}

bool Pkcs1::encodeDigestInfo(const unsigned char *hash, uint32_t hashLen, int hashId, bool withNull, DataBuffer &out)
{
    uint32_t prefixLen = 0;
    const unsigned char *prefix = digestInfoPrefix(hashId, prefixLen);
    // The hash length is compared with the one hashId implies, since the prefix already states
    // that length and a mismatch would give a malformed structure.
    if (!prefix || hashLen != _zdHash::hashLen(hashId))
        return false;
    if (withNull)
        return out.append(prefix, prefixLen) && out.append(hash, hashLen);
    // Every prefix is SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING header } in short
    // lengths: without the NULL (05 00) both sequences are two bytes shorter.
    unsigned char bare[32];
    // The last four prefix bytes are the NULL and the two-byte octet string header. For SHA-256,
    // with 19 bytes, nullAt is 15: bytes 0 to 14 are copied, 15 and 16 skipped, 17 and 18 moved
    // down, which leaves 17.
    const uint32_t nullAt = prefixLen - 4;
    std::memcpy(bare, prefix, nullAt);
    std::memcpy(bare + nullAt, prefix + nullAt + 2, 2);
    bare[1] = uint8_t(bare[1] - 2);
    bare[3] = uint8_t(bare[3] - 2);
    return out.append(bare, prefixLen - 2) && out.append(hash, hashLen);
}

bool Pkcs1::encodeDigestInfoBlock(const unsigned char *hash, uint32_t hashLen, int hashId, uint32_t k,
                                  DataBuffer &out)
{
    DataBuffer info;
    // The DigestInfo goes through a temporary because encodeType1 needs its full length to size
    // the padding. For SHA-256 it is 19 + 32 = 51 bytes, so k must be at least 62.
    return encodeDigestInfo(hash, hashLen, hashId, true, info) && encodeType1(info.getData(), info.getSize(), k, out);
}

void Pkcs1::mgf1Xor(const unsigned char *seed, uint32_t seedLen, int hashId, unsigned char *dst, uint32_t n)
{
    // hLen must not be zero, or done would never advance; the callers here check the hash first.
    // seed is read again in every round, so dst must not overlap it.
    const uint32_t hLen = _zdHash::hashLen(hashId);
    unsigned char digest[64], counter[4];
    for (uint32_t done = 0, c = 0; done < n; ++c) {
        counter[0] = uint8_t(c >> 24);
        counter[1] = uint8_t(c >> 16);
        counter[2] = uint8_t(c >> 8);
        counter[3] = uint8_t(c);
        const unsigned char *pieces[2] = {seed, counter};
        const uint32_t lengths[2] = {seedLen, 4};
        _zdHash::hashPieces(pieces, lengths, 2, hashId, digest);
        // The last digest is cut to what is still missing: 70 bytes with a 32-byte hash take three
        // rounds, the third using 6 bytes.
        for (uint32_t i = 0; i < hLen && done < n; ++i, ++done)
            dst[done] ^= digest[i];
    }
    secureZero(digest, sizeof digest);
}

bool Pkcs1::encodeOaep(const unsigned char *data, uint32_t n, uint32_t k, int hashId, DataBuffer &out, LogBase &log)
{
    if (!hashKnown(hashId))
        return false;
    const uint32_t hLen = _zdHash::hashLen(hashId);
    // With k = 256 and SHA-1 the longest message is 256 - 40 - 2 = 214 bytes. The first test keeps
    // the subtraction in the second from wrapping.
    if (k < 2 * hLen + 2 || n > k - 2 * hLen - 2)
        return false;
    std::vector<unsigned char> em(k, 0);
    // em is one zero byte, the seed of hLen bytes, then db for the rest. The vector starts as
    // zeros, which supplies both the leading byte and the padding inside db.
    unsigned char *seed = &em[1], *db = &em[1 + hLen];
    const uint32_t dbLen = k - hLen - 1;
    _zdHash::doHashRaw("", 0, hashId, db); // lHash of the empty label
    // With dbLen = 235 and n = 16 the 01 sits at db[218] and the message fills 219 to 234.
    db[dbLen - n - 1] = 0x01;
    if (n)
        std::memcpy(db + dbLen - n, data, n);
    DataBuffer rnd;
    rnd.setSecure(true);
    if (!ZandrelRand::genRandomBytesLogged(hLen, rnd, log))
        return false;
    std::memcpy(seed, rnd.getData(), hLen);
    // The order matters: db is masked from the plain seed, then the seed from the masked db.
    // decodeOaep undoes the two steps in reverse.
    mgf1Xor(seed, hLen, hashId, db, dbLen);
    mgf1Xor(db, dbLen, hashId, seed, hLen);
    const bool ok = out.append(em.data(), k);
    secureZero(em.data(), k);
    return ok;
}

bool Pkcs1::decodeOaep(const unsigned char *block, uint32_t k, int hashId, DataBuffer &out)
{
    if (!hashKnown(hashId))
        return false;
    const uint32_t hLen = _zdHash::hashLen(hashId);
    if (k < 2 * hLen + 2)
        return false;
    std::vector<unsigned char> em(block, block + k);
    unsigned char *seed = &em[1], *db = &em[1 + hLen];
    const uint32_t dbLen = k - hLen - 1;
    mgf1Xor(db, dbLen, hashId, seed, hLen);
    mgf1Xor(seed, hLen, hashId, db, dbLen);
    unsigned char lHash[64];
    _zdHash::doHashRaw("", 0, hashId, lHash);
    uint32_t good = maskIfZero(em[0]);
    uint32_t diff = 0;
    // Differences are gathered over the whole hash instead of stopping at the first, so the
    // position of a mismatch does not change the work done.
    for (uint32_t i = 0; i < hLen; ++i)
        diff |= uint32_t(db[i] ^ lHash[i]);
    good &= maskIfZero(diff);
    // After lHash: zero bytes, then 01, then the message; found without a branch.
    uint32_t oneIndex = 0, looking = ~0u, badByte = 0;
    for (uint32_t i = hLen; i < dbLen; ++i) {
        const uint32_t isOne = maskIfEqual(db[i], 1), isZero = maskIfZero(db[i]);
        oneIndex = select(looking & isOne, i, oneIndex);
        // Until the first 01 is met, any byte other than zero marks the block as bad. Once looking
        // is cleared, message bytes no longer count.
        badByte |= looking & ~isOne & ~isZero;
        looking &= ~isOne;
    }
    good &= ~looking & ~badByte;
    const bool ok = good != 0 && out.append(db + oneIndex + 1, dbLen - oneIndex - 1);
    // The copy holds the unmasked message, so it is wiped on both outcomes, after the append has
    // read it.
    secureZero(em.data(), k);
    return ok;
}

bool Pkcs1::encodePss(const unsigned char *hash, uint32_t hashLen, int hashId, uint32_t modBits, uint32_t saltLen,
                      DataBuffer &out, LogBase &log)
{
    if (!hashKnown(hashId) || hashLen != _zdHash::hashLen(hashId) || modBits < 2)
        return false;
    // The encoding is one bit shorter than the modulus so that its number stays below it. 2048
    // bits give emBits 2047 and emLen 256; 2049 bits also give emLen 256.
    const uint32_t emBits = modBits - 1, emLen = (emBits + 7) / 8, hLen = hashLen;
    if (emLen < hLen + saltLen + 2)
        return false;
    DataBuffer salt;
    if (saltLen && !ZandrelRand::genRandomBytesLogged(saltLen, salt, log))
        return false;
    // H = Hash(00 x 8 || mHash || salt)
    static const unsigned char zeros[8] = {};
    unsigned char h[64];
    const unsigned char *pieces[3] = {zeros, hash, salt.getData()};
    const uint32_t lengths[3] = {8, hLen, saltLen};
    _zdHash::hashPieces(pieces, lengths, saltLen ? 3 : 2, hashId, h);
    std::vector<unsigned char> em(emLen, 0);
    const uint32_t dbLen = emLen - hLen - 1;
    // With emLen 256, a 32-byte hash and a 32-byte salt, dbLen is 223, the 01 sits at 190 and the
    // salt fills 191 to 222.
    em[dbLen - saltLen - 1] = 0x01;
    if (saltLen)
        std::memcpy(&em[dbLen - saltLen], salt.getData(), saltLen);
    mgf1Xor(h, hLen, hashId, em.data(), dbLen);
    // This must follow the masking, which can set the top bits. With emBits 2047 the shift is 1
    // and the mask 0x7F; with 2048 it is 0xFF and nothing is cleared.
    em[0] &= uint8_t(0xFF >> (8 * emLen - emBits));
    std::memcpy(&em[dbLen], h, hLen);
    em[emLen - 1] = 0xBC;
    return out.append(em.data(), emLen);
}

bool Pkcs1::verifyPss(const unsigned char *hash, uint32_t hashLen, int hashId, const unsigned char *em, uint32_t emLen,
                      uint32_t modBits, int mgfHashId, int saltLen)
{
    if (mgfHashId == 0)
        mgfHashId = hashId;
    if (!hashKnown(hashId) || !hashKnown(mgfHashId) || hashLen != _zdHash::hashLen(hashId) || modBits < 2)
        return false;
    const uint32_t emBits = modBits - 1, hLen = hashLen;
    if (emLen != (emBits + 7) / 8 || emLen < hLen + 2 || em[emLen - 1] != 0xBC)
        return false;
    // For emBits 2047 the mask is 0x80, the one bit that encodePss clears. The bits are tested
    // here because they are cleared in db after unmasking and would go unnoticed.
    const uint8_t topMask = uint8_t(0xFF << (8 - (8 * emLen - emBits)));
    if (8 * emLen != emBits && (em[0] & topMask))
        return false;
    const uint32_t dbLen = emLen - hLen - 1;
    std::vector<unsigned char> db(em, em + dbLen);
    const unsigned char *h = em + dbLen;
    mgf1Xor(h, hLen, mgfHashId, db.data(), dbLen);
    db[0] &= uint8_t(0xFF >> (8 * emLen - emBits));
    uint32_t i = 0;
    while (i < dbLen && db[i] == 0)
        ++i;
    if (i >= dbLen || db[i] != 0x01)
        return false;
    // The salt is what follows the 01: with dbLen 223 and the 01 at 190 it is 32 bytes. It may be
    // empty, in which case only two pieces are hashed below.
    const uint32_t found = dbLen - i - 1;
    if (saltLen >= 0 && found != uint32_t(saltLen))
        return false;
    static const unsigned char zeros[8] = {};
    unsigned char check[64];
    const unsigned char *pieces[3] = {zeros, hash, db.data() + i + 1};
    const uint32_t lengths[3] = {8, hLen, found};
    _zdHash::hashPieces(pieces, lengths, found ? 3 : 2, hashId, check);
    return std::memcmp(check, h, hLen) == 0;
}
