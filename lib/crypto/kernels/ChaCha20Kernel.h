// The ChaCha20 block function (RFC 8439) over whole 64-byte blocks, with an
// AVX2 eight-block variant chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

// out = in XOR key stream for nblocks blocks (in may be null: out receives the
// key stream itself). Word 12 of the state counts blocks and carries into word 13.
void chacha20Blocks(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t nblocks);

// The portable, AVX2 and AVX-512 bodies; the wide ones handle groups of 8 or
// 16 blocks that do not carry out of word 12.
void chacha20BlocksPortable(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t nblocks);
void chacha20Blocks8Avx2(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups);
void chacha20Blocks16Avx512(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups);

struct Poly1305Scalar;
// The AVX2 body with Poly1305 absorbing 32 full 16-byte blocks from auth per
// group in scalar code between the rounds (crypto/kernels/Poly1305Scalar.h):
// auth may be the input, or output of earlier groups. Needs BMI2 as well.
void chacha20Poly1305Blocks8Avx2(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups,
                                 Poly1305Scalar &poly, const uint8_t *auth);

} // namespace zandrel::crypto
