// Random numbers below a bound and probable-prime tests.
#include "crypto/bignum/ZandrelMp.h"

#include <vector>

#include "crypto/bignum/MpGuard.h"
#include "crypto/bignum/MpMont.h"
#include "crypto/rng/ZandrelRand.h"

using namespace mpnat;

namespace {

// The odd primes below 2000, for trial division.
const std::vector<uint32_t> &smallPrimes()
{
    static const std::vector<uint32_t> primes = [] {
        std::vector<uint32_t> out;
        std::vector<bool> composite(2000, false);
        for (uint32_t i = 3; i < 2000; i += 2) {
            if (composite[i])
                continue;
            out.push_back(i);
            for (uint32_t j = i * i; j < 2000; j += 2 * i)
                composite[j] = true;
        }
        return out;
    }();
    return primes;
}

// Uniform in [0, bound) by rejection; false when the random source fails.
bool randomNatBelow(Nat &r, const Nat &bound)
{
    const size_t bits = bitLength(bound);
    const size_t bytes = (bits + 7) / 8;
    std::vector<unsigned char, WipingAllocator<unsigned char>> buf(bytes);
    for (;;) {
        if (!ZandrelRand::genRandomRaw(uint32_t(bytes), buf.data()))
            return false;
        if (bits % 8)
            buf[0] &= uint8_t((1u << (bits % 8)) - 1);
        fromBytes(r, buf.data(), bytes);
        if (compare(r, bound) < 0)
            return true;
    }
}

// One Miller-Rabin round with base a, for n - 1 = d * 2^s.
bool millerRabinRound(const Nat &n, const Nat &nMinus1, const Nat &d, size_t s, const Nat &a,
                      const MontContext &ctx)
{
    Nat x;
    powPublic(x, a, d, ctx);
    if ((x.size() == 1 && x[0] == 1) || compare(x, nMinus1) == 0)
        return true;
    for (size_t i = 1; i < s; ++i) {
        Nat t;
        mul(t, x, x);
        mpnat::divmod(nullptr, &x, t, n);
        if (compare(x, nMinus1) == 0)
            return true;
        if (x.size() == 1 && x[0] == 1)
            return false;
    }
    return false;
}

} // namespace

int ZandrelMp::randomBelow(const mp_int &bound, mp_int &out)
{
    if (bound.used == 0 || bound.sign)
        return MP_VAL;
    return guarded([&] {
        Nat r;
        if (!randomNatBelow(r, load(bound)))
            return int(MP_MEM);
        return store(out, r, 0);
    });
}

bool ZandrelMp::isProbablePrime(const mp_int &a, int rounds)
{
    if (a.sign)
        return false;
    return guarded([&] {
        const Nat n = load(a);
        if (n.empty() || (n.size() == 1 && n[0] < 2))
            return 0;
        if (!(n[0] & 1))
            return n.size() == 1 && n[0] == 2 ? 1 : 0;
        for (uint32_t p : smallPrimes()) {
            if (n.size() == 1 && n[0] == p)
                return 1;
            if (modSmall(n, p) == 0)
                return 0;
        }
        if (n.size() == 1 && n[0] < 2000 * 2000)
            return 1;
        Nat nMinus1, d;
        mpnat::sub(nMinus1, n, Nat{1});
        size_t s = 0;
        while (!testBit(nMinus1, s))
            ++s;
        shiftRight(d, nMinus1, s);
        MontContext ctx;
        ctx.init(n);
        Nat range, base;
        mpnat::sub(range, n, Nat{3}); // bases in [2, n - 2]
        for (int i = 0; i < rounds; ++i) {
            if (!randomNatBelow(base, range))
                return 0;
            addSmall(base, base, 2);
            if (!millerRabinRound(n, nMinus1, d, s, base, ctx))
                return 0;
        }
        return 1;
    }) == 1;
}
