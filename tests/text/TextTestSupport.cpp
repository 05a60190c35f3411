#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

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
    while (i < ours.size() && i < expected.size() && ours[i] == expected[i])
        ++i;
    const size_t from = i > 8 ? i - 8 : 0;
    return "at " + std::to_string(i) + " of " + std::to_string(ours.size()) + "/" + std::to_string(expected.size()) +
           ": ours [" + hex(ours.substr(from, 24)) + "] expected [" + hex(expected.substr(from, 24)) + "]";
}

Bytes runPython(const std::string &script, const Bytes &input)
{
    char inPath[] = "/tmp/zd_text_inXXXXXX";
    char pyPath[] = "/tmp/zd_text_pyXXXXXX";
    const int inFd = mkstemp(inPath);
    const int pyFd = mkstemp(pyPath);
    EXPECT_GE(inFd, 0);
    EXPECT_GE(pyFd, 0);
    EXPECT_EQ(write(inFd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    EXPECT_EQ(write(pyFd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(inFd);
    close(pyFd);
    const std::string cmd = std::string(ZD_PYTHON) + " " + pyPath + " < " + inPath;
    FILE *p = popen(cmd.c_str(), "r");
    Bytes out;
    char buf[65536];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = p ? pclose(p) : -1;
    unlink(inPath);
    unlink(pyPath);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python failed: " << script;
    return out;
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
            unit(0xD800 | ((cp - 0x10000) >> 10));
            unit(0xDC00 | ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return b;
}

} // namespace texttest
