#pragma once
// Helpers shared by the OS-services tests: a scratch folder per test and
// re-running this binary under another time zone.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace ostest {

// A fresh empty folder for the running test, removed by the destructor.
using ScratchDir = zdtest::TempDir;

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
