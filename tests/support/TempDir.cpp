#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zdtest {

TempDir::TempDir()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "zd";
    for (char &c : name)
        if (c == '/' || c == ' ')
            c = '_';
    std::string pattern = (std::filesystem::temp_directory_path() / ("zd-" + name.substr(0, 120) + "-XXXXXX")).string();
    const char *made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    m_path = made;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests take rights away from their own files; give them back to remove them.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace zdtest
