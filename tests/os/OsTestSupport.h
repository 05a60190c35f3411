#pragma once
// Helpers shared by the OS-services tests: a scratch folder per test, peer
// commands, and re-running this binary under another time zone.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/buffers/DataBuffer.h"

namespace ostest {

// A fresh empty folder for the running test, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path &path() const { return m_path; }
    std::string file(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Output of a shell command (stdout only) and its exit status.
std::string runCommand(const std::string &command, int *status = nullptr);

// Runs this test binary with a gtest filter under TZ=zone; true when the child passed.
bool runSelfUnderZone(const std::string &zone, const std::string &filter, std::string &output);

// The buffer's bytes as a string, for comparisons.
inline std::string text(const DataBuffer &db)
{
    return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize());
}

void writeFile(const std::string &path, const std::string &bytes);
std::string readFile(const std::string &path);

} // namespace ostest
