#include "crypto/bignum/MpMontKernel.h"

#include <immintrin.h>

namespace mpnat {

// Every entry is loaded and blended under a mask made from its index, four
// limbs a vector, sixteen limbs at a time so that each entry's mask is made
// once per pass: the pattern of reads is the same for any index.
__attribute__((target("avx2"))) void selectAvx2(u64 *out, const u64 *table, size_t count, size_t k, u64 index)
{
    const __m256i want = _mm256_set1_epi64x(static_cast<long long>(index));
    for (size_t j = 0; j < k; j += 16) {
        const size_t vectors = (k - j < 16 ? k - j : 16) / 4;
        __m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                          _mm256_setzero_si256()};
        for (size_t idx = 0; idx < count; ++idx) {
            const __m256i hit = _mm256_cmpeq_epi64(_mm256_set1_epi64x(static_cast<long long>(idx)), want);
            const u64 *entry = table + idx * k + j;
            for (size_t v = 0; v < 4; ++v)
                if (v < vectors) {
                    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(entry + 4 * v));
                    acc[v] = _mm256_or_si256(acc[v], _mm256_and_si256(e, hit));
                }
        }
        for (size_t v = 0; v < vectors; ++v)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + j + 4 * v), acc[v]);
    }
}

} // namespace mpnat
