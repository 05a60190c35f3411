#include "crypto/bignum/MpMont.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/platform/CpuFeatures.h"
#include "crypto/bignum/MpMontKernel.h"
#include "crypto/bignum/MpKernelSteps.h"

namespace mpnat {

namespace {

// All ones when a == b, else zero, without a branch.
inline u64 eqMask(u64 a, u64 b)
{
    const u64 x = a ^ b;
    return ((x | (0 - x)) >> 63) - 1;
}

} // namespace

namespace {

constexpr u64 kMask52 = (u64(1) << 52) - 1;

// The low 52 * digits bits of a as 52-bit digits.
void toDigits52(u64 *out, const Nat &a, size_t digits)
{
    for (size_t d = 0; d < digits; ++d) {
        const size_t bit = 52 * d, limb = bit / 64, off = bit % 64;
        u64 v = limb < a.size() ? a[limb] >> off : 0;
        if (off > 12 && limb + 1 < a.size())
            v |= a[limb + 1] << (64 - off);
        out[d] = v & kMask52;
    }
}

void fromDigits52(Nat &r, const u64 *digits, size_t count, size_t limbs)
{
    Nat out(limbs, 0);
    for (size_t d = 0; d < count; ++d) {
        const size_t bit = 52 * d, limb = bit / 64, off = bit % 64;
        if (limb < limbs)
            out[limb] |= digits[d] << off;
        if (off > 12 && limb + 1 < limbs)
            out[limb + 1] |= digits[d] >> (64 - off);
    }
    r.swap(out);
}

} // namespace

bool MontContext::init(const Nat &modulus)
{
    if (modulus.empty() || !(modulus[0] & 1))
        return false;
    m_modulus = modulus;
    // Newton's iteration doubles the correct low bits each step: 1, 2, 4, ... 64.
    u64 inv = 1;
    for (int i = 0; i < 7; ++i)
        inv *= 2 - modulus[0] * inv;
    m_n0 = 0 - inv;
    using namespace zandrel::crypto;
    if (cpuHas(kCpuIfma512) && initIfma())
        return true;
    m_kernel = cpuHas(kCpuBmi2 | kCpuAdx) ? Kernel::Adx : Kernel::Portable;
    m_avx2Select = cpuHas(kCpuAvx2);
    // A length of whole groups of four limbs: R = 2^(64k) only has to exceed n.
    m_k = (modulus.size() + 3) & ~size_t(3);
    m_n = modulus;
    m_n.resize(m_k, 0);
    Nat r2(2 * m_k + 1, 0);
    r2[2 * m_k] = 1;
    divmod(nullptr, &m_rr, r2, m_modulus);
    m_rr.resize(m_k, 0);
    return true;
}

bool MontContext::initIfma()
{
    const size_t bits = bitLength(m_modulus);
    // R = 2^(52 rounds) must exceed 4n; the values take whole vectors of eight
    // digits, but the products only as many rounds as R needs (20, not 24, for 1024 bits).
    const size_t rounds = (bits + 2 + 51) / 52, digits = (rounds + 7) & ~size_t(7);
    if (bits < 512 || digits > 80)
        return false;
    m_kernel = Kernel::Ifma;
    m_k = digits;
    m_rounds = rounds;
    m_n.assign(digits, 0);
    toDigits52(m_n.data(), m_modulus, digits);
    Nat r2, rr;
    shiftLeft(r2, Nat{1}, 2 * 52 * rounds);
    divmod(nullptr, &rr, r2, m_modulus);
    m_rr.assign(digits, 0);
    toDigits52(m_rr.data(), rr, digits);
    m_n0 &= kMask52;
    return true;
}

void MontContext::mul(u64 *r, const u64 *a, const u64 *b, u64 *t) const
{
    switch (m_kernel) {
    case Kernel::Ifma: return montMulIfma(r, a, b, m_n.data(), m_n0, m_k, m_rounds);
    case Kernel::Adx:
        if (windowLength(m_k))
            return montMulWindow(r, a, b, m_n.data(), m_n0, m_k, t);
        return montMulAdx(r, a, b, m_n.data(), m_n0, m_k, t);
    default: return montMulPortable(r, a, b, m_n.data(), m_n0, m_k, t);
    }
}

void MontContext::sqr(u64 *r, const u64 *a, u64 *t) const
{
    // The fixed lengths square in windowed rows; others from 32 limbs up with
    // each cross product once (below that the separate reduction costs what
    // the saved products do).
    if (m_kernel == Kernel::Adx && windowLength(m_k))
        return montSqrWindow(r, a, m_n.data(), m_n0, m_k, t);
    if (m_kernel == Kernel::Adx && m_k >= 32)
        return montSqrAdx(r, a, m_n.data(), m_n0, m_k, t);
    mul(r, a, a, t);
}

void MontContext::toMont(u64 *r, const Nat &a, u64 *scratch) const
{
    Nat words(m_k, 0);
    if (m_kernel == Kernel::Ifma)
        toDigits52(words.data(), a, m_k);
    else
        std::copy(a.begin(), a.end(), words.begin());
    mul(r, words.data(), m_rr.data(), scratch);
}

void MontContext::fromMont(Nat &r, const u64 *a, u64 *scratch) const
{
    fromMontTimes(r, a, Nat{1}, scratch);
}

void MontContext::fromMontTimes(Nat &r, const u64 *a, const Nat &b, u64 *scratch) const
{
    Nat words(m_k, 0), out(m_k);
    if (m_kernel == Kernel::Ifma)
        toDigits52(words.data(), b, m_k);
    else
        std::copy(b.begin(), b.end(), words.begin());
    mul(out.data(), a, words.data(), scratch);
    if (m_kernel == Kernel::Ifma) {
        // Below 2n: back to 64-bit limbs, then n off once by mask.
        const size_t limbs = m_modulus.size();
        Nat wide, n(m_modulus);
        fromDigits52(wide, out.data(), m_k, limbs + 1);
        n.resize(limbs + 1, 0);
        Nat reduced(limbs + 1);
        wide.push_back(0);
        montFinalSubtract(reduced.data(), wide.data(), n.data(), limbs + 1);
        out.swap(reduced);
    }
    normalize(out);
    r.swap(out);
}

namespace {

// The window width for a public exponent of that many bits: the table of odd
// powers costs 2^(w-1) products, each window saves about w - 1 of them.
int publicWindow(size_t bits)
{
    return bits > 512 ? 5 : bits > 64 ? 4 : bits > 24 ? 3 : 1;
}

// Sliding windows of at most w bits, each ending in a set bit: exp is the sum
// of digits[i] 2^i, every digit odd or zero.
std::vector<uint8_t> slidingDigits(const Nat &exp, size_t bits, int w)
{
    std::vector<uint8_t> digits(bits, 0);
    for (size_t i = bitLength(exp); i > 0;) {
        if (!testBit(exp, i - 1)) {
            --i;
            continue;
        }
        size_t len = size_t(w) < i ? size_t(w) : i;
        while (!testBit(exp, i - len))
            --len;
        unsigned value = 0;
        for (size_t b = 0; b < len; ++b)
            value = (value << 1) | unsigned(testBit(exp, i - 1 - b));
        digits[i - len] = uint8_t(value);
        i -= len;
    }
    return digits;
}

// The odd powers base^1, base^3, ... base^(2^w - 1) in Montgomery form.
Nat oddPowers(const Nat &base, int w, const MontContext &ctx, u64 *scratch)
{
    const size_t k = ctx.limbs(), count = size_t(1) << (w - 1);
    Nat table(count * k), sq(k);
    ctx.toMont(table.data(), base, scratch);
    if (count > 1)
        ctx.sqr(sq.data(), table.data(), scratch);
    for (size_t i = 1; i < count; ++i)
        ctx.mul(&table[i * k], &table[(i - 1) * k], sq.data(), scratch);
    return table;
}

// The product of bases[j]^exps[j] (each base below n) on one chain of
// squarings, every exponent with its own sliding windows. Variable time.
void powPublicProduct(Nat &r, const Nat *const *bases, const Nat *const *exps, size_t count, const MontContext &ctx)
{
    const size_t k = ctx.limbs();
    Nat scratch(ctx.scratchLimbs());
    size_t bits = 0;
    for (size_t j = 0; j < count; ++j)
        bits = std::max(bits, bitLength(*exps[j]));
    if (bits == 0) {
        Nat one{1};
        divmod(nullptr, &r, one, ctx.modulus());
        return;
    }
    std::vector<Nat> tables;
    std::vector<std::vector<uint8_t>> digits;
    for (size_t j = 0; j < count; ++j) {
        const int w = publicWindow(bitLength(*exps[j]));
        tables.push_back(oddPowers(*bases[j], w, ctx, scratch.data()));
        digits.push_back(slidingDigits(*exps[j], bits, w));
    }
    // One base, single-bit windows and an odd exponent: the last step
    // multiplies by the plain base instead, which leaves the plain result.
    const bool plainLast = count == 1 && publicWindow(bits) == 1 && testBit(*exps[0], 0) && bits > 1;
    Nat acc(k);
    bool started = false;
    for (size_t i = bits; i-- > 0;) {
        if (started)
            ctx.sqr(acc.data(), acc.data(), scratch.data());
        if (i == 0 && plainLast)
            return ctx.fromMontTimes(r, acc.data(), *bases[0], scratch.data());
        for (size_t j = 0; j < count; ++j) {
            if (!digits[j][i])
                continue;
            const u64 *entry = &tables[j][size_t(digits[j][i] >> 1) * k];
            if (started)
                ctx.mul(acc.data(), acc.data(), entry, scratch.data());
            else
                std::memcpy(acc.data(), entry, sizeof(u64) * k);
            started = true;
        }
    }
    ctx.fromMont(r, acc.data(), scratch.data());
}

} // namespace

void powPublic(Nat &r, const Nat &base, const Nat &exp, const MontContext &ctx)
{
    const Nat *bases[1] = {&base}, *exps[1] = {&exp};
    powPublicProduct(r, bases, exps, 1, ctx);
}

void powPublicPair(Nat &r, const Nat &base1, const Nat &exp1, const Nat &base2, const Nat &exp2,
                   const MontContext &ctx)
{
    const Nat *bases[2] = {&base1, &base2}, *exps[2] = {&exp1, &exp2};
    powPublicProduct(r, bases, exps, 2, ctx);
}

namespace {

// One fixed-window exponentiation in progress: the table of powers, the
// accumulator and the exponent padded to whole windows.
struct SecretPower {
    SecretPower(const Nat &base, const Nat &exp, size_t expBits, const MontContext &c)
        : ctx(c), k(c.limbs()), w(c.secretWindow(expBits)), count(size_t(1) << w), scratch(c.scratchLimbs()),
          table(count * k), acc(k), pick(k), e(exp)
    {
        Nat one{1}, rModN;
        divmod(nullptr, &rModN, one, ctx.modulus());
        ctx.toMont(table.data(), rModN, scratch.data());
        ctx.toMont(&table[k], base, scratch.data());
        for (size_t i = 2; i < count; ++i)
            ctx.mul(&table[i * k], &table[(i - 1) * k], &table[k], scratch.data());
        std::memcpy(acc.data(), table.data(), sizeof(u64) * k);
        e.resize((expBits + 63) / 64 + 1, 0);
    }

