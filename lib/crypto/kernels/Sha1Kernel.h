// The SHA-1 compression function (FIPS 180-4) over whole 64-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

void sha1Compress(uint32_t state[5], const uint8_t *blocks, size_t nblocks);

void sha1CompressPortable(uint32_t state[5], const uint8_t *blocks, size_t nblocks);
void sha1CompressShaNi(uint32_t state[5], const uint8_t *blocks, size_t nblocks);
void sha1CompressAvx2(uint32_t state[5], const uint8_t *blocks, size_t nblocks);

} // namespace zandrel::crypto
