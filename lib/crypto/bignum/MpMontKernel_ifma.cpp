// Almost-Montgomery multiplication on 52-bit digits with AVX-512 IFMA (after
// Gueron and Krasnov): eight digits per vector, the products' low and high
// halves added in separate steps, the accumulator shifted down one digit per
// digit of b. Inputs below 2n give a result below 2n when 2^(52L) > 4n, for
// L the digits taken from b (the rounds), which may be fewer than the vectors hold.
#include "crypto/bignum/MpMontKernel.h"

#include <type_traits>

#include "crypto/kernels/Avx512Intrinsics.h"

namespace mpnat {

namespace {

constexpr u64 kMask52 = (u64(1) << 52) - 1;

// P independent products in lockstep: one product's chain of dependent steps
// (lane extract, scalar multiply, broadcast) is latency-bound, two overlap.
template <int V, int P> struct Amm {
    const u64 *a[P], *b[P], *n[P];
    u64 n0[P];
    u64 *r[P];
    // Digits of b taken, at most 8V: the digits above are zero in every operand.
    int rounds;

    __attribute__((target("avx512f,avx512ifma"))) void run() const
    {
        __m512i A[P][V], N[P][V], acc[P][V + 1];
        for (int p = 0; p < P; ++p) {
            for (int v = 0; v < V; ++v) {
                A[p][v] = _mm512_loadu_si512(a[p] + 8 * v);
                N[p][v] = _mm512_loadu_si512(n[p] + 8 * v);
                acc[p][v] = _mm512_setzero_si512();
            }
            acc[p][V] = _mm512_setzero_si512();
        }
        for (int i = 0; i < rounds; ++i) {
            __m512i bi[P], mv[P];
            u64 low[P], m[P];
            for (int p = 0; p < P; ++p) {
                bi[p] = _mm512_set1_epi64(static_cast<long long>(b[p][i]));
                for (int v = 0; v < V; ++v)
                    acc[p][v] = _mm512_madd52lo_epu64(acc[p][v], A[p][v], bi[p]);
                low[p] = static_cast<u64>(_mm_cvtsi128_si64(_mm512_castsi512_si128(acc[p][0])));
            }
            for (int p = 0; p < P; ++p) {
                m[p] = (low[p] * n0[p]) & kMask52;
                mv[p] = _mm512_set1_epi64(static_cast<long long>(m[p]));
                for (int v = 0; v < V; ++v)
                    acc[p][v] = _mm512_madd52lo_epu64(acc[p][v], N[p][v], mv[p]);
            }
            for (int p = 0; p < P; ++p) {
                // The low digit is now a multiple of 2^52: its carry rides into the next digit.
                const u64 carry = (low[p] + ((n[p][0] * m[p]) & kMask52)) >> 52;
                for (int v = 0; v < V; ++v)
                    acc[p][v] = _mm512_alignr_epi64(acc[p][v + 1], acc[p][v], 1);
                acc[p][0] = _mm512_mask_add_epi64(acc[p][0], 1, acc[p][0],
                                                  _mm512_set1_epi64(static_cast<long long>(carry)));
                for (int v = 0; v < V; ++v) {
                    acc[p][v] = _mm512_madd52hi_epu64(acc[p][v], A[p][v], bi[p]);
                    acc[p][v] = _mm512_madd52hi_epu64(acc[p][v], N[p][v], mv[p]);
                }
            }
        }
        for (int p = 0; p < P; ++p) {
            alignas(64) u64 digits[8 * V];
            for (int v = 0; v < V; ++v)
                _mm512_store_si512(digits + 8 * v, acc[p][v]);
            u64 carry = 0;
            for (int j = 0; j < 8 * V; ++j) {
                const u64 x = digits[j] + carry;
                r[p][j] = x & kMask52;
                carry = x >> 52;
            }
        }
    }
};

template <int P> void dispatch(const MontOperands *ops, size_t digits, size_t rounds)
{
    auto go = [&](auto vectors) {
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
    };
    switch (digits / 8) {
    case 2: return go(std::integral_constant<int, 2>());
    case 3: return go(std::integral_constant<int, 3>());
    case 4: return go(std::integral_constant<int, 4>());
    case 5: return go(std::integral_constant<int, 5>());
    case 6: return go(std::integral_constant<int, 6>());
    case 7: return go(std::integral_constant<int, 7>());
    case 8: return go(std::integral_constant<int, 8>());
    case 9: return go(std::integral_constant<int, 9>());
    default: return go(std::integral_constant<int, 10>());
    }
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
