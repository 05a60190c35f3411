// The run's scratch folder: one fresh folder under $TMPDIR (default /tmp),
// made by benchcheck::start before any benchmark runs, for every file the
// benchmarks and their peers write. start points TMPDIR at it, so that the
// peers' own temporary files land there too. It is a function-local static
// made before every other static that holds its files, so it is destroyed
// after them: it goes, with everything in it, when main returns or the
// program calls std::exit, whether the rows passed or failed.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/ScratchFolder.h"

namespace benchcheck {

inline const zdtest::ScratchFolder &scratchFolder()
{
    static const zdtest::ScratchFolder folder("zd-bench-");
    return folder;
}

// The scratch folder, and a file (or folder) name in it; start has made it.
inline const std::string &scratchDir() { return scratchFolder().path(); }
inline std::string scratchPath(std::string_view name) { return scratchFolder().file(name); }

// A fresh folder inside the scratch folder, for a row that needs one of its
// own. The program ends (exit 1, the scratch folder removed) when none can be made.
inline std::string scratchSubfolder(std::string_view prefix)
{
    std::string pattern = scratchPath(std::string(prefix) + "XXXXXX");
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "FAILED: cannot make a folder in %s: %s\n", scratchDir().c_str(), std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

// Makes the scratch folder; false, with the reason on stderr, when TMPDIR
// names no folder or the folder cannot be made there.
inline bool makeScratch()
{
    std::error_code noTemp;
    const std::filesystem::path base = std::filesystem::temp_directory_path(noTemp);
    if (noTemp) {
        const char *tmpdir = std::getenv("TMPDIR");
        std::fprintf(stderr, "FAILED: TMPDIR (%s) names no folder for the benchmarks' scratch files: %s\n",
                     tmpdir ? tmpdir : "unset", noTemp.message().c_str());
        return false;
    }
    if (scratchFolder().path().empty()) {
        std::fprintf(stderr, "FAILED: cannot make a scratch folder in %s: %s\n", base.c_str(), std::strerror(errno));
        return false;
    }
    // Peers that run as another user (sshd reading the test account's keys)
    // must pass through it to their own folders, as through /tmp.
    std::error_code ignored;
    std::filesystem::permissions(scratchDir(), std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add, ignored);
    ::setenv("TMPDIR", scratchDir().c_str(), 1);
    return true;
}

} // namespace benchcheck
