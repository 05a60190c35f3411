/*
 * Turns a Twofish key into 40 subkey words and four key-dependent lookup tables, then processes
 * 16-byte blocks with them. The fixed byte permutations and MDS products are computed at compile
 * time into T, and hByte and h mix them with key bytes. initCrypt runs h over the even and odd key
 * words to fill m_K, and folds the RS products of the key into m_sbox, so a block needs only g0
 * and m_K. It must succeed before any block is processed, because the constructor leaves both
 * tables zero. The free functions offer the RS, MDS and h steps on plain byte arrays.
 */
#include "crypto/cipher/CryptTwofish.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"

using namespace zandrel::crypto;

namespace {

// The 4-bit tables the two byte permutations q0 and q1 are built from.
constexpr uint8_t kQt[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}},
};

// Rotates a 4-bit value right by one, the low bit moving to the top: 1 becomes 8 and 3 becomes 9.
constexpr uint8_t ror4(uint8_t x) { return uint8_t(((x >> 1) | (x << 3)) & 15); }

// Splits the byte into halves, mixes them and looks them up twice, then joins them with the halves
// swapped. For which 0 and x 0, the first lookups give 8 and 0xE, the mix gives 6 and 0xF, the
// second lookups give 9 and 0xA, and the result is 0xA9.
constexpr uint8_t qPerm(int which, uint8_t x)
{
    uint8_t a = x >> 4, b = x & 15;
    uint8_t a1 = a ^ b, b1 = uint8_t((a ^ ror4(b) ^ (8 * a)) & 15);
    uint8_t a2 = kQt[which][0][a1], b2 = kQt[which][1][b1];
    uint8_t a3 = a2 ^ b2, b3 = uint8_t((a2 ^ ror4(b2) ^ (8 * a2)) & 15);
    uint8_t a4 = kQt[which][2][a3], b4 = kQt[which][3][b3];
    return uint8_t(16 * b4 + a4);
}

// Multiplies in GF(2^8) by shift and XOR. poly includes bit 8, so XORing it in clears the overflow
// and keeps x below 256: 0x80 times 2 under 0x169 is 0x100 ^ 0x169, or 0x69.
constexpr uint8_t gfMul(uint8_t a, uint8_t b, unsigned poly)
{
    unsigned r = 0, x = a;
    while (b) {
        if (b & 1)
            r ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= poly;
        b >>= 1;
    }
    return uint8_t(r);
}

// The two matrices work in different fields, so their polynomials can't be exchanged.
constexpr unsigned kMdsPoly = 0x169, kRsPoly = 0x14D;
constexpr uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

struct Tables {
    uint8_t q[2][256];
    uint32_t mds[4][256]; // column c of the MDS matrix times the byte, as a little-endian word
};

constexpr Tables makeTables()
{
    Tables t{};
    for (int x = 0; x < 256; ++x) {
        t.q[0][x] = qPerm(0, uint8_t(x));
        t.q[1][x] = qPerm(1, uint8_t(x));
        for (int c = 0; c < 4; ++c) {
            uint32_t w = 0;
            // Row r lands in byte r of the word. Column 0 times 1 is 01, 5B, EF, EF from the
            // lowest byte up, or 0xEFEF5B01.
            for (int r = 0; r < 4; ++r)
                w |= uint32_t(gfMul(kMds[r][c], uint8_t(x), kMdsPoly)) << (8 * r);
            t.mds[c][x] = w;
        }
    }
    return t;
}

constexpr Tables T = makeTables();

// Which permutation each byte position passes through at each stage of h
// (stage 4 for 256-bit keys, 3 for 192 and up, then the two always present).
constexpr int kQ4[4] = {1, 0, 0, 1};
constexpr int kQ3[4] = {1, 1, 0, 0};
constexpr int kQ2[4] = {0, 1, 0, 1};
constexpr int kQ1[4] = {0, 0, 1, 1};
constexpr int kQ0[4] = {1, 0, 1, 0};

