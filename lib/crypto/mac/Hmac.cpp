/*
 * Computes keyed MACs by hashing twice: an inner pad block followed by the message, then an outer
 * pad block followed by that first digest. The raw, appending and buffer-set calls all end in
 * hmacPieces, which takes the message as a list of pieces, so they need not be joined first. The
 * appending forms reserve room in the output buffer and have the raw form write straight into it.
 * No state is kept between calls.
 */
#include "crypto/mac/Hmac.h"

#include <cstring>

#include "core/buffers/ZdBufferSet.h"
#include "core/buffers/DataBuffer.h"
#include "core/platform/ByteOrder.h"
#include "crypto/hash/HashRegistry.h"

using zandrel::crypto::secureZero;

namespace {

// Reserves the MAC's length at the end of out and lets raw fill it.
template <class Raw> bool appendMac(int id, DataBuffer &out, Raw raw)
{
    uint32_t L = _zdHash::hashLen(id);
    unsigned char *p = out.getAppendPtr(L);
    if (!p)
        return false;
    bool ok = raw(p);
    out.addToSize(L);
    return ok;
}

} // namespace

uint32_t Hmac::blockSize(int id)
{
    if (id == kHashSha384 || id == kHashSha512)
        return 128;
    // RFC 2104's B is the hash's own block length: MD2 works in 16-byte blocks.
    if (id == kHashMd2)
        return 16;
    return 64;
}

bool Hmac::hmacPieces(const unsigned char *const *pieces, const uint32_t *lengths, uint32_t count, const void *key,
                      int keyLen, int id, unsigned char *out)
{
    if (!out)
        return false;
    const uint32_t B = blockSize(id), L = _zdHash::hashLen(id);
    unsigned char hashedKey[64];
    const unsigned char *k = static_cast<const unsigned char *>(key);
    // A null key, or a keyLen of zero or less, counts as the empty key and leaves the pads pure
    // 0x36 and 0x5C.
    uint32_t klen = key && keyLen > 0 ? uint32_t(keyLen) : 0;
    // Only a key longer than the block is hashed: for SHA-256, 64 bytes go in as they are, while
    // 65 become a 32-byte digest.
    if (klen > B) {
        _zdHash::doHashRaw(k, klen, id, hashedKey);
        k = hashedKey;
        klen = L;
    }
    // The zero fill is the key's padding up to B. The inner digest lands right behind the outer
    // pad, so the second hash reads one run, 64 + 32 = 96 bytes for SHA-256.
    unsigned char ipad[128] = {}, opad[128 + 64] = {};
    if (klen) {
        std::memcpy(ipad, k, klen);
        std::memcpy(opad, k, klen);
    }
    for (uint32_t i = 0; i < B; ++i) {
        ipad[i] ^= 0x36;
        opad[i] ^= 0x5C;
    }
    // Up to 256 pieces (a buffer set's limit) behind the inner pad.
    if (count > 256)
        return false;
    const unsigned char *p[257];
    uint32_t n[257];
    p[0] = ipad;
    n[0] = B;
    for (uint32_t i = 0; i < count; ++i) {
        p[i + 1] = pieces[i];
        n[i + 1] = lengths[i];
    }
    _zdHash::hashPieces(p, n, count + 1, id, opad + B);
    _zdHash::doHashRaw(opad, B + L, id, out);
    // XOR with its constant turns either pad back into the key, so both are cleared once the MAC
    // is written.
    secureZero(ipad, sizeof ipad);
    secureZero(opad, sizeof opad);
    secureZero(hashedKey, sizeof hashedKey);
    return true;
}

bool Hmac::doHMACRaw(const void *data, uint32_t dataLen, const void *key, int keyLen, int id, unsigned char *out)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    return hmacPieces(&p, &dataLen, 1, key, keyLen, id, out);
}

bool Hmac::doHMAC(const void *data, uint32_t dataLen, const void *key, int keyLen, int id, DataBuffer &out)
{
    return appendMac(id, out, [&](unsigned char *p) { return doHMACRaw(data, dataLen, key, keyLen, id, p); });
}

// Piece 0 is the routine's own (the inner pad's place); the caller's set is
// read, never written, so it holds no pointer to this call's locals afterwards.
bool Hmac::doHMACBufferSetRaw(_zdBufferSet &set, const void *key, int keyLen, int id, unsigned char *out, LogBase &)
{
    uint32_t count = set.pieceCount();
    // With no piece 0 to skip, count - 1 would wrap to 4294967295; an empty set gets the MAC of an
    // empty message, as does a set of piece 0 alone.
    if (count == 0)
        return hmacPieces(set.m_pointers, set.m_lengths, 0, key, keyLen, id, out);
    return hmacPieces(set.m_pointers + 1, set.m_lengths + 1, count - 1, key, keyLen, id, out);
}

bool Hmac::doHMACBufferSet(_zdBufferSet &set, const void *key, int keyLen, int id, DataBuffer &out, LogBase &log)
{
    return appendMac(id, out, [&](unsigned char *p) { return doHMACBufferSetRaw(set, key, keyLen, id, p, log); });
}

bool Hmac::hmacMd5(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out)
{
    return doHMACRaw(data, dataLen, key, keyLen, kHashMd5, out);
}

bool Hmac::hmacSha1(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out)
{
    return doHMACRaw(data, dataLen, key, keyLen, kHashSha1, out);
}

bool Hmac::hmacSha256(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out)
{
    return doHMACRaw(data, dataLen, key, keyLen, kHashSha256, out);
}

bool Hmac::hmacSha384(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out)
{
    return doHMACRaw(data, dataLen, key, keyLen, kHashSha384, out);
}
