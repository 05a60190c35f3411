// Almost-Montgomery multiplication on 52-bit digits with AVX-512 IFMA (after
// Gueron and Krasnov): eight digits per vector, the products' low and high
// halves added in separate steps, the accumulators shifted down one digit per
// digit of b. Inputs below 2n give a result below 2n when 2^(52L) > 4n, for
// L the digits taken from b (the rounds), which may be fewer than the vectors hold.
#include "crypto/bignum/MpMontKernel.h"

#include <type_traits>

#include "crypto/kernels/Avx512Intrinsics.h"

namespace mpnat {

namespace {

constexpr u64 kMask52 = (u64(1) << 52) - 1;

// r = the digits d (each below 2^63) carried into 52-bit digits, in constant time:
// one pass of every digit's carry into the next leaves carries of 0 or 1,
// which then ripple as in an adder: a digit receives one when the digit
// below generates one (exceeds 2^52 - 1) or passes one on (equals it).
template <int V> __attribute__((target("avx512f"), always_inline)) inline void carryDigits(__m512i (&d)[V], u64 *r)
{
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
    __m512i below = _mm512_setzero_si512();
    for (int v = 0; v < V; ++v) {
        const __m512i carry = _mm512_srli_epi64(d[v], 52);
        d[v] = _mm512_add_epi64(_mm512_and_si512(d[v], mask), _mm512_alignr_epi64(carry, below, 7));
        below = carry;
    }
    // A bit per digit.
    using Bits = std::conditional_t<(8 * V <= 64), u64, unsigned __int128>;
    Bits generate = 0, propagate = 0;
    for (int v = 0; v < V; ++v) {
        generate |= Bits(_mm512_cmpgt_epu64_mask(d[v], mask)) << (8 * v);
        propagate |= Bits(_mm512_cmpeq_epu64_mask(d[v], mask)) << (8 * v);
    }
    const Bits receive = ((generate << 1) + propagate) ^ propagate;
    const __m512i one = _mm512_set1_epi64(1);
    for (int v = 0; v < V; ++v) {
        const __mmask8 inc = static_cast<__mmask8>(receive >> (8 * v));
        _mm512_storeu_si512(r + 8 * v, _mm512_and_si512(_mm512_mask_add_epi64(d[v], inc, d[v], one), mask));
    }
}

template <int V> __attribute__((target("avx512f"))) void carryLoaded(u64 *r, const u64 *d)
{
    __m512i v[V];
    for (int i = 0; i < V; ++i)
        v[i] = _mm512_loadu_si512(d + 8 * i);
    carryDigits<V>(v, r);
}

// P independent products in lockstep, each on two accumulators (the a * b_i
// and the m * n products), shifted down one digit per digit of b. The low two
// digits are kept in scalars as well: m comes from the scalar digit 0 without
// a round trip through the vectors, and the vectors' digit 1 is read a round
// before it is needed, so the lane extract is off the chain of dependent steps.
template <int V, int P> struct Amm {
    const u64 *a[P], *b[P], *n[P];
    u64 n0[P];
    u64 *r[P];
    // Digits of b taken, at most 8V: the digits above are zero in every operand.
    int rounds;

    __attribute__((target("avx512f,avx512ifma"))) void run() const
    {
        using u128 = unsigned __int128;
        __m512i A[P][V], N[P][V], X[P][V + 1], Y[P][V + 1];
        u64 s0[P], s1[P];
        for (int p = 0; p < P; ++p) {
            for (int v = 0; v < V; ++v) {
                A[p][v] = _mm512_loadu_si512(a[p] + 8 * v);
                N[p][v] = _mm512_loadu_si512(n[p] + 8 * v);
                X[p][v] = _mm512_setzero_si512();
                Y[p][v] = _mm512_setzero_si512();
            }
            X[p][V] = _mm512_setzero_si512();
            Y[p][V] = _mm512_setzero_si512();
            s0[p] = s1[p] = 0;
        }
        for (int i = 0; i < rounds; ++i) {
            for (int p = 0; p < P; ++p) {
                const u64 bi = b[p][i];
                const u128 ta0 = u128(a[p][0]) * bi, ta1 = u128(a[p][1]) * bi;
                const u64 t = s0[p] + (u64(ta0) & kMask52);
                const u64 m = (t * n0[p]) & kMask52;
                // t + (n[0] m mod 2^52) is a multiple of 2^52: its carry, without the product.
                const u64 carry = (t + kMask52) >> 52;
                const u128 q0 = u128(n[p][0]) * m, q1 = u128(n[p][1]) * m;
                // Digit 1 with what this round adds to it becomes digit 0.
                s0[p] = s1[p] + u64(ta0 >> 52) + (u64(ta1) & kMask52) + u64(q0 >> 52) + (u64(q1) & kMask52) + carry;
                const __m512i bv = _mm512_set1_epi64(static_cast<long long>(bi));
                const __m512i mv = _mm512_set1_epi64(static_cast<long long>(m));
                for (int v = 0; v < V; ++v) {
                    X[p][v] = _mm512_madd52lo_epu64(X[p][v], A[p][v], bv);
                    Y[p][v] = _mm512_madd52lo_epu64(Y[p][v], N[p][v], mv);
                }
                for (int v = 0; v < V; ++v) {
                    X[p][v] = _mm512_alignr_epi64(X[p][v + 1], X[p][v], 1);
                    Y[p][v] = _mm512_alignr_epi64(Y[p][v + 1], Y[p][v], 1);
                }
                for (int v = 0; v < V; ++v) {
                    X[p][v] = _mm512_madd52hi_epu64(X[p][v], A[p][v], bv);
                    Y[p][v] = _mm512_madd52hi_epu64(Y[p][v], N[p][v], mv);
                }
                // The vectors' lanes 0 and 1 are the scalars' from here on.
                const __m128i low = _mm512_castsi512_si128(_mm512_add_epi64(X[p][0], Y[p][0]));
                s1[p] = static_cast<u64>(_mm_extract_epi64(low, 1));
            }
        }
        for (int p = 0; p < P; ++p) {
            __m512i d[V];
            for (int v = 0; v < V; ++v)
                d[v] = _mm512_add_epi64(X[p][v], Y[p][v]);
            d[0] = _mm512_mask_set1_epi64(d[0], 1, static_cast<long long>(s0[p]));
            carryDigits<V>(d, r[p]);
        }
    }
};

// f(std::integral_constant<int, V>()) for the vectors of eight digits that digits fill.
template <class F> void withVectors(size_t digits, F f)
{
    switch (digits / 8) {
    case 2: return f(std::integral_constant<int, 2>());
    case 3: return f(std::integral_constant<int, 3>());
    case 4: return f(std::integral_constant<int, 4>());
    case 5: return f(std::integral_constant<int, 5>());
    case 6: return f(std::integral_constant<int, 6>());
    case 7: return f(std::integral_constant<int, 7>());
    case 8: return f(std::integral_constant<int, 8>());
    case 9: return f(std::integral_constant<int, 9>());
    default: return f(std::integral_constant<int, 10>());
    }
}

template <int P> void dispatch(const MontOperands *ops, size_t digits, size_t rounds)
{
    withVectors(digits, [&](auto vectors) {
        constexpr int V = decltype(vectors)::value;
        Amm<V, P> amm;
        amm.rounds = int(rounds);
        for (int p = 0; p < P; ++p) {
            amm.a[p] = ops[p].a;
            amm.b[p] = ops[p].b;
            amm.n[p] = ops[p].n;
            amm.n0[p] = ops[p].n0;
            amm.r[p] = ops[p].r;
        }
        amm.run();
    });
}

} // namespace

__attribute__((target("avx512f"))) void selectIfma(u64 *out, const u64 *table, size_t count, size_t digits,
                                                   u64 index)
{
    const __m512i want = _mm512_set1_epi64(static_cast<long long>(index));
    for (size_t j = 0; j < digits; j += 8) {
        __m512i acc = _mm512_setzero_si512();
        for (size_t idx = 0; idx < count; ++idx) {
            const __mmask8 hit = _mm512_cmpeq_epi64_mask(_mm512_set1_epi64(static_cast<long long>(idx)), want);
            acc = _mm512_mask_mov_epi64(acc, hit, _mm512_loadu_si512(table + idx * digits + j));
        }
        _mm512_storeu_si512(out + j, acc);
    }
}

void carryIfma(u64 *r, const u64 *d, size_t digits)
{
    withVectors(digits, [&](auto vectors) { carryLoaded<decltype(vectors)::value>(r, d); });
}

void montMulIfma(u64 *r, const u64 *a, const u64 *b, const u64 *n, u64 n0, size_t digits, size_t rounds)
{
    const MontOperands op{r, a, b, n, n0};
    dispatch<1>(&op, digits, rounds);
}

void montMulIfmaPair(const MontOperands &first, const MontOperands &second, size_t digits, size_t rounds)
{
    const MontOperands ops[2] = {first, second};
    dispatch<2>(ops, digits, rounds);
}

} // namespace mpnat
