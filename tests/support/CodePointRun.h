// Text of many distinct characters, for names whose Punycode would be costly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/strings/Utf8Codec.h"

namespace zdtest {

// UTF-8 of n code points from first on, each one more than the last
// (first + n must stay below the surrogates or above them).
inline std::string codePointRun(uint32_t first, size_t n)
{
    std::string out;
    for (uint32_t cp = first; cp < first + n; ++cp) {
        unsigned char bytes[6];
        out.append(reinterpret_cast<const char *>(bytes), utf8codec::encode(cp, true, bytes) - bytes);
    }
    return out;
}

} // namespace zdtest
