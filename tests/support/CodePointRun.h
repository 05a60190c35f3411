// Text of many distinct characters, for names whose Punycode would be costly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zdtest {

// UTF-8 of n code points from first on, each one more than the last
// (first + n must stay below the surrogates or above them).
inline std::string codePointRun(uint32_t first, size_t n)
{
    std::string out;
    for (uint32_t cp = first; cp < first + n; ++cp) {
        if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
        }
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace zdtest
