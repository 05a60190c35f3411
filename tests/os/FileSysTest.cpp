#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "os/fs/ZandrelHandle.h"
#include "os/time/UnixTime64.h"
#include "platform/win32/LastError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// prefix, '_', eight of A-Z and 0-9, then the extension.
bool isTempName(const std::string &name, const std::string &prefix, const std::string &ext)
{
    if (name.size() != prefix.size() + 9 + ext.size() || name.rfind(prefix + "_", 0) != 0
        || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    for (size_t i = prefix.size() + 1; i < prefix.size() + 9; ++i)
        if (!((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= '0' && name[i] <= '9')))
            return false;
    return true;
}

TEST(FileSys, WholeFilesSizesAndAttributes)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    XString empty(dir.file("empty.bin").c_str());
    ASSERT_TRUE(FileSys::writeEntireFile(empty, nullptr, 0, &log));
    EXPECT_TRUE(fs::exists(dir.file("empty.bin")));
    XString missing(dir.file("never.bin").c_str());
    EXPECT_TRUE(FileSys::appendToFile(missing, nullptr, 0, &log));
    EXPECT_FALSE(fs::exists(dir.file("never.bin")));

    XString data(dir.file("data.bin").c_str());
    ASSERT_TRUE(FileSys::writeEntireFile(data, "hello", 5, &log));
    ASSERT_TRUE(FileSys::appendToFile(data, " world", 6, &log));
    EXPECT_EQ(ostest::readFile(dir.file("data.bin")), "hello world");
    bool ok = false;
    EXPECT_EQ(FileSys::fileSize64(data, &log, ok), 11);
    EXPECT_TRUE(ok);
    EXPECT_EQ(FileSys::fileSize64(missing, nullptr, ok), 0);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(FileSys::setAttributes(data, 0x01));
    EXPECT_EQ(FileSys::getAttributesUtf8(dir.file("data.bin").c_str()) & 0x01, 0x01u);
    bool success = false;
    EXPECT_EQ(FileSys::getUnixPermissions(data, success), 0444u);
    EXPECT_TRUE(FileSys::setPermissionsUtf8(dir.file("data.bin").c_str(), 0644));
    EXPECT_EQ(FileSys::getAttributesUtf8(dir.file("data.bin").c_str()) & 0x01, 0u);
    XString d(dir.path().c_str());
    EXPECT_EQ(FileSys::getUnixPermissions(d, success), 0755u);
    EXPECT_EQ(FileSys::getUnixPermissions(missing, success), 0644u);
    EXPECT_FALSE(success);

    ostest::writeFile(dir.file(".hidden"), "h");
    EXPECT_EQ(FileSys::getAttributesUtf8(dir.file(".hidden").c_str()) & 0x02, 0x02u);
    EXPECT_EQ(FileSys::getAttributesUtf8(dir.file("missing").c_str()), 0xFFFFFFFFu);
}

TEST(FileSys, ExistenceAndErrorsOfMissingPaths)
{
    ostest::ScratchDir dir;
    bool couldNotCheck = true;
    XString f(dir.file("a.txt").c_str());
    EXPECT_FALSE(FileSys::fileExists(f, couldNotCheck, nullptr));
    EXPECT_FALSE(couldNotCheck);
    ostest::writeFile(dir.file("a.txt"), "x");
    EXPECT_TRUE(FileSys::fileExists(f, couldNotCheck, nullptr));

    int32_t kind = -1;
    XString noFile(dir.file("none.txt").c_str()), noDir(dir.file("nodir/none.txt").c_str());
    EXPECT_EQ(FileSys::openForReadWin32(noFile, true, kind, nullptr), nullptr);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(FileSys::openForReadWin32(noDir, true, kind, nullptr), nullptr);
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(FileSys::deleteFile(noFile, nullptr));
    EXPECT_FALSE(FileSys::deleteFile(noDir, nullptr));
    EXPECT_EQ(win32::GetLastError(), 3u);
}

TEST(FileSys, ShareModesHoldBetweenOpens)
{
    ostest::ScratchDir dir;
    XString p(dir.file("locked.bin").c_str());
    int32_t kind = 0;
    std::unique_ptr<ZandrelHandle> writer(FileSys::openForWriteWin32(p, true, kind, nullptr));
    ASSERT_TRUE(writer);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FileSys::openForReadWin32(p, true, kind, nullptr), nullptr);
    EXPECT_EQ(kind, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));  // three retries
    writer.reset();
    std::unique_ptr<ZandrelHandle> r1(FileSys::openForReadWin32(p, true, kind, nullptr));
    std::unique_ptr<ZandrelHandle> r2(FileSys::openForReadWin32(p, true, kind, nullptr));
    EXPECT_TRUE(r1 && r2);
    EXPECT_EQ(FileSys::openForWriteWin32(p, true, kind, nullptr), nullptr);
    EXPECT_EQ(kind, 1);
}

