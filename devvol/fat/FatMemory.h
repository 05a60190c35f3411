#pragma once
// Byte helpers of the FAT module, and the little-endian field access of its
// on-disk structures.
#include <cstddef>
#include <cstdint>
#include <cstring>

void fatCopyMemory(void *destination, const void *source, size_t count);
void fatFillMemory(void *destination, uint8_t value, size_t count);
// 0 when equal, else the difference of the first unequal bytes (a minus b).
int fatCompareMemory(const void *a, const void *b, size_t count);
// Non-zero when c occurs in the NUL-terminated string (0 is never found).
int fatFindChar(const char *text, int c);

inline uint16_t fatLoad16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t fatLoad32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void fatStore16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void fatStore32(uint8_t *p, uint32_t v)
{
    fatStore16(p, uint16_t(v));
    fatStore16(p + 2, uint16_t(v >> 16));
}
