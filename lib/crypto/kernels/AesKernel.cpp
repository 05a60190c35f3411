#include "crypto/kernels/AesKernel.h"

#include <cstring>

#include "core/platform/ByteOrder.h"
#include "core/platform/CpuFeatures.h"

namespace zandrel::crypto {
namespace {

constexpr uint8_t xtime(uint8_t x) { return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

struct Tables {
    uint8_t sbox[256];
    uint8_t inv[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

constexpr uint32_t rotr8(uint32_t x, int n) { return n ? (x >> n) | (x << (32 - n)) : x; }

// Everything follows from the S-box, itself the affine map of the GF(2^8) inverse.
constexpr Tables makeTables()
{
    Tables t{};
    uint8_t exp[256] = {}, log[256] = {};
    uint8_t g = 1; // 3 generates the multiplicative group
    for (int i = 0; i < 255; ++i) {
        exp[i] = g;
        log[g] = uint8_t(i);
        g = gmul(g, 3);
    }
    for (int x = 0; x < 256; ++x) {
        uint8_t invx = x ? exp[(255 - log[x]) % 255] : 0;
        uint8_t s = invx;
        for (int i = 1; i < 5; ++i)
            s ^= uint8_t((invx << i) | (invx >> (8 - i)));
        s ^= 0x63;
        t.sbox[x] = s;
        t.inv[s] = uint8_t(x);
    }
    for (int x = 0; x < 256; ++x) {
        uint8_t s = t.sbox[x], i = t.inv[x];
        uint32_t e = uint32_t(gmul(s, 2)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | gmul(s, 3);
        uint32_t d = uint32_t(gmul(i, 14)) << 24 | uint32_t(gmul(i, 9)) << 16 | uint32_t(gmul(i, 13)) << 8 |
                     gmul(i, 11);
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = rotr8(e, 8 * k);
            t.td[k][x] = rotr8(d, 8 * k);
        }
    }
    return t;
}

constexpr Tables T = makeTables();

uint32_t subWord(uint32_t w)
{
    return uint32_t(T.sbox[w >> 24]) << 24 | uint32_t(T.sbox[(w >> 16) & 255]) << 16 |
           uint32_t(T.sbox[(w >> 8) & 255]) << 8 | T.sbox[w & 255];
}

uint32_t invMixColumn(uint32_t w)
{
    return T.td[0][T.sbox[w >> 24]] ^ T.td[1][T.sbox[(w >> 16) & 255]] ^ T.td[2][T.sbox[(w >> 8) & 255]] ^
           T.td[3][T.sbox[w & 255]];
}

} // namespace

void aesSetKey(AesSchedule &ks, const uint8_t *key, int keyBits)
{
    int nk = keyBits / 32;
    ks.rounds = nk + 6;
    int total = 4 * (ks.rounds + 1);
    uint32_t *w = ks.enc;
    for (int i = 0; i < nk; ++i)
        w[i] = load32be(key + 4 * i);
    uint32_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t t = w[i - 1];
        if (i % nk == 0) {
            t = subWord(rotl32(t, 8)) ^ (rcon << 24);
            rcon = xtime(uint8_t(rcon));
        } else if (nk > 6 && i % nk == 4) {
            t = subWord(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    int R = ks.rounds;
    for (int j = 0; j < 4; ++j) {
        ks.dec[j] = w[4 * R + j];
        ks.dec[4 * R + j] = w[j];
    }
    for (int r = 1; r < R; ++r)
        for (int j = 0; j < 4; ++j)
            ks.dec[4 * r + j] = invMixColumn(w[4 * (R - r) + j]);
    for (int i = 0; i < total; ++i) {
        store32be(ks.encBytes + 4 * i, ks.enc[i]);
        store32be(ks.decBytes + 4 * i, ks.dec[i]);
    }
}

namespace aes_portable {

void encryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16])
{
    const uint32_t *rk = ks.enc;
    uint32_t s0 = load32be(in) ^ rk[0], s1 = load32be(in + 4) ^ rk[1];
    uint32_t s2 = load32be(in + 8) ^ rk[2], s3 = load32be(in + 12) ^ rk[3];
    for (int r = 1; r < ks.rounds; ++r) {
        rk += 4;
        uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 255] ^ T.te[2][(s2 >> 8) & 255] ^ T.te[3][s3 & 255] ^ rk[0];
        uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 255] ^ T.te[2][(s3 >> 8) & 255] ^ T.te[3][s0 & 255] ^ rk[1];
        uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 255] ^ T.te[2][(s0 >> 8) & 255] ^ T.te[3][s1 & 255] ^ rk[2];
        uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 255] ^ T.te[2][(s1 >> 8) & 255] ^ T.te[3][s2 & 255] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(T.sbox[a >> 24]) << 24 | uint32_t(T.sbox[(b >> 16) & 255]) << 16 |
                uint32_t(T.sbox[(c >> 8) & 255]) << 8 | T.sbox[d & 255]) ^ k;
    };
    store32be(out, last(s0, s1, s2, s3, rk[0]));
    store32be(out + 4, last(s1, s2, s3, s0, rk[1]));
    store32be(out + 8, last(s2, s3, s0, s1, rk[2]));
    store32be(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void decryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16])
{
    const uint32_t *rk = ks.dec;
    uint32_t s0 = load32be(in) ^ rk[0], s1 = load32be(in + 4) ^ rk[1];
    uint32_t s2 = load32be(in + 8) ^ rk[2], s3 = load32be(in + 12) ^ rk[3];
    for (int r = 1; r < ks.rounds; ++r) {
        rk += 4;
        uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 255] ^ T.td[2][(s2 >> 8) & 255] ^ T.td[3][s1 & 255] ^ rk[0];
        uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 255] ^ T.td[2][(s3 >> 8) & 255] ^ T.td[3][s2 & 255] ^ rk[1];
        uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 255] ^ T.td[2][(s0 >> 8) & 255] ^ T.td[3][s3 & 255] ^ rk[2];
        uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 255] ^ T.td[2][(s1 >> 8) & 255] ^ T.td[3][s0 & 255] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(T.inv[a >> 24]) << 24 | uint32_t(T.inv[(b >> 16) & 255]) << 16 |
                uint32_t(T.inv[(c >> 8) & 255]) << 8 | T.inv[d & 255]) ^ k;
    };
    store32be(out, last(s0, s3, s2, s1, rk[0]));
    store32be(out + 4, last(s1, s0, s3, s2, rk[1]));
    store32be(out + 8, last(s2, s1, s0, s3, rk[2]));
    store32be(out + 12, last(s3, s2, s1, s0, rk[3]));
}

} // namespace aes_portable