// The S-box part of h for byte position j: y through the q chain, XORed with key bytes L[i][j].
inline uint8_t hByte(uint8_t y, int j, const uint8_t (*L)[4], int k)
{
    // Longer keys add stages in front of the common ones: k 4 runs both conditional steps, k 3
    // only the second. Key rows are used from the last down to L[0], so L must have k filled rows.
    if (k == 4)
        y = T.q[kQ4[j]][y] ^ L[3][j];
    if (k >= 3)
        y = T.q[kQ3[j]][y] ^ L[2][j];
    y = T.q[kQ2[j]][y] ^ L[1][j];
    y = T.q[kQ1[j]][y] ^ L[0][j];
    return T.q[kQ0[j]][y];
}

uint32_t h(uint32_t x, const uint8_t (*L)[4], int k)
{
    uint32_t z = 0;
    // Each table entry is a whole matrix column times one byte, so XORing four of them gives the
    // full matrix product.
    for (int j = 0; j < 4; ++j)
        z ^= T.mds[j][hByte(uint8_t(x >> (8 * j)), j, L, k)];
    return z;
}

} // namespace

int twofishMdsMultiply(const unsigned char *in4, unsigned char *out4)
{
    uint32_t z = 0;
    for (int j = 0; j < 4; ++j)
        z ^= T.mds[j][in4[j]];
    store32le(out4, z);
    return 0;
}

int twofishRsMultiply(const unsigned char *in8, unsigned char *out4)
{
    for (int r = 0; r < 4; ++r) {
        uint8_t acc = 0;
        for (int c = 0; c < 8; ++c)
            acc ^= gfMul(kRs[r][c], in8[c], kRsPoly);
        out4[r] = acc;
    }
    return 0;
}

int twofishH(const unsigned char *in4, unsigned char *out4, const unsigned char *key, int k, int odd)
{
    // Room for four key words, so k must be 2 to 4 and key must hold 8 * k bytes. With k 2 and odd
    // 1, bytes 4 to 7 and 12 to 15 are taken.
    uint8_t L[4][4];
    for (int i = 0; i < k; ++i)
        std::memcpy(L[i], key + 8 * i + 4 * odd, 4);
    store32le(out4, h(load32le(in4), L, k));
    return 0;
}

_zdCryptTwofish::_zdCryptTwofish() : m_sbox{}, m_K{}
{
    m_algorithmId = kCipherTwofish;
    m_name.setString("twofish");
    m_blockSize = 16;
    m_segmentUnit = 16;
}

_zdCryptTwofish::~_zdCryptTwofish()
{
    secureZero(m_sbox, sizeof m_sbox);
    secureZero(m_K, sizeof m_K);
}

_zdCryptTwofish *_zdCryptTwofish::createNewObject() { return new (std::nothrow) _zdCryptTwofish(); }

bool _zdCryptTwofish::initCrypt(bool, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log)
{
    LogContextExitor ctxLog(log, "initCrypt_twofish");
    int n = settings.m_keyLength / 8;
    if (settings.m_secretKey.getSize() < uint32_t(n > 0 ? n : 1)) {
        log.logError("Not enough key material for twofish.");
        return false;
    }
    // Counts 8-byte key units, 16 bytes giving 2 and 32 giving 4. The range check must precede the
    // copies below, whose arrays have four rows.
    int k = n / 8;
    if (k < 2 || k > 4) {
        log.logError("Twofish key length must be 128, 192 or 256 bits.");
        return false;
    }
    const unsigned char *key = settings.m_secretKey.getData();
    uint8_t even[4][4], odd[4][4], S[4][4];
    for (int i = 0; i < k; ++i) {
        std::memcpy(even[i], key + 8 * i, 4);
        std::memcpy(odd[i], key + 8 * i + 4, 4);
        // The S vector is used in reverse order.
        twofishRsMultiply(key + 8 * i, S[k - 1 - i]);
    }
    for (int i = 0; i < 20; ++i) {
        // The multiplication repeats one byte in all four positions; the largest, 39, gives
        // 0x27272727, so nothing carries between bytes.
        uint32_t A = h(0x01010101u * uint32_t(2 * i), even, k);
        uint32_t B = rotl32(h(0x01010101u * uint32_t(2 * i + 1), odd, k), 8);
        m_K[2 * i] = A + B;
        m_K[2 * i + 1] = rotl32(A + 2 * B, 9);
    }
    // With the S words folded in, g0(x) equals h(x, S, k) at the cost of four lookups.
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 4; ++c)
            m_sbox[c][x] = T.mds[c][hByte(uint8_t(x), c, S, k)];
    secureZero(even, sizeof even);
    secureZero(odd, sizeof odd);
    secureZero(S, sizeof S);
    loadCtrCounter(settings, ctx);
    return true;
}

