#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ostest {

bool runSelfUnderZone(const std::string &zone, const std::string &filter, std::string &output)
{
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    exe[n] = 0;
    const zdtest::CommandResult run =
        zdtest::runCommand("TZ='" + zone + "' '" + std::string(exe) + "' --gtest_filter='" + filter + "'", {},
                           zdtest::Stderr::Merge);
    output = run.out;
    return run.ok() && output.find("[       OK ]") != std::string::npos && output.find("SKIPPED") == std::string::npos;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace ostest