void aesCounterAdd(uint8_t counter[16], bool counter32, uint64_t n)
{
    if (counter32) {
        store32be(counter + 12, load32be(counter + 12) + uint32_t(n));
        return;
    }
    uint64_t lo = load64be(counter + 8), hi = load64be(counter);
    uint64_t nlo = lo + n;
    if (nlo < lo)
        ++hi;
    store64be(counter, hi);
    store64be(counter + 8, nlo);
}

namespace {

bool useNi() { return cpuHas(kCpuAesNi | kCpuSsse3); }

inline void xor16(uint8_t *out, const uint8_t *a, const uint8_t *b)
{
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] ^ b[i];
}

} // namespace

void aesEncryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16])
{
    if (useNi())
        aes_ni::encryptBlocks(ks, in, out, 1);
    else
        aes_portable::encryptBlock(ks, in, out);
}

void aesDecryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16])
{
    if (useNi())
        aes_ni::decryptBlocks(ks, in, out, 1);
    else
        aes_portable::decryptBlock(ks, in, out);
}

void aesEcbEncrypt(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks)
{
    if (useNi())
        return aes_ni::encryptBlocks(ks, in, out, nblocks);
    for (size_t i = 0; i < nblocks; ++i)
        aes_portable::encryptBlock(ks, in + 16 * i, out + 16 * i);
}

void aesEcbDecrypt(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks)
{
    if (useNi())
        return aes_ni::decryptBlocks(ks, in, out, nblocks);
    for (size_t i = 0; i < nblocks; ++i)
        aes_portable::decryptBlock(ks, in + 16 * i, out + 16 * i);
}

void aesCbcEncrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks)
{
    if (useNi())
        return aes_ni::cbcEncrypt(ks, iv, in, out, nblocks);
    for (size_t i = 0; i < nblocks; ++i) {
        uint8_t x[16];
        xor16(x, in + 16 * i, iv);
        aes_portable::encryptBlock(ks, x, out + 16 * i);
        std::memcpy(iv, out + 16 * i, 16);
    }
}

void aesCbcDecrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks)
{
    if (useNi())
        return aes_ni::cbcDecrypt(ks, iv, in, out, nblocks);
    for (size_t i = 0; i < nblocks; ++i) {
        uint8_t c[16], p[16];
        std::memcpy(c, in + 16 * i, 16); // in and out may be the same buffer
        aes_portable::decryptBlock(ks, c, p);
        xor16(out + 16 * i, p, iv);
        std::memcpy(iv, c, 16);
    }
}

void aesCtrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
                  size_t nblocks)
{
#if defined(__x86_64__)
    if (cpuHas(kCpuVaes512 | kCpuAesNi | kCpuSsse3 | kCpuSse41))
        return aes_vaes::ctrBlocks(ks, counter, counter32, in, out, nblocks);
    if (cpuHas(kCpuVaes256 | kCpuAesNi | kCpuSsse3 | kCpuSse41))
        return aes_vaes256::ctrBlocks(ks, counter, counter32, in, out, nblocks);
#endif
    if (useNi())
        return aes_ni::ctrBlocks(ks, counter, counter32, in, out, nblocks);
    for (size_t i = 0; i < nblocks; ++i) {
        uint8_t k[16];
        aes_portable::encryptBlock(ks, counter, k);
        xor16(out + 16 * i, in + 16 * i, k);
        aesCounterAdd(counter, counter32, 1);
    }
}

} // namespace zandrel::crypto
