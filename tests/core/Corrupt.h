// Plays memory corruption of a live object: clears the first byte after the
// vtable pointer that holds a given value (a validity tag or magic byte).
#pragma once

#include <cstddef>
#include <cstring>

template <typename T> bool corruptByte(T &obj, unsigned char value)
{
    unsigned char *p = reinterpret_cast<unsigned char *>(&obj);
    for (size_t i = sizeof(void *); i < sizeof(T); ++i)
        if (p[i] == value) {
            p[i] = 0;
            return true;
        }
    return false;
}
