// A fresh folder for a program's files (a benchmark's, a fuzz target's, a
// test's through TempDir) under the system's temporary folder ($TMPDIR, else
// /tmp) or a folder given, removed with everything in it when the object ends.
// Held in a static, it also goes when the program ends through std::exit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zdtest {

class ScratchFolder {
public:
    // No folder (an empty path) when the temporary folder is none or refuses it.
    explicit ScratchFolder(std::string_view prefix, std::filesystem::path base = {})
    {
        std::error_code noTemp;
        if (base.empty())
            base = std::filesystem::temp_directory_path(noTemp);
        std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
        if (!noTemp && mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        // Tests take rights away from their own files; give them back to remove them.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // Empty when no folder could be made.
    const std::string &path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

} // namespace zdtest
