// The SHA-512 compression function (FIPS 180-4) over whole 128-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

void sha512Compress(uint64_t state[8], const uint8_t *blocks, size_t nblocks);

void sha512CompressPortable(uint64_t state[8], const uint8_t *blocks, size_t nblocks);
void sha512CompressAvx2(uint64_t state[8], const uint8_t *blocks, size_t nblocks);
void sha512CompressAvx512(uint64_t state[8], const uint8_t *blocks, size_t nblocks);

extern const uint64_t kSha512RoundConstants[80];

} // namespace zandrel::crypto
