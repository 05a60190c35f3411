#include "platform/codepages/Base64Codec.h"

#include <cstring>

namespace base64codec {

namespace {

constexpr uint8_t kSkip = 0xFF; // outside the alphabet
constexpr uint8_t kStop = 0xFE; // '=' or NUL ends the text

struct DecodeTable {
    uint8_t v[256];
    constexpr DecodeTable() : v()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = kSkip;
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(kStandardAlphabet[i])] = static_cast<uint8_t>(i);
        v[0] = kStop;
        v[static_cast<unsigned char>('=')] = kStop;
    }
};
constexpr DecodeTable kDecode;

// Pairs of characters for 12 bits at a time, so that a group costs two lookups.
struct PairTable {
    char pairs[2][4096][2];
    constexpr PairTable() : pairs()
    {
        const char *alphabets[2] = {kStandardAlphabet, kUrlAlphabet};
        for (int a = 0; a < 2; ++a)
            for (int i = 0; i < 4096; ++i) {
                pairs[a][i][0] = alphabets[a][i >> 6];
                pairs[a][i][1] = alphabets[a][i & 63];
            }
    }
};
constexpr PairTable kPairs;

} // namespace

size_t encode(const unsigned char *in, size_t n, const char *alphabet, char *out)
{
    char *o = out;
    size_t i = 0;
    const char (*pairs)[2] = nullptr;
    if (alphabet == kStandardAlphabet || std::memcmp(alphabet, kStandardAlphabet, 64) == 0)
        pairs = kPairs.pairs[0];
    else if (std::memcmp(alphabet, kUrlAlphabet, 64) == 0)
        pairs = kPairs.pairs[1];
    if (pairs) {
        for (; i + 3 <= n; i += 3, o += 4) {
            const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
            std::memcpy(o, pairs[v >> 12], 2);
            std::memcpy(o + 2, pairs[v & 0xFFF], 2);
        }
    } else {
        for (; i + 3 <= n; i += 3, o += 4) {
            const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
            o[0] = alphabet[v >> 18];
            o[1] = alphabet[(v >> 12) & 63];
            o[2] = alphabet[(v >> 6) & 63];
            o[3] = alphabet[v & 63];
        }
    }
    const size_t rest = n - i;
    if (rest) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
        o += 4;
    }
    return static_cast<size_t>(o - out);
}

size_t decode(const char *in, size_t n, unsigned char *out)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the group store below writes big-endian by swapping");
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    unsigned char *o = out;
    uint32_t acc = 0;
    int bits = 0;
    size_t i = 0;
    while (i < n) {
        // At a group boundary whole groups of four alphabet characters go at
        // once, each as one 4-byte store of which 3 bytes count (the room for
        // the whole text holds the extra byte).
        while (bits == 0 && i + 4 <= n) {
            const uint32_t a = kDecode.v[p[i]], b = kDecode.v[p[i + 1]], c = kDecode.v[p[i + 2]],
                           d = kDecode.v[p[i + 3]];
            if ((a | b | c | d) & 0xC0)
                break;
            const uint32_t v = __builtin_bswap32((a << 26) | (b << 20) | (c << 14) | (d << 8));
            std::memcpy(o, &v, 4);
            o += 3;
            i += 4;
        }
        if (i >= n)
            break;
        const uint8_t v = kDecode.v[p[i++]];
        if (v == kStop)
            break;
        if (v == kSkip)
            continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = static_cast<unsigned char>(acc >> bits);
            acc &= (1u << bits) - 1;
        }
    }
    return static_cast<size_t>(o - out);
}

} // namespace base64codec
