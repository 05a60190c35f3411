/*
 * Encrypts and decrypts 8-byte blocks with single or triple DES, using lookup tables built at
 * compile time from the bit tables of the standard. initCrypt expands one to three keys and stores
 * the subkeys for each direction in the order a block uses them. A block then takes one path for
 * both directions: initial permutation, one or three passes of sixteen rounds, final permutation.
 * initCrypt must succeed before the first block, as the constructor leaves the subkeys zero.
 */
#include "crypto/cipher/CryptDes.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"

using namespace zandrel::crypto;

namespace {

// Each box is four rows of sixteen, stored row after row.
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, 0, 15, 7,  4,  14, 2,  13, 1,  10, 6, 12, 11,
     9,  5,  3,  8, 4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9, 7, 3, 10, 5,  0,  15, 12, 8,  2,  4,  9, 1,  7,
     5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3, 13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10,
     6,  9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8, 12, 6,  9, 3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,
     11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8, 13, 7,  0,  9,  3,  4,  6,  10, 2,  8, 5,  14,
     12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0, 11, 1,  2,  12, 5,  10, 14, 7,  1, 10, 13, 0,  6,  9, 8,  7,
     4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8, 5,  11, 12, 4,  15, 13, 8, 11, 5,  6,  15, 0,  3,  4,  7, 2,  12,
     1,  10, 14, 9,  10, 6,  9,  0,  12, 11, 7, 13, 15, 1,  3,  14, 5,  2, 8,  4,  3,  15, 0,  6,  10, 1, 13, 8,
     9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4, 7,  13, 1,  5,  0,  15, 10,
     3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9, 12, 5,  6,  3,  0,  14, 11, 8, 12, 7,  1,  14, 2,  13,
     6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2, 7,  12, 9,  5,  6,  1,  13, 14,
     0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6, 4,  3,  2,  12, 9,  5,  15, 10,
     11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6,  1,  13, 0,  11, 7, 4,  9,  1,  10, 14, 3, 5,  12,
     2,  15, 8,  6,  1,  4, 11, 13, 12, 3,  7, 14, 10, 15, 6,  8,  0,  5,  9,  2, 6,  11, 13, 8,  1,  4, 10, 7,
     9,  5,  0,  15, 14, 2, 3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3, 7,  4,  12, 5,  6,  11,
     0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2, 0,  6,  10, 13, 15, 3,  5,  8,  2,  1, 14, 7,  4,  10, 8,  13,
     15, 12, 9,  0,  3,  5,  6,  11},
};
// This table and the next three number bits from 1 at the most significant end, and entry k names
// the input bit that becomes output bit k. That is why the code using them subtracts 1 or shifts
// by the width minus the entry.
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// The final permutation is the inverse of this one and is derived from it in makePerm.
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// Bits 8, 16, ... 64 of the key do not appear, so the parity bits are ignored. The first 28
// entries form C and the other 28 form D.
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                              35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                              46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, so C and D are back at their start after the last round.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// SP[i][x]: S-box i on the 6-bit x, its four bits put through P. The round function is the XOR of eight of them.
struct SpTables {
    uint32_t sp[8][64];
};

constexpr SpTables makeSp()
{
    SpTables t{};
    for (int i = 0; i < 8; ++i)
        for (int x = 0; x < 64; ++x) {
            // The outer two bits pick the row and the middle four the column: x = 27 (011011)
            // gives row 1, column 13, which in the first box is 5.
            int row = ((x >> 4) & 2) | (x & 1), col = (x >> 1) & 15;
            uint32_t s = uint32_t(kS[i][16 * row + col]) << (28 - 4 * i); // bits 4i+1..4i+4, MSB first
            uint32_t p = 0;
            // Doing P here, bit by bit, lets a round get the S-boxes and P together from one
            // lookup per piece.
            for (int k = 0; k < 32; ++k)
                if (s & (0x80000000u >> (kP[k] - 1)))
                    p |= 0x80000000u >> k;
            t.sp[i][x] = p;
        }
    return t;
}

constexpr SpTables kSp = makeSp();

// A 64-bit bit permutation as eight byte-indexed tables.
struct Perm64 {
    // t[b][v] holds the output bits set by value v in input byte b, byte 0 being the most
    // significant. As each input bit lands in its own place, OR-ing eight entries gives the whole
    // permutation.
    uint64_t t[8][256];
};

