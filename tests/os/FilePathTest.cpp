#include "OsTestSupport.h"

#include "core/strings/XString.h"
#include "os/fs/FilePath.h"
#include "os/fs/OsPath.h"
#include "os/fs/WildcardMatch.h"

#include <gtest/gtest.h>

#include "tests/support/DriveSetting.h"

#include <cstdlib>

namespace {

using P = _zdFilePath;

TEST(FilePath, LongPathForms)
{
    EXPECT_EQ(P::longPath("C:\\data\\a.txt"), "\\\\?\\C:\\data\\a.txt");
    EXPECT_EQ(P::longPath("\\\\srv\\share\\a.txt"), "\\\\?\\UNC\\srv\\share\\a.txt");
    EXPECT_EQ(P::longPath("\\\\?\\C:\\x"), "\\\\?\\C:\\x");
    EXPECT_EQ(P::longPath("NUL"), "NUL");
    EXPECT_EQ(P::longPath("/tmp/a/./b/../c"), "\\\\?\\\\tmp\\a\\c");
    EXPECT_EQ(P::fullPath("C:/a/./b/../c/"), "C:\\a\\c\\");
    const std::string cwd = currentDirWindowsForm();
    EXPECT_EQ(P::fullPath("x\\y"), cwd + "\\x\\y");
}

TEST(FilePath, SanitizeKeepsOnlyADriveColon)
{
    struct Case { const char *in; bool reserved; const char *out; };
    const Case cases[] = {
        {"C:\\logs\\12:30.txt", false, "C:\\logs\\12_30.txt"},
        {"report:1.txt", false, "report_1.txt"},  // a colon at index 6 is no drive colon
        {"ab:cd", false, "ab_cd"},
        {"1:\\x", false, "1_\\x"},
        {":x", false, ":x"},
        {"\\\\?\\C:\\a?b", false, "\\\\?\\C:\\a_b"},
        {"\\\\?\\C:\\a:b", false, "\\\\?\\C:\\a_b"},
        {"a|b<c>d\"e*f?g", false, "a_b_c_d_e_f_g"},
        {"li\rne\n.txt", false, "line.txt"},
        {"C:\\out\\aux.dat", true, "C:\\out\\_aux.dat"},
        {"C:\\out\\com10.txt", true, "C:\\out\\com10.txt"},
        {"LPT1.log", true, "_LPT1.log"},
        {"C:\\out\\CLOCK$.x", true, "C:\\out\\_CLOCK$.x"},
        {"C:\\out\\aux.dat", false, "C:\\out\\aux.dat"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(P::sanitized(c.in, c.reserved, nullptr), c.out) << c.in;
}

TEST(FilePath, NamesRootsAndJoins)
{
    EXPECT_EQ(P::fileName("C:\\dir\\"), "");
    EXPECT_EQ(P::fileName("C:\\dir\\file.txt"), "file.txt");
    EXPECT_EQ(P::fileName("file.txt"), "file.txt");
    EXPECT_EQ(P::fileName("sub/file.txt"), "file.txt");
    XString f("file.txt");
    P::stripFileName(f);
    EXPECT_STREQ(f.getUtf8(), "");
    XString g("C:\\dir\\file.txt");
    P::stripFileName(g);
    EXPECT_STREQ(g.getUtf8(), "C:\\dir\\");

    struct Join { const char *base, *part, *out; };
    const Join joins[] = {
        {"C:\\a", "..\\b", "C:\\a\\..\\b"}, {"C:\\a\\b", "..", "C:\\a\\"}, {"", ".", ""},
        {"C:/a/", "x", "C:\\a\\x"},         {"C:\\a", "C:\\x\\y", "C:\\a\\x\\y"}, {"", "p/q", "p\\q"},
        {" C:\\a ", ".", "C:\\a"},
    };
    for (const Join &j : joins)
        EXPECT_EQ(P::joined(j.base, j.part), j.out) << j.base << " + " << j.part;

    const std::pair<const char *, const char *> roots[] = {
        {"C:\\dir\\f", "dir\\f"}, {"\\\\srv\\share\\dir\\f", "dir\\f"}, {"\\\\srv\\share", ""},
        {"\\\\?\\UNC\\srv\\share\\d", "d"}, {"\\\\?\\C:\\x", "x"}, {"\\\\lead", ""}, {"\\x", "x"},
    };
    for (const auto &r : roots)
        EXPECT_EQ(P::withoutRoot(r.first), r.second) << r.first;

    const std::pair<const char *, const char *> parents[] = {
        {"C:\\a\\b\\", "C:\\a\\"}, {"C:\\a\\b", "C:\\a\\"}, {"C:\\", "C:"}, {"name", "name"}, {"", ""},
    };
    for (const auto &p : parents)
        EXPECT_EQ(P::parentDirectory(p.first), p.second) << p.first;

    EXPECT_TRUE(P::isAbsolutePath(" \\x"));
    EXPECT_TRUE(P::isAbsolutePath("/x"));
    EXPECT_TRUE(P::isAbsolutePath("C:x"));
    EXPECT_TRUE(P::isAbsolutePath("x:"));
    EXPECT_FALSE(P::isAbsolutePath("rel\\x"));
    EXPECT_FALSE(P::isAbsolutePath(nullptr));
    EXPECT_EQ(P::placedInDirectory(" C:/t ", "x\\report.tmp"), "C:\\t\\report.tmp");
}

TEST(OsPath, TranslatesAtTheSystemCall)
{
    ostest::ScratchDir dir;
    zdtest::DriveSetting drives("E=" + dir.path().string() + ":");
    EXPECT_EQ(toOsPath("E:\\Linkscout\\App\\AppVer.txt"), dir.path().string() + "/Linkscout/App/AppVer.txt");
    EXPECT_EQ(toOsPath("\\\\?\\e:\\x"), dir.path().string() + "/x");
    EXPECT_FALSE(toOsPath("Q:\\x"));
    EXPECT_FALSE(toOsPath("\\\\srv\\share\\x"));
    EXPECT_FALSE(toOsPath("\\\\?\\UNC\\srv\\share\\x"));
    EXPECT_EQ(toOsPath("\\tmp\\a"), "/tmp/a");
    EXPECT_EQ(toOsPath("\\\\?\\\\tmp\\a"), "/tmp/a");
    EXPECT_EQ(toOsPath("rel\\a"), "rel/a");
}

TEST(WildcardMatch, WindowsSearchPatterns)
{
    struct Case { const char *name, *pattern; bool match; };
    const Case cases[] = {
        {"readme", "*.*", true},   {"a.txt", "*.TXT", true},   {"a.txtx", "*.txt", false},
        {"abc", "a?c", true},      {"ac", "a?c", false},       {"x.tar.gz", "*.gz", true},
        {"", "*", true},           {"abc", "", false},         {"aXbXc", "a*b*c", true},
        {"abcd", "a*d*", true},    {"NOTES.TXT", "notes.txt", true}, {"mississippi", "m*iss*ppi", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowsWildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

} // namespace