inline uint32_t _zdCryptTwofish::g0(uint32_t x) const
{
    return m_sbox[0][x & 255] ^ m_sbox[1][(x >> 8) & 255] ^ m_sbox[2][(x >> 16) & 255] ^ m_sbox[3][x >> 24];
}

// m_K[0..3] are mixed in before the rounds, m_K[4..7] after them, and m_K[8..39] serve the rounds,
// four per pass. The input is fully loaded before the first store, so in and out may be the same
// buffer.
void _zdCryptTwofish::encryptBlock(const unsigned char *in, unsigned char *out)
{
    uint32_t r0 = load32le(in) ^ m_K[0], r1 = load32le(in + 4) ^ m_K[1];
    uint32_t r2 = load32le(in + 8) ^ m_K[2], r3 = load32le(in + 12) ^ m_K[3];
    for (int r = 0; r < 16; r += 2) {
        uint32_t t0 = g0(r0), t1 = g0(rotl32(r1, 8));
        r2 = rotr32(r2 ^ (t0 + t1 + m_K[2 * r + 8]), 1);
        r3 = rotl32(r3, 1) ^ (t0 + 2 * t1 + m_K[2 * r + 9]);
        // The second round of the pass swaps the roles of the two halves instead of moving the
        // words.
        t0 = g0(r2);
        t1 = g0(rotl32(r3, 8));
        r0 = rotr32(r0 ^ (t0 + t1 + m_K[2 * r + 10]), 1);
        r1 = rotl32(r1, 1) ^ (t0 + 2 * t1 + m_K[2 * r + 11]);
    }
    // The halves go out in swapped order, r2 and r3 first, and decryptBlock loads them back the
    // same way.
    store32le(out, r2 ^ m_K[4]);
    store32le(out + 4, r3 ^ m_K[5]);
    store32le(out + 8, r0 ^ m_K[6]);
    store32le(out + 12, r1 ^ m_K[7]);
}

void _zdCryptTwofish::decryptBlock(const unsigned char *in, unsigned char *out)
{
    uint32_t r2 = load32le(in) ^ m_K[4], r3 = load32le(in + 4) ^ m_K[5];
    uint32_t r0 = load32le(in + 8) ^ m_K[6], r1 = load32le(in + 12) ^ m_K[7];
    // Undoes the rounds from last to first. Each half is restored from the other, still unchanged
    // one, and where encryption XORs and then rotates right, this rotates left and then XORs.
    for (int r = 14; r >= 0; r -= 2) {
        uint32_t t0 = g0(r2), t1 = g0(rotl32(r3, 8));
        r0 = rotl32(r0, 1) ^ (t0 + t1 + m_K[2 * r + 10]);
        r1 = rotr32(r1 ^ (t0 + 2 * t1 + m_K[2 * r + 11]), 1);
        t0 = g0(r0);
        t1 = g0(rotl32(r1, 8));
        r2 = rotl32(r2, 1) ^ (t0 + t1 + m_K[2 * r + 8]);
        r3 = rotr32(r3 ^ (t0 + 2 * t1 + m_K[2 * r + 9]), 1);
    }
    store32le(out, r0 ^ m_K[0]);
    store32le(out + 4, r1 ^ m_K[1]);
    store32le(out + 8, r2 ^ m_K[2]);
    store32le(out + 12, r3 ^ m_K[3]);
}
