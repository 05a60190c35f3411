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

} // namespace zandrel::crypto
