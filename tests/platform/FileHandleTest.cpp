// CreateFileW's TRUNCATE_EXISTING over Windows-form paths: the file is cut by
// path and then opened, so a FUSE volume (fusefat) keeps its clusters right.
#include "platform/win32/FileHandle.h"

#include <gtest/gtest.h>

#include "tests/support/DriveSetting.h"
#include "tests/support/FatImage.h"
#include "tests/support/FusefatMount.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using zdtest::DriveSetting;

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Replaces the file's content the way the program rewrites its control record.
bool rewrite(const wchar_t *path, const std::string &bytes)
{
    HANDLE file = win32::CreateFileW(path, win32::GENERIC_WRITE, 0, nullptr, win32::TRUNCATE_EXISTING,
                                     win32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = win32::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return win32::CloseHandle(file) && ok && written == bytes.size();
}

std::string record(const char *version) { return std::string(version) + std::string(1024 - std::strlen(version), '\0'); }

TEST(FileHandle, TruncateExistingRewritesOnlyAnExistingFileWithWriteAccess)
{
    zdtest::TempDir root;
    DriveSetting drives("E=" + root.path().string() + ":/nonexistent.img");
    writeAll(root.file("AppVer.txt"), std::string(3000, 'x'));

    ASSERT_TRUE(rewrite(L"E:\\AppVer.txt", record("120")));
    EXPECT_EQ(readAll(root.file("AppVer.txt")), record("120"));

    // A missing file is not made.
    EXPECT_FALSE(rewrite(L"E:\\Missing.txt", "new"));
    EXPECT_FALSE(std::filesystem::exists(root.file("Missing.txt")));

    // Truncating needs write access; without it the file is left as it was.
    HANDLE reader = win32::CreateFileW(L"E:\\AppVer.txt", win32::GENERIC_READ, 0, nullptr, win32::TRUNCATE_EXISTING,
                                       win32::FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(readAll(root.file("AppVer.txt")), record("120"));
}

TEST(FileHandle, TruncateExistingOnFusefatLeavesAConsistentVolume)
{
    zdtest::TempDir root;
    const std::string image = root.file("dev.img"), mountPoint = root.file("mnt");
    std::filesystem::create_directory(mountPoint);
    zdtest::makeFatImage(image, "", 4096);
    writeAll(root.file("AppVer.txt"), record("100"));
    zdtest::mustMtools("mcopy", image, root.file("AppVer.txt") + " ::AppVer.txt");

    zdtest::FusefatMount mount;
    ASSERT_TRUE(mount.mount(image, mountPoint, true)) << "fusefat is needed for this test: " << mount.why();
    {
        DriveSetting drives("E=" + mountPoint + ":" + image);
        for (const char *version : {"101", "1000", "102"})
            ASSERT_TRUE(rewrite(L"E:\\AppVer.txt", record(version))) << version;
    }
    ASSERT_TRUE(mount.unmount());

    bool clean = false;
    std::string report = zdtest::fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;
    zdtest::mustMtools("mcopy", image, "-n ::AppVer.txt " + root.file("back.txt"));
    EXPECT_EQ(readAll(root.file("back.txt")), record("102"));
}

} // namespace
