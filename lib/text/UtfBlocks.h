// Block loops between UTF-8 and UTF-16/UTF-32 for the hot conversion paths.
// They write straight into room the caller reserved in the output buffer and
// stop where the caller has something to decide (a bad byte, a pass-through
// mark), so the common text costs no call and no staging copy per character.
// ASCII runs go 16 bytes at a time; the multi-byte forms are recognised by
// one mask test each (utf8codec::decodeFast), with the same strict rules.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/strings/Utf8Codec.h"

namespace utfblocks {

// Unit writers: width in bytes, byte order, how a code point is written.
struct Utf16Le {
    static constexpr size_t kWidth = 2;
    static constexpr bool kBigEndian = false;
    static unsigned char *put(unsigned char *o, uint32_t cp)
    {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            const uint32_t high = 0xD800 | (cp >> 10), low = 0xDC00 | (cp & 0x3FF);
            o[0] = static_cast<unsigned char>(high);
            o[1] = static_cast<unsigned char>(high >> 8);
            o[2] = static_cast<unsigned char>(low);
            o[3] = static_cast<unsigned char>(low >> 8);
            return o + 4;
        }
        o[0] = static_cast<unsigned char>(cp);
        o[1] = static_cast<unsigned char>(cp >> 8);
        return o + 2;
    }
};

template <bool BigEndian>
struct Utf32 {
    static constexpr size_t kWidth = 4;
    static constexpr bool kBigEndian = BigEndian;
    static unsigned char *put(unsigned char *o, uint32_t cp)
    {
        for (int i = 0; i < 4; ++i)
            o[BigEndian ? 3 - i : i] = static_cast<unsigned char>(cp >> (8 * i));
        return o + 4;
    }
};

// Widens the ASCII run at p (at most n bytes) into units at o and returns
// its length. May write up to 16 units past the run, never past n units.
template <class Units>
size_t widenAscii(const unsigned char *p, size_t n, unsigned char *o)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int high = _mm_movemask_epi8(v);
        __m128i lo = Units::kBigEndian ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
        __m128i hi = Units::kBigEndian ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
        auto *dst = reinterpret_cast<__m128i *>(o + Units::kWidth * i);
        if constexpr (Units::kWidth == 2) {
            _mm_storeu_si128(dst, lo);
            _mm_storeu_si128(dst + 1, hi);
        } else {
            const auto spread = [&](__m128i h, bool upper) {
                if (Units::kBigEndian)
                    return upper ? _mm_unpackhi_epi16(zero, h) : _mm_unpacklo_epi16(zero, h);
                return upper ? _mm_unpackhi_epi16(h, zero) : _mm_unpacklo_epi16(h, zero);
            };
            _mm_storeu_si128(dst, spread(lo, false));
            _mm_storeu_si128(dst + 1, spread(lo, true));
            _mm_storeu_si128(dst + 2, spread(hi, false));
            _mm_storeu_si128(dst + 3, spread(hi, true));
        }
        if (high)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
#endif
    for (; i < n && p[i] < 0x80; ++i)
        Units::put(o + Units::kWidth * i, p[i]);
    return i;
}

// Decodes UTF-8 from p[i] while i < end (a sequence may run past end, never
// past n) into units at o. Returns where it stopped: at or past end, or on a
// byte that starts no well-formed sequence. The room at o must hold
// Units::kWidth bytes per input byte up to end, plus 5 more input bytes.
template <class Units>
size_t decodeUtf8(const unsigned char *p, size_t i, size_t end, size_t n, unsigned char *&out)
{
    unsigned char *o = out; // a local cursor: stores through it cannot alias it
    while (i < end) {
        if (p[i] < 0x80) {
            const size_t k = widenAscii<Units>(p + i, end - i, o);
            i += k;
            o += Units::kWidth * k;
            continue;
        }
        uint32_t cp = 0;
        const uint32_t used = utf8codec::decodeFast(p + i, n - i, cp);
        if (!used)
            break;
        o = Units::put(o, cp);
        i += used;
    }
    out = o;
    return i;
}

