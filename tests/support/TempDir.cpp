/*
 * Names a scratch folder after the running test and throws when it cannot be made, so a TempDir
 * that exists has a usable path.
 */
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zdtest {

namespace {

std::string folderPrefix()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "zd";
    // A slash, as in parameterized test names, would make the prefix a path through folders that
    // do not exist.
    for (char &c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return "zd-" + name.substr(0, 120) + "-";
}

} // namespace

TempDir::TempDir() : m_folder(folderPrefix()), m_path(m_folder.path())
{
    if (m_folder.path().empty())
        throw std::runtime_error("cannot make a temporary folder for " + folderPrefix());
}

} // namespace zdtest
