// The SHA-512 compression function (FIPS 180-4) over whole 128-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

void sha512Compress(uint64_t state[8], const uint8_t *blocks, size_t nblocks);

} // namespace zandrel::crypto
