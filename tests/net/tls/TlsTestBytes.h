// Byte helpers of the TLS tests: hex texts and the scripts' byte patterns.
#pragma once

#include <string>
#include <vector>

namespace tlstest {

using Bytes = std::vector<unsigned char>;

inline Bytes hex(const std::string &h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<unsigned char>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return b;
}

// Byte i is (start + 7 i) mod 256, as pattern() in the python scripts.
inline Bytes pattern(size_t n, unsigned start)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(start + 7 * i);
    return b;
}

} // namespace tlstest
