// A fresh output file replaces a regular file or a symbolic link (never the
// link's target); a device, FIFO, socket or directory is refused and kept.
#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "os/io/IoParams.h"
#include "os/io/OutputFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Opener {
    const char *name;
    std::function<std::unique_ptr<OutputFile>(const std::string &, LogBase &)> open;
};

const Opener kOpeners[] = {
    {"createNewFile",
     [](const std::string &p, LogBase &log) { return std::unique_ptr<OutputFile>(OutputFile::createNewFile(p.c_str(), log)); }},
    {"modeOne",
     [](const std::string &p, LogBase &log) {
         bool ok = false;
         int32_t kind = 0;
         auto f = std::make_unique<OutputFile>(p.c_str(), 1, ok, kind, log);
         return ok ? std::move(f) : nullptr;
     }},
    {"createForWrite",
     [](const std::string &p, LogBase &log) {
         int32_t kind = 0;
         return std::unique_ptr<OutputFile>(OutputFile::createForWrite(p.c_str(), false, kind, log));
     }},
    {"reopenNew",
     [](const std::string &p, LogBase &log) {
         auto f = std::make_unique<OutputFile>();
         return f->reopenNew(p.c_str(), log) ? std::move(f) : nullptr;
     }},
};

// Makes the thing at path; false with a reason when this machine cannot.
using Maker = bool (*)(const ostest::ScratchDir &, const std::string &, std::string &why);

bool makeNothing(const ostest::ScratchDir &, const std::string &, std::string &) { return true; }
bool makeFile(const ostest::ScratchDir &, const std::string &p, std::string &)
{
    ostest::writeFile(p, "old content");
    return true;
}
bool makeLinkToFile(const ostest::ScratchDir &d, const std::string &p, std::string &why)
{
    ostest::writeFile(d.file("target"), "target content");
    why = "symlink failed";
    return ::symlink(d.file("target").c_str(), p.c_str()) == 0;
}
bool makeDanglingLink(const ostest::ScratchDir &d, const std::string &p, std::string &why)
{
    why = "symlink failed";
    return ::symlink(d.file("nowhere").c_str(), p.c_str()) == 0;
}
bool makeDirectory(const ostest::ScratchDir &, const std::string &p, std::string &)
{
    return fs::create_directory(p);
}
bool makeFifo(const ostest::ScratchDir &, const std::string &p, std::string &why)
{
    why = "mkfifo failed";
    return ::mkfifo(p.c_str(), 0600) == 0;
}
bool makeSocket(const ostest::ScratchDir &, const std::string &p, std::string &why)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    why = "socket path too long";
    if (p.size() >= sizeof addr.sun_path)
        return false;
    p.copy(addr.sun_path, p.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    why = "binding a unix socket failed";
    if (fd >= 0)
        ::close(fd);
    return ok;
}
bool makeDevice(const ostest::ScratchDir &, const std::string &p, std::string &why)
{
    // The null device's numbers, under a name of our own.
    why = "mknod of a character device needs root";
    return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

struct PathKind {
    const char *name;
    Maker make;
    bool replaced;  // else refused, and the thing is still there
};

const PathKind kKinds[] = {
    {"Missing", makeNothing, true},          {"RegularFile", makeFile, true},
    {"LinkToFile", makeLinkToFile, true},    {"DanglingLink", makeDanglingLink, true},
    {"Directory", makeDirectory, false},     {"Fifo", makeFifo, false},
    {"Socket", makeSocket, false},           {"CharacterDevice", makeDevice, false},
};

void PrintTo(const PathKind &kind, std::ostream *os) { *os << kind.name; }
void PrintTo(const Opener &opener, std::ostream *os) { *os << opener.name; }

class FreshOutputFile : public ::testing::TestWithParam<std::tuple<PathKind, Opener>> {};

TEST_P(FreshOutputFile, ReplacesOnlyFilesAndLinks)
{
    const auto &[kind, opener] = GetParam();
    ostest::ScratchDir dir;
    const std::string path = dir.file("out");
    std::string why;
    ASSERT_TRUE(kind.make(dir, path, why)) << kind.name << ": " << why;
    struct stat before{};
    const bool existed = ::lstat(path.c_str(), &before) == 0;

    RecordingLog log;
    std::unique_ptr<OutputFile> f = opener.open(path, log);
    struct stat after{};
    const bool exists = ::lstat(path.c_str(), &after) == 0;
    if (kind.replaced) {
        ASSERT_TRUE(f) << testing::PrintToString(log.errors);
        _zdIoParams params;
        ASSERT_TRUE(f->writeBytes("new", 3, params, log));
        f.reset();
        ASSERT_TRUE(exists);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(ostest::readFile(path), "new");
        if (fs::exists(dir.file("target"))) {
            EXPECT_EQ(ostest::readFile(dir.file("target")), "target content");
        }
        return;
    }
    EXPECT_FALSE(f);
    EXPECT_TRUE(log.hasError("The path names something that is not a file; it is not replaced.")) << testing::PrintToString(log.errors);
    ASSERT_TRUE(existed && exists);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mode, after.st_mode);
}

INSTANTIATE_TEST_SUITE_P(PathKinds, FreshOutputFile, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kOpeners)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
