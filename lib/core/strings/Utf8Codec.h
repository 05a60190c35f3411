// The one UTF-8 reader and writer behind every conversion of this library.
// Reading is strict: a lead byte must be followed by genuine continuation
// bytes, overlong forms, encoded lone surrogates and values above U+10FFFF
// are ill-formed, and an ill-formed sequence costs only its first byte, so
// that the bytes after it are read again on their own. A surrogate pair
// written as two 3-byte sequences (the library's own six-byte form) is read
// as the one character it stands for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace utf8codec {

// ED A0..AF xx followed by ED B0..BF xx: a high and a low surrogate.
inline uint32_t decodeSurrogatePair(const unsigned char *p, size_t avail, uint32_t &cp)
{
    if (avail < 6 || p[1] > 0xAF || (p[2] & 0xC0) != 0x80 || p[3] != 0xED || p[4] < 0xB0
        || p[4] > 0xBF || (p[5] & 0xC0) != 0x80)
        return 0;
    const uint32_t high = 0xD000u | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    const uint32_t low = 0xD000u | ((p[4] & 0x3Fu) << 6) | (p[5] & 0x3Fu);
    cp = 0x10000u + ((high & 0x3FFu) << 10) + (low & 0x3FFu);
    return 6;
}

// Bytes of the sequence at p (1 to 4, or 6 for a six-byte surrogate pair)
// with the code point in cp; 0 when the sequence at p is ill-formed or cut
// off by avail (p[0] is then the bad byte). avail must be at least 1.
inline uint32_t decode(const unsigned char *p, size_t avail, uint32_t &cp)
{
    const uint32_t b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if (b0 < 0xC2 || b0 > 0xF4)
        return 0;
    if (avail < 2)
        return 0;
    const uint32_t b1 = p[1];
    if (b0 < 0xE0) {
        if ((b1 & 0xC0) != 0x80)
            return 0;
        cp = ((b0 & 0x1F) << 6) | (b1 & 0x3F);
        return 2;
    }
    // Second-byte ranges that exclude overlong forms, surrogates and values
    // above U+10FFFF.
    uint32_t lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0)
        lo = 0xA0;
    else if (b0 == 0xF0)
        lo = 0x90;
    else if (b0 == 0xF4)
        hi = 0x8F;
    if (b0 == 0xED) {
        if (b1 >= 0xA0)
            return decodeSurrogatePair(p, avail, cp);
    }
    if (b1 < lo || b1 > hi || avail < 3 || (p[2] & 0xC0) != 0x80)
        return 0;
    if (b0 < 0xF0) {
        cp = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (avail < 4 || (p[3] & 0xC0) != 0x80)
        return 0;
    cp = ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    return 4;
}

// decode() for standard UTF-8 alone, where the six-byte surrogate form is
// ill-formed too (names, host names).
inline uint32_t decodeStandard(const unsigned char *p, size_t avail, uint32_t &cp)
{
    const uint32_t used = decode(p, avail, cp);
    return used == 6 ? 0 : used;
}

