// The CRC-32 (zip, gzip) kernels behind ZipCRC. They work on the register
// itself (not complemented) with the 16 slicing tables that ZipCRC builds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::compress {

// 16 tables of 256 entries; table 0 is the classic byte-at-a-time table.
constexpr size_t kCrcSlices = 16;

// Portable slicing-by-16.
uint32_t crc32Slicing(uint32_t reg, const uint8_t *data, size_t length, const uint32_t *tables);

// Carry-less multiplication folding (PCLMULQDQ); only call when crc32ClmulUsable().
uint32_t crc32Clmul(uint32_t reg, const uint8_t *data, size_t length, const uint32_t *tables);
bool crc32ClmulUsable();

} // namespace zandrel::compress
