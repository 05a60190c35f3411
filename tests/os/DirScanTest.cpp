#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/fs/FileInfo.h"
#include "os/fs/FileList.h"
#include "os/fs/FileList2.h"
#include "os/fs/FindFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The archive paths of a list's entries, in list order.
std::vector<std::string> archivePaths(_zdFileList &list)
{
    std::vector<std::string> paths;
    for (int i = 0; i < list.getNumEntries(); ++i) {
        XString a;
        list.getArchivePath(i, a);
        paths.push_back(a.getUtf8());
    }
    return paths;
}

// a.txt, NOTES.TXT, readme, notes.txtx, .hidden.txt, sub/b.txt, sub/deep/c.txt, link -> outside
class DirScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = m_dir.file("data");
        fs::create_directories(root + "/sub/deep");
        fs::create_directories(m_dir.file("outside"));
        for (const char *f : {"a.txt", "NOTES.TXT", "readme", "notes.txtx", ".hidden.txt", "sub/b.txt", "sub/deep/c.txt"})
            ostest::writeFile(root + "/" + f, f);
        ostest::writeFile(m_dir.file("outside/o.txt"), "o");
        fs::create_directory_symlink(m_dir.file("outside"), root + "/link");
    }

    std::set<std::string> scan(const char *pattern, bool recurse, bool dirMode = false, int max = 0)
    {
        _zdFileList2 list;
        XString base(root.c_str());
        list.setBaseDir(base);
        list.setPatternUtf8(pattern);
        list.setRecurse(recurse);
        list.setDirectoryMode(dirMode);
        RecordingLog log;
        EXPECT_TRUE(list.addFilesMax(max, nullptr, nullptr, nullptr, nullptr, log));
        std::set<std::string> rel;
        for (list.resetCursor(); list.hasCurrent(); list.nextFile()) {
            XString r;
            list.getCurRelativePath(r);
            rel.insert(r.getUtf8());
        }
        return rel;
    }

    ostest::ScratchDir m_dir;
    std::string root;
};

TEST_F(DirScanTest, PatternsAndExtensionFilter)
{
    using S = std::set<std::string>;
    EXPECT_EQ(scan("*.txt", false), (S{".hidden.txt", "NOTES.TXT", "a.txt"}));
    EXPECT_EQ(scan("", false), (S{".hidden.txt", "NOTES.TXT", "a.txt", "notes.txtx", "readme"}));  // a directory link is no file
    EXPECT_EQ(scan("*.", false), S{});
    EXPECT_EQ(scan("*.txt", true),
              (S{".hidden.txt", "NOTES.TXT", "a.txt", "sub\\b.txt", "sub\\deep\\c.txt"}));
    EXPECT_EQ(scan("*", true, true), (S{"link", "sub", "sub\\deep"}));  // the link is listed, never entered
    EXPECT_EQ(scan("*", false, false, 2).size(), 2u);
}

TEST_F(DirScanTest, HiddenFilesAndMissingBase)
{
    _zdFileList2 list;
    XString base(root.c_str());
    list.setBaseDir(base);
    list.setIncludeHidden(false);
    RecordingLog log;
    ASSERT_TRUE(list.addFiles(nullptr, nullptr, nullptr, nullptr, log));
    EXPECT_EQ(list.getCount(), 4);

    _zdFileList2 missing;
    XString nowhere(m_dir.file("nowhere").c_str());
    missing.setBaseDir(nowhere);
    EXPECT_TRUE(missing.addFiles(nullptr, nullptr, nullptr, nullptr, log));
    EXPECT_EQ(missing.getCount(), 0);
    missing.setRecurse(true);
    EXPECT_FALSE(missing.addFiles(nullptr, nullptr, nullptr, nullptr, log));
    EXPECT_TRUE(log.hasError("FindFirst on sub-directory failed."));
}

TEST_F(DirScanTest, SortedListingsOfOneDirectory)
{
    RecordingLog log;
    XString base(root.c_str()), star("*");
    ExtPtrArray files;
    files.setOwnsItems(true);
    files.appendNewSb("~first");
    ASSERT_TRUE(_zdFileList2::getFilesInDirectory(base, star, nullptr, nullptr, files, log));
    ASSERT_EQ(files.getSize(), 6);  // the five files of data and the item held before
    for (int i = 1; i < files.getSize(); ++i)
        EXPECT_LT(std::string(files.sbAt(i - 1)->getString()), std::string(files.sbAt(i)->getString()));
    ExtPtrArray dirs;
    dirs.setOwnsItems(true);
    ASSERT_TRUE(_zdFileList2::getDirsInDirectory(base, star, dirs, log));
    ASSERT_EQ(dirs.getSize(), 1);
    std::string expected = root + "\\sub";
    for (char &c : expected)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(std::string(dirs.sbAt(0)->getString()), expected);
}