// A unit that is neither 0 nor a surrogate as 1 to 3 bytes, choosing the
// bytes by selection rather than by a branch on the length.
inline unsigned char *putBmp(uint32_t u, unsigned char *o)
{
    const bool two = u >= 0x80, three = u >= 0x800;
    const uint32_t last = 0x80 | (u & 0x3F);
    o[0] = static_cast<unsigned char>(three ? 0xE0 | (u >> 12) : two ? 0xC0 | (u >> 6) : u);
    o[1] = static_cast<unsigned char>(three ? 0x80 | ((u >> 6) & 0x3F) : last);
    o[2] = static_cast<unsigned char>(last);
    return o + 1 + two + three;
}

// One UTF-16LE unit (or a pair) at byte offset i as UTF-8 at o; see encodeUtf16.
inline size_t encodeUnit(const unsigned char *p, size_t i, size_t n, unsigned char *&o, bool joinPairs, bool keepNul)
{
    const uint32_t u = p[i] | (uint32_t(p[i + 1]) << 8);
    i += 2;
    if (u - 0xD800 >= 0x800) {
        if (u || keepNul)
            o = putBmp(u, o);
        return i;
    }
    const uint32_t low = i + 1 < n ? p[i] | (uint32_t(p[i + 1]) << 8) : 0;
    if (u > 0xDBFF || low - 0xDC00 >= 0x400) {
        o = utf8codec::put3(u, o);
        return i;
    }
    o = joinPairs ? utf8codec::encode(0x10000 + ((u & 0x3FF) << 10) + (low & 0x3FF), true, o)
                  : utf8codec::put3(low, utf8codec::put3(u, o));
    return i + 2;
}

#if defined(__SSE2__)
inline bool hasMark(__m128i v)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(0xEFFD)))) != 0;
}
#endif

// Encodes UTF-16LE from byte offset i while i < end (a pair may run past
// end, never past n; all even) as UTF-8 at o. Unit 0 writes nothing unless
// keepNul; an unpaired surrogate is its own 3-byte sequence; a pair is one 4-byte
// sequence when joinPairs, else two 3-byte ones. Returns where it stopped:
// at or past end, or (stopAtMark) on a unit EFFD, left for the caller.
// The room at o must hold 3 bytes per unit up to end plus one more unit.
inline size_t encodeUtf16(const unsigned char *p, size_t i, size_t end, size_t n, unsigned char *&out,
                          bool joinPairs, bool stopAtMark, bool keepNul)
{
    unsigned char *o = out;
    while (i < end) {
        size_t stop = end;
#if defined(__SSE2__)
        // Eight units at a time: all ASCII, or none of them 0 or a surrogate
        // (1 to 3 bytes each, written without a branch per unit).
        if (end - i >= 16) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i isZero = _mm_cmpeq_epi16(v, zero);
            const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), zero);
            if (_mm_movemask_epi8(_mm_andnot_si128(isZero, ascii)) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(v, v));
                o += 8;
                i += 16;
                continue;
            }
            const __m128i fromD800 = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(0xD800)));
            const __m128i surrogate = _mm_cmpeq_epi16(_mm_subs_epu16(fromD800, _mm_set1_epi16(0x7FF)), zero);
            if (_mm_movemask_epi8(_mm_or_si128(isZero, surrogate)) == 0 && !(stopAtMark && hasMark(v))) {
                for (const size_t blockEnd = i + 16; i < blockEnd; i += 2)
                    o = putBmp(p[i] | (uint32_t(p[i + 1]) << 8), o);
                continue;
            }
            stop = i + 16;
        }
#endif
        while (i < stop) {
            if (stopAtMark && p[i] == 0xFD && p[i + 1] == 0xEF) {
                out = o;
                return i;
            }
            i = encodeUnit(p, i, n, o, joinPairs, keepNul);
        }
    }
    out = o;
    return i;
}

} // namespace utfblocks
