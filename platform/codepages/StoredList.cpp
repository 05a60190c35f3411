#include "platform/codepages/StoredList.h"

#include <algorithm>

namespace codepagedata {

const StoredPage *storedPageOf(int32_t codePage)
{
    const StoredPage *begin = kStoredPages;
    const StoredPage *end = begin + kNumStoredPages;
    const StoredPage *it = std::lower_bound(begin, end, codePage,
                                            [](const StoredPage &p, int32_t cp) { return p.codePage < cp; });
    return (it != end && it->codePage == codePage) ? it : nullptr;
}

uint32_t unstoredSequenceLength(int32_t codePage, const unsigned char *p, size_t left)
{
    if (codePage != 51932 || left == 0 || p[0] != 0x8F)
        return 0;
    uint32_t n = 1;
    while (n < 3 && n < left && p[n] >= 0xA1 && p[n] <= 0xFE)
        ++n;
    return n;
}

} // namespace codepagedata
