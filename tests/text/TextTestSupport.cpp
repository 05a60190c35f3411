/*
 * Turns byte strings into readable test failures and produces expected or actual conversion
 * results for the tests to compare. Python supplies the independent answers, EncodingConvert the
 * library's own.
 */
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/PythonPeer.h"
#include "text/EncodingConvert.h"

namespace texttest {

std::string hex(const Bytes &b)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        if (!s.empty())
            s += ' ';
        s += kHex[c >> 4];
        s += kHex[c & 15];
    }
    return s;
}

std::string firstDifference(const Bytes &ours, const Bytes &expected)
{
    if (ours == expected)
        return "";
    size_t i = 0;
    // If one string is a prefix of the other, the loop stops at the shorter length and that offset
    // is reported.
    while (i < ours.size() && i < expected.size() && ours[i] == expected[i])
        ++i;
    // Starts the 24-byte window up to 8 bytes early, to show context.
    const size_t from = i > 8 ? i - 8 : 0;
    return "at " + std::to_string(i) + " of " + std::to_string(ours.size()) + "/" + std::to_string(expected.size()) +
           ": ours [" + hex(ours.substr(from, 24)) + "] expected [" + hex(expected.substr(from, 24)) + "]";
}

Bytes runPython(const std::string &script, const Bytes &input)
{
    zdtest::CommandResult r = zdtest::runPython(script, input);
    // A failure is recorded but does not stop the test; whatever output arrived is still returned.
    EXPECT_TRUE(r.ok()) << "python failed: " << script;
    return r.out;
}

Bytes pythonEncode(const std::string &codec, const Bytes &utf8)
{
    return runPython("import sys\nsys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('" + codec +
                         "'))\n",
                     utf8);
}

Bytes convert(int32_t from, int32_t to, const Bytes &in, bool *ok)
{
    EncodingConvert conv;
    LogNull log;
    DataBuffer out;
    const bool r = conv.EncConvert(from, to, u8(in), static_cast<uint32_t>(in.size()), out, log);
    if (ok)
        *ok = r;
    return bytesOf(out);
}

Bytes utf16le(const std::vector<uint32_t> &codePoints)
{
    Bytes b;
    auto unit = [&](uint32_t u) {
        b += static_cast<char>(u & 0xFF);
        b += static_cast<char>(u >> 8);
    };
    for (uint32_t cp : codePoints) {
        if (cp >= 0x10000) {
            // For 0x1F600 the offset is 0xF600, giving D83D and DE00, stored as 3D D8 00 DE.
            unit(0xD800 | ((cp - 0x10000) >> 10));
            unit(0xDC00 | ((cp - 0x10000) & 0x3FF));
        } else {
            // Surrogate values pass unchanged, so lone ones can be built.
            unit(cp);
        }
    }
    return b;
}

} // namespace texttest