TEST(FileSys, MoveNeverReplacesAndCopyHonoursTheFlag)
{
    ostest::ScratchDir dir;
    ostest::writeFile(dir.file("a"), "AAA");
    ostest::writeFile(dir.file("b"), "BB");
    XString a(dir.file("a").c_str()), b(dir.file("b").c_str()), c(dir.file("c").c_str());
    RecordingLog log;
    EXPECT_FALSE(FileSys::moveFile(a, b, &log));
    EXPECT_EQ(win32::GetLastError(), 183u);
    EXPECT_EQ(ostest::readFile(dir.file("b")), "BB");
    EXPECT_TRUE(FileSys::moveFile(a, c, &log));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_FALSE(FileSys::copyFile(c, b, true));
    EXPECT_EQ(ostest::readFile(dir.file("b")), "BB");
    EXPECT_TRUE(FileSys::copyFile(c, b, false));
    EXPECT_EQ(ostest::readFile(dir.file("b")), "AAA");
}

TEST(FileSys, DeleteTreeRemovesLinksNotTheirTargets)
{
    ostest::ScratchDir dir;
    fs::create_directories(dir.path() / "tree/sub");
    fs::create_directories(dir.path() / "outside");
    ostest::writeFile(dir.file("tree/f1"), "1");
    ostest::writeFile(dir.file("tree/sub/f2"), "2");
    ostest::writeFile(dir.file("outside/keep"), "k");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree/sub/linkdir");
    fs::create_symlink(dir.path() / "outside/keep", dir.path() / "tree/linkfile");
    RecordingLog log;
    EXPECT_TRUE(FileSys::deleteDirectoryTree(dir.file("tree").c_str(), log));
    EXPECT_FALSE(fs::exists(dir.path() / "tree"));
    EXPECT_EQ(ostest::readFile(dir.file("outside/keep")), "k");

    EXPECT_FALSE(FileSys::deleteDirectoryTree((dir.file("outside") + "\\*").c_str(), log));
    EXPECT_TRUE(log.hasError("Cannot use wildcards when deleting a directory tree."));
    EXPECT_TRUE(fs::exists(dir.file("outside/keep")));
}

TEST(FileSys, DeleteMatchingPathSkipsDirectories)
{
    ostest::ScratchDir dir;
    ostest::writeFile(dir.file("a.txt"), "a");
    ostest::writeFile(dir.file("b.dat"), "b");
    fs::create_directory(dir.path() / "sub");
    RecordingLog log;
    FileSys::deleteMatchingPath((dir.file("") + "*.*").c_str(), true, log);
    EXPECT_EQ(log.data.size(), 2u);
    EXPECT_TRUE(fs::exists(dir.file("a.txt")));
    FileSys::deleteMatchingPath((dir.file("") + "*.*").c_str(), false, log);
    EXPECT_FALSE(fs::exists(dir.file("a.txt")));
    EXPECT_FALSE(fs::exists(dir.file("b.dat")));
    EXPECT_TRUE(fs::exists(dir.path() / "sub"));
    RecordingLog narrow;
    FileSys::deleteMatchingPath((dir.file("") + "*.txt").c_str(), false, narrow);
    EXPECT_TRUE(narrow.hasError("expected wildcarded path ending in *.*"));
}

