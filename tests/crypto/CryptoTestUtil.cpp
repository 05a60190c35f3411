#include "tests/crypto/CryptoTestUtil.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "tests/support/Command.h"

using namespace zandrel::crypto;

namespace cryptotest {

std::string writeTempFile(const Bytes &data, const std::string &suffix)
{
    char path[] = "/tmp/zdcryptoXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    std::string p = std::string(path) + suffix;
    std::rename(path, p.c_str());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
    return p;
}

std::string runPeer(const std::string &command, const Bytes &input)
{
    return zdtest::runCommand(command, std::string_view(reinterpret_cast<const char *>(input.data()), input.size()),
                              zdtest::Stderr::Drop)
        .out;
}

std::vector<CpuVariant> cpuVariants()
{
    std::vector<CpuVariant> all = {
        {"portable", 0},
        {"ssse3", kCpuSsse3 | kCpuSse41},
        {"aesni", kCpuAesNi | kCpuSsse3 | kCpuSse41},
        {"aesni+pclmul", kCpuAesNi | kCpuPclmul | kCpuSsse3 | kCpuSse41},
        {"bmi2", kCpuBmi2},
        {"avx2", kCpuAvx2 | kCpuSsse3 | kCpuSse41 | kCpuBmi2},
        {"avx512", kCpuAvx512 | kCpuAvx2 | kCpuSsse3 | kCpuSse41},
        {"shani", kCpuShaNi | kCpuSsse3 | kCpuSse41},
        {"vaes256", kCpuVaes256 | kCpuAvx2 | kCpuAesNi | kCpuPclmul | kCpuSsse3 | kCpuSse41},
        {"vaes256+vpclmul256", kCpuVaes256 | kCpuVpclmul256 | kCpuAvx2 | kCpuAesNi | kCpuPclmul | kCpuSsse3 | kCpuSse41},
        {"vaes512", kCpuVaes512 | kCpuAesNi | kCpuPclmul | kCpuSsse3 | kCpuSse41},
        {"vaes512+vpclmul512", kCpuVaes512 | kCpuVpclmul512 | kCpuAesNi | kCpuPclmul | kCpuSsse3 | kCpuSse41},
        {"all", ~0u},
    };
    std::vector<CpuVariant> out;
    for (auto &v : all)
        if (v.mask == 0 || v.mask == ~0u || (cpuDetected() & v.mask) == v.mask)
            out.push_back(v);
    return out;
}

void forEachCpuVariant(const std::function<void(const char *name)> &body)
{
    for (auto &v : cpuVariants()) {
        uint32_t old = setCpuFeatureMask(v.mask);
        body(v.name);
        setCpuFeatureMask(old);
    }
}

} // namespace cryptotest

namespace cryptotest {

std::vector<std::string> runPythonPeer(const std::vector<std::string> &jsonCases)
{
    std::string all = "[";
    for (size_t i = 0; i < jsonCases.size(); ++i)
        all += (i ? "," : "") + jsonCases[i];
    all += "]";
    std::string path = writeTempFile(Bytes(all.begin(), all.end()), ".json");
    std::string out = runPeer(std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR + "/tests/crypto/crypto_peer.py " + path, {});
    std::remove(path.c_str());
    std::vector<std::string> results;
    // The output is a JSON list of hex strings.
    for (size_t p = out.find('"'); p != std::string::npos; p = out.find('"', p + 1)) {
        size_t q = out.find('"', p + 1);
        if (q == std::string::npos)
            break;
        results.push_back(out.substr(p + 1, q - p - 1));
        p = q;
    }
    return results;
}

} // namespace cryptotest
