#include "devvol/fat/FatMemory.h"

void fatCopyMemory(void *destination, const void *source, size_t count)
{
    if (count)
        std::memmove(destination, source, count);
}

void fatFillMemory(void *destination, uint8_t value, size_t count)
{
    if (count)
        std::memset(destination, value, count);
}

int fatCompareMemory(const void *a, const void *b, size_t count)
{
    const auto *pa = static_cast<const uint8_t *>(a);
    const auto *pb = static_cast<const uint8_t *>(b);
    for (size_t i = 0; i < count; ++i)
        if (pa[i] != pb[i])
            return pa[i] - pb[i];
    return 0;
}

int fatFindChar(const char *text, int c)
{
    while (*text && *text != c)
        ++text;
    return *text;
}
