#include "crypto/bignum/MpMont.h"

#include "core/platform/CpuFeatures.h"
#include "crypto/bignum/MpMontKernel.h"

#include <cstring>

namespace mpnat {

namespace {

// All ones when a == b, else zero, without a branch.
inline u64 eqMask(u64 a, u64 b)
{
    const u64 x = a ^ b;
    return ((x | (0 - x)) >> 63) - 1;
}

} // namespace

bool MontContext::init(const Nat &modulus)
{
    if (modulus.empty() || !(modulus[0] & 1))
        return false;
    // A length of whole groups of four limbs: R = 2^(64k) only has to exceed n.
    m_k = (modulus.size() + 3) & ~size_t(3);
    m_modulus = modulus;
    m_n = modulus;
    m_n.resize(m_k, 0);
    m_adx = zandrel::crypto::cpuHas(zandrel::crypto::kCpuBmi2 | zandrel::crypto::kCpuAdx);
    // Newton's iteration doubles the correct low bits each step: 1, 2, 4, ... 64.
    u64 inv = 1;
    for (int i = 0; i < 7; ++i)
        inv *= 2 - modulus[0] * inv;
    m_n0 = 0 - inv;
    Nat r2(2 * m_k + 1, 0);
    r2[2 * m_k] = 1;
    divmod(nullptr, &m_rr, r2, m_modulus);
    m_rr.resize(m_k, 0);
    return true;
}

void MontContext::mul(u64 *r, const u64 *a, const u64 *b, u64 *t) const
{
    if (m_adx)
        montMulAdx(r, a, b, m_n.data(), m_n0, m_k, t);
    else
        montMulPortable(r, a, b, m_n.data(), m_n0, m_k, t);
}

void MontContext::toMont(u64 *r, const Nat &a, u64 *scratch) const
{
    Nat padded(a);
    padded.resize(m_k, 0);
    mul(r, padded.data(), m_rr.data(), scratch);
}

void MontContext::fromMont(Nat &r, const u64 *a, u64 *scratch) const
{
    Nat one(m_k, 0), out(m_k);
    one[0] = 1;
    mul(out.data(), a, one.data(), scratch);
    normalize(out);
    r.swap(out);
}

void powPublic(Nat &r, const Nat &base, const Nat &exp, const MontContext &ctx)
{
    const size_t k = ctx.limbs();
    Nat scratch(ctx.scratchLimbs());
    const size_t bits = bitLength(exp);
    if (bits == 0) {
        Nat one{1};
        divmod(nullptr, &r, one, ctx.modulus());
        return;
    }
    const int w = bits > 512 ? 5 : bits > 64 ? 4 : bits > 16 ? 3 : 1;
    // Odd powers base^1, base^3, ... base^(2^w - 1).
    const size_t count = size_t(1) << (w - 1);
    Nat table(count * k), sq(k), acc(k);
    ctx.toMont(table.data(), base, scratch.data());
    ctx.mul(sq.data(), table.data(), table.data(), scratch.data());
    for (size_t i = 1; i < count; ++i)
        ctx.mul(&table[i * k], &table[(i - 1) * k], sq.data(), scratch.data());
    bool started = false;
    size_t i = bits;
    while (i > 0) {
        if (!testBit(exp, i - 1)) {
            if (started)
                ctx.mul(acc.data(), acc.data(), acc.data(), scratch.data());
            --i;
            continue;
        }
        // The longest window of at most w bits that ends in a set bit.
        size_t len = size_t(w) < i ? size_t(w) : i;
        while (!testBit(exp, i - len))
            --len;
        u64 value = 0;
        for (size_t b = 0; b < len; ++b)
            value = (value << 1) | u64(testBit(exp, i - 1 - b));
        const u64 *entry = &table[(value >> 1) * k];
        if (!started) {
            std::memcpy(acc.data(), entry, sizeof(u64) * k);
            started = true;
        } else {
            for (size_t s = 0; s < len; ++s)
                ctx.mul(acc.data(), acc.data(), acc.data(), scratch.data());
            ctx.mul(acc.data(), acc.data(), entry, scratch.data());
        }
        i -= len;
    }
    ctx.fromMont(r, acc.data(), scratch.data());
}

void powSecret(Nat &r, const Nat &base, const Nat &exp, size_t expBits, const MontContext &ctx)
{
    const size_t k = ctx.limbs();
    Nat scratch(ctx.scratchLimbs());
    const int w = expBits > 256 ? 5 : 4;
    const size_t count = size_t(1) << w;
    Nat table(count * k), acc(k), pick(k);
    Nat one{1};
    Nat rModN;
    divmod(nullptr, &rModN, one, ctx.modulus());
    ctx.toMont(table.data(), rModN, scratch.data());
    ctx.toMont(&table[k], base, scratch.data());
    for (size_t i = 2; i < count; ++i)
        ctx.mul(&table[i * k], &table[(i - 1) * k], &table[k], scratch.data());
    std::memcpy(acc.data(), table.data(), sizeof(u64) * k);
    Nat e(exp);
    e.resize((expBits + 63) / 64 + 1, 0);
    const size_t windows = (expBits + w - 1) / w;
    for (size_t win = windows; win-- > 0;) {
        for (int s = 0; s < w; ++s)
            ctx.mul(acc.data(), acc.data(), acc.data(), scratch.data());
        u64 value = 0;
        for (int b = w - 1; b >= 0; --b) {
            const size_t bit = win * size_t(w) + size_t(b);
            value = (value << 1) | ((e[bit / 64] >> (bit % 64)) & 1);
        }
        // Read every entry so that the memory access pattern is the same for all windows.
        std::memset(pick.data(), 0, sizeof(u64) * k);
        for (size_t idx = 0; idx < count; ++idx) {
            const u64 mask = eqMask(idx, value);
            const u64 *entry = &table[idx * k];
            for (size_t j = 0; j < k; ++j)
                pick[j] |= entry[j] & mask;
        }
        ctx.mul(acc.data(), acc.data(), pick.data(), scratch.data());
    }
    ctx.fromMont(r, acc.data(), scratch.data());
}

} // namespace mpnat
