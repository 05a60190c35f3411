// The ChaCha20 block function (RFC 8439) over whole 64-byte blocks, with an
// AVX2 eight-block variant chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

// out = in XOR key stream for nblocks blocks (in may be null: out receives the
// key stream itself). Word 12 of the state counts blocks and carries into word 13.
void chacha20Blocks(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t nblocks);

// The portable and AVX2 bodies; the AVX2 one handles a multiple of 8 blocks
// that does not carry out of word 12.
void chacha20BlocksPortable(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t nblocks);
void chacha20Blocks8Avx2(uint32_t state[16], const uint8_t *in, uint8_t *out, size_t groups);

} // namespace zandrel::crypto