constexpr Perm64 makePerm(bool inverse)
{
    uint8_t map[64] = {}; // output bit k (MSB first) takes input bit map[k]
    for (int k = 0; k < 64; ++k) {
        // The first entry of kIP is 58, so forward sets map[0] = 57 and inverse sets map[57] = 0.
        if (inverse)
            map[kIP[k] - 1] = uint8_t(k);
        else
            map[k] = uint8_t(kIP[k] - 1);
    }
    Perm64 p{};
    for (int k = 0; k < 64; ++k) {
        // Input bit 57, counted from 0, is in byte 7 at bit 6 from the low end.
        int src = map[k], byte = src / 8, bit = 7 - src % 8;
        for (int v = 0; v < 256; ++v)
            if (v & (1 << bit))
                p.t[byte][v] |= uint64_t(1) << (63 - k);
    }
    return p;
}

constexpr Perm64 kInitial = makePerm(false);
constexpr Perm64 kFinal = makePerm(true);

inline uint64_t permute(const Perm64 &p, uint64_t x)
{
    uint64_t r = 0;
    for (int b = 0; b < 8; ++b)
        r |= p.t[b][(x >> (56 - 8 * b)) & 255];
    return r;
}

// The 16 subkeys of one DES key, each as eight 6-bit pieces in two words.
void keySchedule(const unsigned char *key, uint32_t *enc, uint32_t *dec)
{
    // Gathers the 56 key bits into cd, first table entry at the top, so that C is the upper 28
    // bits and D the lower 28.
    uint64_t k = load64be(key), cd = 0;
    for (int i = 0; i < 56; ++i)
        if (k & (uint64_t(1) << (64 - kPC1[i])))
            cd |= uint64_t(1) << (55 - i);
    uint32_t c = uint32_t(cd >> 28), d = uint32_t(cd & 0x0FFFFFFF);
    for (int r = 0; r < 16; ++r) {
        for (int s = 0; s < kShifts[r]; ++s) {
            // A rotation within 28 bits: the mask drops what the left shift pushes above them.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        uint64_t both = (uint64_t(c) << 28) | d, sub = 0;
        for (int i = 0; i < 48; ++i)
            if (both & (uint64_t(1) << (56 - kPC2[i])))
                sub |= uint64_t(1) << (47 - i);
        uint32_t w0 = 0, w1 = 0;
        for (int i = 0; i < 4; ++i) {
            // Each 6-bit piece gets a byte of its own, the first in the top byte, so f can reach
            // it with a shift and a mask. Pieces 0..3 go to w0 and 4..7 to w1.
            w0 |= uint32_t((sub >> (42 - 6 * i)) & 63) << (24 - 8 * i);
            w1 |= uint32_t((sub >> (18 - 6 * i)) & 63) << (24 - 8 * i);
        }
        enc[2 * r] = w0;
        enc[2 * r + 1] = w1;
        // Decryption is the same rounds with the subkeys reversed, so round 0 is stored at words
        // 30 and 31.
        dec[2 * (15 - r)] = w0;
        dec[2 * (15 - r) + 1] = w1;
    }
}

// The round function. It does not build E(R): rotating left by 4i + 31 brings the six bits of
// piece i to the top, so for i = 0 a rotation by 31 puts bit 32 in front of bits 1..5. The mask by
// 63 also removes the neighbouring key pieces.
inline uint32_t f(uint32_t r, const uint32_t *k)
{
    // Piece i of E(R) is R's bits 4i-1 .. 4i+4 (MSB first, wrapping).
    uint32_t x = 0;
    for (int i = 0; i < 4; ++i)
        x ^= kSp.sp[i][((rotl32(r, (4 * i + 31) & 31) >> 26) ^ (k[0] >> (24 - 8 * i))) & 63];
    for (int i = 4; i < 8; ++i)
        x ^= kSp.sp[i][((rotl32(r, (4 * i + 31) & 31) >> 26) ^ (k[1] >> (24 - 8 * (i - 4)))) & 63];
    return x;
}

// Sixteen rounds, leaving the halves swapped as a DES pass ends.
inline void sixteenRounds(uint32_t &l, uint32_t &r, const uint32_t *keys)
{
    // Two rounds per pass with the halves trading roles, which saves the swap after each round.
    // keys advances two words a round.
    for (int i = 0; i < 16; i += 2) {
        l ^= f(r, keys + 2 * i);
        r ^= f(l, keys + 2 * i + 2);
    }
    uint32_t t = l;
    l = r;
    r = t;
}

} // namespace