TEST(FileSys, TemporaryFilesAreCreatedAtomically)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    struct Case { const char *prefix, *base, *ext; };
    const Case cases[] = {{"report", "report", ".tmp"}, {"data.bin", "data", ".bin"}, {"", "x", ".tmp"}};
    for (const Case &c : cases) {
        XString prefix(c.prefix), d(dir.path().c_str()), out;
        ASSERT_TRUE(FileSys::makeTempFilePath(prefix, d, out, log));
        const std::string path = out.getUtf8();
        const std::string name = path.substr(path.find_last_of("\\/") + 1);
        EXPECT_TRUE(isTempName(name, c.base, c.ext)) << name;
        struct stat st;
        ASSERT_EQ(::lstat((dir.path() / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Names are reserved by creation, so concurrent callers never share one.
    std::set<std::string> names;
    std::mutex m;
    auto worker = [&] {
        for (int i = 0; i < 100; ++i) {
            XString prefix("t"), d(dir.path().c_str()), out;
            LogNull nl;
            ASSERT_TRUE(FileSys::makeTempFilePath(prefix, d, out, nl));
            std::lock_guard<std::mutex> g(m);
            names.insert(out.getUtf8());
        }
    };
    std::thread t1(worker), t2(worker);
    t1.join();
    t2.join();
    EXPECT_EQ(names.size(), 200u);

    XString d(dir.path().c_str()), prefix("w"), out;
    ASSERT_TRUE(FileSys::writeTempFile(d, prefix, "payload", 7, out, &log));
    std::string written = out.getUtf8();
    for (char &ch : written)
        if (ch == '\\')
            ch = '/';
    EXPECT_EQ(ostest::readFile(written), "payload");
}

TEST(FileSys, CopyHandleDataFailsOnAShortSource)
{
    ostest::ScratchDir dir;
    ostest::writeFile(dir.file("src"), std::string(150000, 'z'));
    XString src(dir.file("src").c_str()), dst(dir.file("dst").c_str()), dst2(dir.file("dst2").c_str());
    int32_t kind = 0;
    RecordingLog log;
    {
        std::unique_ptr<ZandrelHandle> in(FileSys::openForReadWin32(src, true, kind, &log));
        std::unique_ptr<ZandrelHandle> out(FileSys::openForWriteWin32(dst, true, kind, &log));
        ASSERT_TRUE(in && out);
        EXPECT_TRUE(FileSys::copyHandleData(*in, *out, 150000, false, nullptr, &log));
    }
    EXPECT_EQ(fs::file_size(dir.file("dst")), 150000u);
    std::unique_ptr<ZandrelHandle> in(FileSys::openForReadWin32(src, true, kind, &log));
    std::unique_ptr<ZandrelHandle> out(FileSys::openForWriteWin32(dst2, true, kind, &log));
    EXPECT_FALSE(FileSys::copyHandleData(*in, *out, 200000, false, nullptr, &log));
    EXPECT_TRUE(FileSys::copyFileRangeToHandle(src, 149990, 10, *out, false, nullptr, &log));
}

TEST(ZandrelHandle, ReadWriteSeekAndSize)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    ZandrelHandle empty;
    EXPECT_FALSE(empty.writeBytes("x", 1, nullptr, &log));
    EXPECT_TRUE(log.hasError("Failed to write because file is not open."));
    empty.closeHandle();
    empty.takeFrom(empty);

    XString p(dir.file("big.bin").c_str());
    int32_t kind = 0;
    std::unique_ptr<ZandrelHandle> h(FileSys::openForReadWriteWin32(p, true, true, kind, &log));
    ASSERT_TRUE(h);
    uint32_t n = 9;
    bool eof = true;
    char buf[16];
    EXPECT_TRUE(h->readBytes(buf, 0, n, eof, &log));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(eof);
    EXPECT_TRUE(h->readBytes(buf, 16, n, eof, &log));
    EXPECT_TRUE(eof);
    EXPECT_TRUE(h->seekAbsolute(4294967295LL, &log));
    EXPECT_TRUE(h->truncateAt(4294967295LL, &log));
    EXPECT_EQ(h->fileSize64(&log), 4294967295LL);
    EXPECT_EQ(h->fileSize32(&log), -1);
    EXPECT_TRUE(h->truncateAt(5000000000LL, &log));
    EXPECT_EQ(h->fileSize32(&log), 705032704);
    EXPECT_EQ(h->fileSize64(&log), 5000000000LL);
}

// The stream form flushes before it sizes or cuts, and asks the stream for its position.
TEST(ZandrelHandle, AdoptedStdioStreamSeesItsBufferedBytes)
{
    ostest::ScratchDir dir;
    RecordingLog log;
    ZandrelHandle h;
    h.setStdioFile(std::fopen(dir.file("s.bin").c_str(), "w+b"));
    ASSERT_TRUE(h.writeBytes("0123456789", 10, nullptr, &log));
    EXPECT_EQ(h.currentPosition(&log), 10);
    EXPECT_EQ(h.fileSize64(&log), 10);
    EXPECT_TRUE(h.truncateAt(4, &log));
    EXPECT_EQ(h.fileSize64(&log), 4);
    UnixTime64 t;
    RecordingLog quiet;
    EXPECT_FALSE(h.getCreateTime(t, &quiet));
    EXPECT_TRUE(quiet.errors.empty());
    EXPECT_FALSE(h.setFileTime(t, &quiet));
    EXPECT_TRUE(quiet.hasError("Cannot set file time because file is not open."));
}

TEST(FileSys, FileTimesSetThenGetAreTheSameInstant)
{
    ostest::ScratchDir dir;
    ostest::writeFile(dir.file("t"), "t");
    XString p(dir.file("t").c_str());
    RecordingLog log;
    for (int64_t secs : {1484481600LL /* 2017-01-15 */, 1500120000LL /* 2017-07-15 */}) {
        UnixTime64 set;
        set.seconds = secs;
        ASSERT_TRUE(FileSys::setFileTime(p, set, &log));
        UnixTime64 got;
        ASSERT_TRUE(FileSys::getLastModTime(p, got, &log));
        EXPECT_EQ(got.seconds, secs);
    }
    XString missing(dir.file("none").c_str());
    UnixTime64 t;
    EXPECT_FALSE(FileSys::setFileTime(missing, t, &log));
}

} // namespace
