// The SHA-256 compression function (FIPS 180-4) over whole 64-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

void sha256Compress(uint32_t state[8], const uint8_t *blocks, size_t nblocks);

void sha256CompressPortable(uint32_t state[8], const uint8_t *blocks, size_t nblocks);
void sha256CompressShaNi(uint32_t state[8], const uint8_t *blocks, size_t nblocks);
void sha256CompressAvx2(uint32_t state[8], const uint8_t *blocks, size_t nblocks);

extern const uint32_t kSha256RoundConstants[64];

} // namespace zandrel::crypto
