// The block buffering and length padding that MD4, MD5, SHA-1, SHA-2 and
// RIPEMD share: bytes collect in a partial block, whole blocks of the input go
// to the compression function straight from the caller's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zandrel::crypto {

// Absorbs n bytes into block (B bytes, fill of them in use); compress(ptr, nblocks)
// consumes whole blocks. Returns the new fill.
template <size_t B, class Compress>
inline size_t mdAbsorb(uint8_t *block, size_t fill, const uint8_t *p, size_t n, Compress &&compress)
{
    if (fill) {
        size_t take = B - fill;
        if (n < take) {
            std::memcpy(block + fill, p, n);
            return fill + n;
        }
        std::memcpy(block + fill, p, take);
        compress(block, 1);
        p += take;
        n -= take;
    }
    if (n >= B) {
        compress(p, n / B);
        p += n - n % B;
        n %= B;
    }
    if (n)
        std::memcpy(block, p, n);
    return n;
}

// Appends 0x80, zeros and the message length (lenBytes bytes at the end of the
// block, written by putLength into the last lenBytes bytes) and compresses.
template <size_t B, class PutLength, class Compress>
inline void mdPad(uint8_t *block, size_t fill, size_t lenBytes, PutLength &&putLength, Compress &&compress)
{
    block[fill++] = 0x80;
    if (fill > B - lenBytes) {
        std::memset(block + fill, 0, B - fill);
        compress(block, 1);
        fill = 0;
    }
    std::memset(block + fill, 0, B - lenBytes - fill);
    putLength(block + B - lenBytes);
    compress(block, 1);
}

// MD4 and MD5 count message bits in two 32-bit words and store the count
// little-endian; their states differ only in the compression function.
template <class Compress>
inline void md45Update(uint32_t count[2], uint8_t block[64], const void *bytes, uint32_t length, Compress &&compress)
{
    if (!bytes || !length)
        return;
    size_t fill = (count[0] >> 3) & 63;
    uint32_t low = count[0] + (length << 3);
    if (low < count[0])
        ++count[1];
    count[0] = low;
    count[1] += length >> 29;
    mdAbsorb<64>(block, fill, static_cast<const uint8_t *>(bytes), length, compress);
}

template <class Compress>
inline void md45Final(const uint32_t state[4], const uint32_t count[2], uint8_t block[64], unsigned char *out,
                      Compress &&compress)
{
    size_t fill = (count[0] >> 3) & 63;
    uint64_t bits = (uint64_t(count[1]) << 32) | count[0];
    mdPad<64>(block, fill, 8, [bits](uint8_t *p) {
        for (int i = 0; i < 8; ++i)
            p[i] = uint8_t(bits >> (8 * i));
    }, compress);
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(state[i / 4] >> (8 * (i % 4)));
}

} // namespace zandrel::crypto
