#include "crypto/kernels/GhashKernel.h"

#include <cstring>

#include "core/platform/ByteOrder.h"

namespace zandrel::crypto {
namespace {

// V * x: the block shifts one bit toward its end, the bit that leaves folds back as 0xE1.
constexpr void mulX(uint8_t v[16])
{
    bool carry = v[15] & 1;
    for (int i = 15; i > 0; --i)
        v[i] = uint8_t((v[i] >> 1) | (v[i - 1] << 7));
    v[0] = uint8_t(v[0] >> 1);
    if (carry)
        v[0] ^= 0xE1;
}

struct Reduction {
    uint8_t r[256][2];
};

// What the byte leaving position 15 adds to bytes 0 and 1 when a block is multiplied by x^8.
constexpr Reduction makeReduction()
{
    Reduction t{};
    for (int z = 0; z < 256; ++z) {
        uint8_t v[16] = {};
        v[15] = uint8_t(z);
        for (int k = 0; k < 8; ++k)
            mulX(v);
        t.r[z][0] = v[0];
        t.r[z][1] = v[1];
    }
    return t;
}

constexpr Reduction kReduction = makeReduction();

} // namespace

void gcm_gf_mult(const uint8_t a[16], const uint8_t b[16], uint8_t out[16])
{
    uint8_t z[16] = {}, v[16];
    std::memcpy(v, b, 16);
    for (int i = 0; i < 128; ++i) {
        if (a[i >> 3] & (0x80 >> (i & 7)))
            for (int k = 0; k < 16; ++k)
                z[k] ^= v[k];
        mulX(v);
    }
    std::memcpy(out, z, 16);
}

void ghashBuildTable(const uint8_t H[16], GhashTable &table)
{
    uint8_t basis[8][16];
    std::memcpy(basis[0], H, 16);
    for (int k = 1; k < 8; ++k) {
        std::memcpy(basis[k], basis[k - 1], 16);
        mulX(basis[k]);
    }
    // Row 0 by linearity: byte value b is the sum of its bits, bit 0x80 >> k meaning x^k.
    std::memset(table.t[0][0], 0, 16);
    for (int b = 1; b < 256; ++b) {
        int low = b & -b, k = 7 - __builtin_ctz(unsigned(low));
        for (int j = 0; j < 16; ++j)
            table.t[0][b][j] = table.t[0][b ^ low][j] ^ basis[k][j];
    }
    for (int i = 1; i < 16; ++i)
        for (int b = 0; b < 256; ++b) {
            const uint8_t *prev = table.t[i - 1][b];
            uint8_t *e = table.t[i][b];
            uint8_t z = prev[15];
            std::memmove(e + 1, prev, 15);
            e[0] = kReduction.r[z][0];
            e[1] ^= kReduction.r[z][1];
        }
}

void ghashMulTable(const GhashTable &table, uint8_t X[16])
{
    uint64_t z0 = 0, z1 = 0;
    for (int i = 0; i < 16; ++i) {
        const uint8_t *e = table.t[i][X[i]];
        z0 ^= load64le(e);
        z1 ^= load64le(e + 8);
    }
    store64le(X, z0);
    store64le(X + 8, z1);
}

} // namespace zandrel::crypto
