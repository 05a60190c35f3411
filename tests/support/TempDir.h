#pragma once
// A fresh empty folder for a test, removed with everything in it at the end.
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/ScratchFolder.h"

namespace zdtest {

class TempDir {
public:
    // Under the system's temporary folder, named after the running test.
    TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string file(std::string_view name) const { return (m_path / name).string(); }

private:
    ScratchFolder m_folder;
    std::filesystem::path m_path;
};

} // namespace zdtest
