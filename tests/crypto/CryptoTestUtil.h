// Helpers shared by the crypto tests: hex, peers run through a shell, and the
// loop that repeats a check under every instruction-set variant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/CpuFeatures.h"

namespace cryptotest {

using Bytes = std::vector<uint8_t>;

inline Bytes fromHex(const std::string &hex)
{
    Bytes out;
    int hi = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (hi < 0) hi = v;
        else { out.push_back(uint8_t(hi * 16 + v)); hi = -1; }
    }
    return out;
}

inline std::string toHex(const uint8_t *p, size_t n)
{
    static const char *d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) { s += d[p[i] >> 4]; s += d[p[i] & 15]; }
    return s;
}
inline std::string toHex(const Bytes &b) { return toHex(b.data(), b.size()); }

inline Bytes asBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Deterministic test data (xorshift), so failures reproduce.
inline Bytes pseudoRandom(size_t n, uint32_t seed)
{
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto &v : b) { x ^= x << 13; x ^= x >> 17; x ^= x << 5; v = uint8_t(x >> 24); }
    return b;
}

// Runs the command with the bytes on its standard input and returns its standard output.
std::string runPeer(const std::string &command, const Bytes &input);
// Writes bytes to a fresh temporary file and returns its path.
std::string writeTempFile(const Bytes &data, const std::string &suffix);

// The named instruction-set variants to repeat a check under.
struct CpuVariant {
    const char *name;
    uint32_t mask;
};
std::vector<CpuVariant> cpuVariants();

// Runs body once per available variant with the feature mask set, restoring it afterwards.
void forEachCpuVariant(const std::function<void(const char *name)> &body);

} // namespace cryptotest

namespace cryptotest {


// Runs every case through the Python peer in one process; the hex results in order.
std::vector<std::string> runPythonPeer(const std::vector<std::string> &jsonCases);

} // namespace cryptotest
