// The two-block layout of the SHA AVX2 kernels: one block per 128-bit
// lane, words byte-swapped on the way in, and each lane's words stored into
// its own block's array on the way out.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

namespace zandrel::crypto::sha2 {

// Sixteen bytes of each block, first's in the low lane; byteSwap reverses
// the bytes of each word.
__attribute__((target("avx2"), always_inline)) inline __m256i loadTwoLanes(const uint8_t *first,
                                                                          const uint8_t *second, __m256i byteSwap)
{
    __m256i x = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(second)), 1);
    return _mm256_shuffle_epi8(x, byteSwap);
}

// Sixteen bytes of each block as four big-endian 32-bit words.
__attribute__((target("avx2"), always_inline)) inline __m256i loadTwoLanes32(const uint8_t *first,
                                                                            const uint8_t *second)
{
    const __m256i byteSwap = _mm256_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL,
                                               0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    return loadTwoLanes(first, second, byteSwap);
}

// The low lane's words to first, the high lane's to second (both 16-byte aligned).
template <class Word>
__attribute__((target("avx2"), always_inline)) inline void storeTwoLanes(Word *first, Word *second, __m256i words)
{
    _mm_store_si128(reinterpret_cast<__m128i *>(first), _mm256_castsi256_si128(words));
    _mm_store_si128(reinterpret_cast<__m128i *>(second), _mm256_extracti128_si256(words, 1));
}

} // namespace zandrel::crypto::sha2

#endif
