// Reading the stored mapping lists: finding a page's list, walking the
// records of a delta list, and the one kind of code the lists cannot carry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codepages/CodePageData.h"

namespace codepagedata {

// The stored page entry of a code page, or null when it has no list.
const StoredPage *storedPageOf(int32_t codePage);

// Walks a delta list (the bytes after its two flag bytes) in list order:
// single(byte, unit) for each single-byte record, then pair(code, unit) for
// each two-byte record, the lead byte in the code's high half. A record cut
// off by the end stops the walk.
template <class Single, class Pair>
void walkDeltaList(const unsigned char *p, size_t n, Single &&single, Pair &&pair)
{
    const auto le16 = [p](size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); };
    size_t i = 0;
    unsigned char byte = 0;
    uint16_t unit = 0;
    for (; i < n && p[i] != 0; i += 3) {
        if (i + 3 > n)
            return;
        byte = static_cast<unsigned char>(byte + p[i]);
        unit = static_cast<uint16_t>(unit + le16(i + 1));
        single(byte, unit);
    }
    ++i;
    uint16_t code = 0;
    unit = 0;
    for (; i + 2 <= n && le16(i) != 0; i += 4) {
        if (i + 4 > n)
            return;
        code = static_cast<uint16_t>(code + le16(i));
        unit = static_cast<uint16_t>(unit + le16(i + 2));
        pair(code, unit);
    }
}

// The length of a code at p that the page's list does not carry, so that it
// is one bad sequence as a whole, or 0. EUC-JP's 8F announces a JIS X 0212
// character in the next two bytes: reading those as JIS X 0208 would give
// another character.
uint32_t unstoredSequenceLength(int32_t codePage, const unsigned char *p, size_t left);

} // namespace codepagedata
