#pragma once
// A drive map (LINKSCOUT_DRIVES) for one test, the earlier setting restored
// afterwards, and a look for files that a path left untranslated would have
// made in the current folder.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zdtest {

class DriveSetting {
public:
    explicit DriveSetting(const std::string &value)
    {
        if (const char *old = std::getenv("LINKSCOUT_DRIVES"))
            m_old = old;
        ::setenv("LINKSCOUT_DRIVES", value.c_str(), 1);
    }
    ~DriveSetting()
    {
        if (m_old)
            ::setenv("LINKSCOUT_DRIVES", m_old->c_str(), 1);
        else
            ::unsetenv("LINKSCOUT_DRIVES");
    }
    DriveSetting(const DriveSetting &) = delete;
    DriveSetting &operator=(const DriveSetting &) = delete;

private:
    std::optional<std::string> m_old;
};

// Names in the current folder that start with a drive letter and ':' (either case).
inline std::vector<std::string> driveNamedEntriesInCwd(char letter)
{
    std::vector<std::string> found;
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        const std::string name = e.path().filename().string();
        if (name.size() >= 2 && name[1] == ':' && (name[0] | 0x20) == (letter | 0x20))
            found.push_back(name);
    }
    return found;
}

} // namespace zdtest