    // Reads every entry so that the memory access pattern is the same for all windows.
    void select(size_t win)
    {
        u64 value = 0;
        for (int b = w - 1; b >= 0; --b) {
            const size_t bit = win * size_t(w) + size_t(b);
            value = (value << 1) | ((e[bit / 64] >> (bit % 64)) & 1);
        }
        ctx.select(pick.data(), table.data(), count, value);
    }

    const MontContext &ctx;
    size_t k;
    int w;
    size_t count;
    Nat scratch, table, acc, pick, e;
};

// acc = acc * acc, or acc * pick, for every power; a pair shares one kernel call.
void step(SecretPower *const *powers, int n, bool withPick)
{
    if (n == 2 && MontContext::pairable(powers[0]->ctx, powers[1]->ctx)) {
        SecretPower &x = *powers[0], &y = *powers[1];
        MontContext::mulPair(x.ctx, x.acc.data(), x.acc.data(), withPick ? x.pick.data() : x.acc.data(), y.ctx,
                             y.acc.data(), y.acc.data(), withPick ? y.pick.data() : y.acc.data());
        return;
    }
    for (int p = 0; p < n; ++p) {
        SecretPower &x = *powers[p];
        if (withPick)
            x.ctx.mul(x.acc.data(), x.acc.data(), x.pick.data(), x.scratch.data());
        else
            x.ctx.sqr(x.acc.data(), x.acc.data(), x.scratch.data());
    }
}

void runWindows(SecretPower *const *powers, int n, size_t expBits)
{
    const int w = powers[0]->w;
    for (size_t win = (expBits + size_t(w) - 1) / size_t(w); win-- > 0;) {
        for (int s = 0; s < w; ++s)
            step(powers, n, false);
        for (int p = 0; p < n; ++p)
            powers[p]->select(win);
        step(powers, n, true);
    }
}

} // namespace

void MontContext::select(u64 *out, const u64 *table, size_t count, u64 index) const
{
    if (m_kernel == Kernel::Ifma)
        return selectIfma(out, table, count, m_k, index);
    if (m_avx2Select)
        return selectAvx2(out, table, count, m_k, index);
    u64 *__restrict dst = out;
    const u64 *__restrict entry = table;
    std::memset(dst, 0, sizeof(u64) * m_k);
    for (size_t idx = 0; idx < count; ++idx, entry += m_k) {
        const u64 mask = eqMask(idx, index);
        for (size_t j = 0; j < m_k; ++j)
            dst[j] |= entry[j] & mask;
    }
}

int MontContext::secretWindow(size_t expBits) const
{
    // The 64-bit kernels' squarings cost less than their products, which a
    // wider window saves; the IFMA kernel keeps its narrower one.
    const size_t wide = m_kernel == Kernel::Ifma ? 1024 : 512;
    return expBits > wide ? 5 : 4;
}

bool MontContext::pairable(const MontContext &x, const MontContext &y)
{
    return x.m_kernel == Kernel::Ifma && y.m_kernel == Kernel::Ifma && x.m_k == y.m_k && x.m_rounds == y.m_rounds;
}

void MontContext::mulPair(const MontContext &x, u64 *rx, const u64 *ax, const u64 *bx, const MontContext &y, u64 *ry,
                          const u64 *ay, const u64 *by)
{
    montMulIfmaPair({rx, ax, bx, x.m_n.data(), x.m_n0}, {ry, ay, by, y.m_n.data(), y.m_n0}, x.m_k, x.m_rounds);
}

void powSecret(Nat &r, const Nat &base, const Nat &exp, size_t expBits, const MontContext &ctx)
{
    SecretPower power(base, exp, expBits, ctx);
    SecretPower *powers[1] = {&power};
    runWindows(powers, 1, expBits);
    ctx.fromMont(r, power.acc.data(), power.scratch.data());
}

void powSecretPair(Nat &r1, const Nat &base1, const Nat &exp1, const MontContext &ctx1, Nat &r2, const Nat &base2,
                   const Nat &exp2, const MontContext &ctx2, size_t expBits)
{
    SecretPower first(base1, exp1, expBits, ctx1), second(base2, exp2, expBits, ctx2);
    SecretPower *powers[2] = {&first, &second};
    runWindows(powers, 2, expBits);
    ctx1.fromMont(r1, first.acc.data(), first.scratch.data());
    ctx2.fromMont(r2, second.acc.data(), second.scratch.data());
}

} // namespace mpnat