_zdCryptDes::_zdCryptDes() : m_encKeys{}, m_decKeys{}, m_triple(0)
{
    m_algorithmId = kCipherDes;
    m_name.setString("des");
    m_blockSize = 8;
    m_segmentUnit = 8;
}

_zdCryptDes::~_zdCryptDes()
{
    secureZero(m_encKeys, sizeof m_encKeys);
    secureZero(m_decKeys, sizeof m_decKeys);
}

_zdCryptDes *_zdCryptDes::createNewObject() { return new (std::nothrow) _zdCryptDes(); }

bool _zdCryptDes::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    LogContextExitor ctxLog(log, "initCrypt_des");
    int bits = settings.m_keyLength;
    // 192, 128 and 64 bits, which count the parity bits, choose the same variants as 168, 112 and
    // 56.
    uint32_t need = bits >= 168 ? 24 : bits >= 112 ? 16 : 8;
    if (settings.m_secretKey.getSize() < need) {
        log.logError("DES key is shorter than the key length.");
        log.logDataLong("keyBytes", int32_t(settings.m_secretKey.getSize()));
        log.logDataLong("neededBytes", int32_t(need));
        return false;
    }
    const unsigned char *key = settings.m_secretKey.getData();
    uint32_t k1[32], k1d[32], k2[32], k2d[32], k3[32], k3d[32];
    keySchedule(key, k1, k1d);
    if (need == 8) {
        std::memcpy(m_encKeys, k1, sizeof k1);
        std::memcpy(m_decKeys, k1d, sizeof k1d);
        m_triple = 0;
    } else {
        keySchedule(key + 8, k2, k2d);
        if (need == 24)
            keySchedule(key + 16, k3, k3d);
        else {
            // Two-key triple DES uses K1 again as the third key.
            std::memcpy(k3, k1, sizeof k1);
            std::memcpy(k3d, k1d, sizeof k1d);
        }
        // Encrypt: E(K3, D(K2, E(K1, x))); decrypt: D(K1, E(K2, D(K3, x))).
        std::memcpy(m_encKeys, k1, sizeof k1);
        // The middle pass runs in the opposite direction, so with three equal keys two passes
        // cancel out and the result is single DES.
        std::memcpy(m_encKeys + 32, k2d, sizeof k2d);
        std::memcpy(m_encKeys + 64, k3, sizeof k3);
        std::memcpy(m_decKeys, k3d, sizeof k3d);
        std::memcpy(m_decKeys + 32, k2, sizeof k2);
        std::memcpy(m_decKeys + 64, k1d, sizeof k1d);
        m_triple = 1;
    }
    // The local schedules would otherwise leave key material on the stack.
    secureZero(k1, sizeof k1); secureZero(k1d, sizeof k1d); secureZero(k2, sizeof k2);
    secureZero(k2d, sizeof k2d); secureZero(k3, sizeof k3); secureZero(k3d, sizeof k3d);
    loadCtrCounter(settings, ctx);
    return true;
}

// The direction lies only in the schedule passed in. The initial and final permutations run once
// even for triple DES, because between passes they would cancel out. The input is read in full
// before the output is written, so in and out may be the same buffer.
void _zdCryptDes::crypt(const uint32_t *schedule, const unsigned char *in, unsigned char *out) const
{
    uint64_t x = permute(kInitial, load64be(in));
    uint32_t l = uint32_t(x >> 32), r = uint32_t(x);
    sixteenRounds(l, r, schedule);
    if (m_triple) {
        // One pass uses 16 rounds of two words, hence the steps of 32.
        sixteenRounds(l, r, schedule + 32);
        sixteenRounds(l, r, schedule + 64);
    }
    store64be(out, permute(kFinal, (uint64_t(l) << 32) | r));
}

void _zdCryptDes::encryptBlock(const unsigned char *in, unsigned char *out) { crypt(m_encKeys, in, out); }
void _zdCryptDes::decryptBlock(const unsigned char *in, unsigned char *out) { crypt(m_decKeys, in, out); }
