// Poly1305's block loop over four lanes (AVX2) or eight (AVX-512), for long
// messages: with n lanes, lane k takes every n-th block from block k, each
// step multiplies by r^n, and the last step lane k by r^(n-k), so that the
// lanes sum to the scalar result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

// h: the accumulator in five 26-bit limbs (partly reduced), updated in place.
// rPow[k]: r^(k+1) in five 26-bit limbs. nblocks: a non-zero multiple of 4
// full 16-byte blocks, each with its 2^128 bit.
void poly1305Blocks4Avx2(uint64_t h[5], const uint32_t rPow[4][5], const uint8_t *m, size_t nblocks);
// The same over eight lanes (AVX-512): rPow holds r^1..r^8, nblocks is a
// non-zero multiple of 8.
void poly1305Blocks8Avx512(uint64_t h[5], const uint32_t rPow[8][5], const uint8_t *m, size_t nblocks);

} // namespace zandrel::crypto
