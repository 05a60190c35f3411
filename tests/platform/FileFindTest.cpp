// Folder searches over Windows-form paths: every matching entry exactly once,
// the ".*" rule for names without an extension, and the error codes a caller
// tells "nothing matched" from "no such folder" by.
#include "platform/win32/FileFind.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include "tests/support/DriveSetting.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every name a search returns, sorted; empty with the error when none.
std::vector<std::wstring> search(const wchar_t *pattern, uint32_t *error = nullptr)
{
    std::vector<std::wstring> names;
    win32::WIN32_FIND_DATAW data;
    HANDLE h = win32::FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = win32::GetLastError();
        return names;
    }
    do
        names.push_back(data.cFileName);
    while (win32::FindNextFileW(h, &data));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_NO_MORE_FILES_CODE);
    EXPECT_TRUE(win32::FindClose(h));
    std::sort(names.begin(), names.end());
    return names;
}

class FileFind : public ::testing::Test {
protected:
    FileFind() : drives("E=" + dir.path().string())
    {
        std::filesystem::create_directory(dir.path() / "Font");
        for (const char *name : {"Font/Font.012", "Font/Font", "Font/Other.txt", "Font/font.013"})
            std::ofstream(dir.path() / name) << "x";
        std::filesystem::create_directory(dir.path() / "Font" / "Sub.d");
    }
    zdtest::TempDir dir;
    zdtest::DriveSetting drives;
};

TEST_F(FileFind, ReturnsEachMatchOnce)
{
    struct Case {
        const wchar_t *pattern;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"E:\\Font\\*", {L".", L"..", L"Font", L"Font.012", L"Other.txt", L"Sub.d", L"font.013"}},
        {L"E:\\Font\\Font.*", {L"Font", L"Font.012", L"font.013"}},
        {L"E:\\Font\\*.txt", {L"Other.txt"}},
        {L"E:\\Font\\?ont.01?", {L"Font.012", L"font.013"}},
        {L"E:/Font/OTHER.TXT", {L"Other.txt"}},
        // A drive root lists no "." or "..".
        {L"E:\\*", {L"Font"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search(c.pattern), c.names) << std::filesystem::path(c.pattern).string();
}

TEST_F(FileFind, FolderEntriesCarryTheirAttributes)
{
    win32::WIN32_FIND_DATAW data;
    HANDLE h = win32::FindFirstFileW(L"E:\\Font\\Sub.*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.nFileSizeLow, 0u);
    win32::FindClose(h);
}

TEST_F(FileFind, TellsNoMatchFromNoFolder)
{
    struct Case {
        const wchar_t *pattern;
        uint32_t error;
    } cases[] = {
        {L"E:\\Font\\*.none", win32::ERROR_FILE_NOT_FOUND_CODE},
        {L"E:\\Missing\\*", win32::ERROR_PATH_NOT_FOUND_CODE},
        {L"Q:\\Font\\*", win32::ERROR_PATH_NOT_FOUND_CODE},
        {L"E:\\Font\\", win32::ERROR_PATH_NOT_FOUND_CODE},
    };
    for (const Case &c : cases) {
        uint32_t error = 0;
        EXPECT_TRUE(search(c.pattern, &error).empty());
        EXPECT_EQ(error, c.error) << std::filesystem::path(c.pattern).string();
    }
}

} // namespace