TEST_F(DirScanTest, FileListEntriesAndTreeSize)
{
    RecordingLog log;
    _zdFileList list;
    XString dataDir(root.c_str());
    EXPECT_TRUE(list.appendFile(dataDir, log));
    XString none(m_dir.file("none").c_str());
    EXPECT_FALSE(list.appendFile(none, log));
    EXPECT_TRUE(log.hasError("File or directory not found"));

    _zdFileList pattern;
    XString notBak("*.tmp;*.bak");
    pattern.setMustNotMatch(notBak);
    ostest::writeFile(root + "/sub/x.bak", "bak");
    XString spec((root + "\\*").c_str());
    const int added = pattern.appendFiles(spec, true, log);
    const std::vector<std::string> listed = archivePaths(pattern);
    const std::set<std::string> archive(listed.begin(), listed.end());
    EXPECT_EQ(added, pattern.getNumEntries());
    EXPECT_TRUE(archive.count("sub\\b.txt"));
    EXPECT_TRUE(archive.count("sub"));
    EXPECT_FALSE(archive.count("sub\\x.bak"));
    XString out;
    EXPECT_FALSE(pattern.getArchivePath(pattern.getNumEntries(), out));
    EXPECT_TRUE(pattern.replaceInArchivePaths("sub", "top"));
    const std::vector<std::string> renamedList = archivePaths(pattern);
    const std::set<std::string> renamed(renamedList.begin(), renamedList.end());
    EXPECT_TRUE(renamed.count("top\\b.txt"));
    EXPECT_TRUE(renamed.count("top\\deep\\c.txt"));
    EXPECT_FALSE(renamed.count("sub\\b.txt"));

    // Breadth first: a directory's files, then its sub-directories, then their contents.
    const std::string small = m_dir.file("small");
    fs::create_directories(small + "/sub");
    ostest::writeFile(small + "/a.txt", "a");
    ostest::writeFile(small + "/sub/b.txt", "b");
    auto archiveOrder = [&](const std::string &spec) {
        _zdFileList ordered;
        XString x(spec.c_str());
        ordered.appendFiles(x, true, log);
        return archivePaths(ordered);
    };
    EXPECT_EQ(archiveOrder(small + "\\*"), (std::vector<std::string>{"a.txt", "sub", "sub\\b.txt"}));
    EXPECT_EQ(archiveOrder(small + "\\*.txt"), (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
    XString whole(small.c_str());
    _zdFileList one;
    EXPECT_EQ(one.appendFiles(whole, true, log), 1);

    uint64_t bytes = 0;
    int fileCount = 0, dirCount = 0;
    bool aborted = true;
    ExtPtrArray include;
    include.setOwnsItems(true);
    include.appendNewSb("*.txt");
    XString backslashed(m_dir.file("data").c_str());
    ASSERT_TRUE(_zdFileList::treeSize(backslashed, true, &include, nullptr, bytes, fileCount, dirCount, nullptr, 0,
                                      aborted, log));
    EXPECT_FALSE(aborted);
    EXPECT_EQ(fileCount, 8);  // every file counted, sizes only of *.txt
    EXPECT_EQ(dirCount, 2);
    EXPECT_EQ(bytes, uint64_t(5 + 9 + 11 + 9 + 14));
    ASSERT_TRUE(_zdFileList::treeSize(backslashed, false, nullptr, nullptr, bytes, fileCount, dirCount, nullptr, 0,
                                      aborted, log));
    EXPECT_EQ(dirCount, 0);
}

TEST_F(DirScanTest, FileInformation)
{
    RecordingLog log;
    zdFileInfo info;
    ASSERT_TRUE(info.loadFileInfoUtf8(root.c_str(), &log));
    EXPECT_TRUE(info.m_isDirectory);
    EXPECT_EQ(info.m_size, 0u);
    EXPECT_FALSE(info.loadFileInfoUtf8(m_dir.file("none").c_str(), &log));
    EXPECT_TRUE(info.m_doesNotExist);
    EXPECT_TRUE(log.hasError("File does not exist."));
    ASSERT_TRUE(info.loadFileInfoUtf8((root + "/a.txt").c_str(), &log));
    EXPECT_FALSE(info.m_doesNotExist);
    EXPECT_EQ(info.m_size, 5u);
    EXPECT_FALSE(info.loadFileInfoUtf8(nullptr, &log));
}

} // namespace