inline uint32_t load32le(const unsigned char *p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// decode() with the well-formed 2-, 3- and 4-byte forms recognised by one
// mask test each on a 4-byte load; the rare forms (the six-byte surrogate
// pair, sequences near the end of the input) fall back to decode().
inline uint32_t decodeFast(const unsigned char *p, size_t avail, uint32_t &cp)
{
    if (avail >= 4) {
        const uint32_t w = load32le(p);
        if ((w & 0xC0C0F0u) == 0x8080E0u) {
            cp = ((w & 0x0Fu) << 12) | ((w >> 2) & 0xFC0u) | ((w >> 16) & 0x3Fu);
            if (cp >= 0x800 && (cp & 0xF800u) != 0xD800u)
                return 3;
        } else if ((w & 0xC0E0u) == 0x80C0u) {
            cp = ((w & 0x1Fu) << 6) | ((w >> 8) & 0x3Fu);
            return cp >= 0x80 ? 2 : 0;
        } else if ((w & 0xC0C0C0F8u) == 0x808080F0u) {
            cp = ((w & 0x07u) << 18) | ((w << 4) & 0x3F000u) | ((w >> 10) & 0xFC0u) | ((w >> 24) & 0x3Fu);
            return cp - 0x10000u < 0x100000u ? 4 : 0;
        }
    }
    return decode(p, avail, cp);
}

// Writes the 3-byte sequence of a 16-bit unit (surrogates included).
inline unsigned char *put3(uint32_t u, unsigned char *o)
{
    o[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return o + 3;
}

// Writes cp (at most 6 bytes) and returns the end. Surrogate values become
// their own 3-byte sequence, values above U+10FFFF U+FFFD; with fourByte
// false a value above U+FFFF takes the six-byte surrogate form.
inline unsigned char *encode(uint32_t cp, bool fourByte, unsigned char *o)
{
    if (cp < 0x80) {
        *o = static_cast<unsigned char>(cp);
        return o + 1;
    }
    if (cp < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return o + 2;
    }
    if (cp < 0x10000)
        return put3(cp, o);
    if (cp > 0x10FFFF)
        return put3(0xFFFD, o);
    if (!fourByte) {
        const uint32_t v = cp - 0x10000;
        return put3(0xDC00 | (v & 0x3FF), put3(0xD800 | (v >> 10), o));
    }
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return o + 4;
}

// The UTF-16 units that well-formed UTF-8 of n bytes decodes to: every byte
// that is no continuation byte starts a unit, a four-byte lead a second one.
// Ill-formed input may need more (each bad byte is handled on its own).
inline size_t utf16UnitsOf(const unsigned char *p, size_t n)
{
    size_t units = n, i = 0;
#if defined(__SSE2__)
    // Per-byte counters (a compare gives -1, subtracted), summed before they can wrap.
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        __m128i continuation = zero, fourByteLead = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            continuation = _mm_sub_epi8(continuation, _mm_cmplt_epi8(v, _mm_set1_epi8(-64)));
            fourByteLead = _mm_sub_epi8(
                fourByteLead, _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), _mm_cmplt_epi8(v, zero)));
        }
        const __m128i c = _mm_sad_epu8(continuation, zero), f = _mm_sad_epu8(fourByteLead, zero);
        units += static_cast<size_t>(_mm_cvtsi128_si32(f) + _mm_extract_epi16(f, 4));
        units -= static_cast<size_t>(_mm_cvtsi128_si32(c) + _mm_extract_epi16(c, 4));
    }
#endif
    for (; i < n; ++i)
        units += size_t(p[i] >= 0xF0) - size_t((p[i] & 0xC0) == 0x80);
    return units;
}

// The most UTF-8 bytes that n bytes of UTF-16LE encode to: 1 to 3 a unit by
// its value (a surrogate counted as 3, which a pair written as one 4-byte form
// never exceeds).
inline size_t utf8BytesOfUtf16Le(const unsigned char *p, size_t n)
{
    size_t bytes = n / 2;
    for (size_t i = 0; i + 1 < n; i += 2) {
        const uint32_t u = p[i] | (uint32_t(p[i + 1]) << 8);
        bytes += size_t(u >= 0x80) + size_t(u >= 0x800);
    }
    return bytes;
}

// Output room in bytes for converting a whole text. The converters ask for
// room a 16 KiB chunk at a time by the chunk's worst case; a large text gets
// its counted size and that much slack rather than its worst case, a block
// that would be touched only in part yet grow and trim the heap each time.
constexpr size_t kRoomSlack = 3u << 14;

inline size_t utf16RoomOfUtf8(const unsigned char *utf8, size_t n)
{
    const size_t worst = 2 * n + 16;
    return worst <= 2 * kRoomSlack ? worst : std::min(worst, 2 * utf16UnitsOf(utf8, n) + kRoomSlack);
}

inline size_t utf8RoomOfUtf16Le(const unsigned char *utf16, size_t n)
{
    const size_t worst = n / 2 * 3 + 8;
    return worst <= 2 * kRoomSlack ? worst : std::min(worst, utf8BytesOfUtf16Le(utf16, n) + kRoomSlack);
}

} // namespace utf8codec
