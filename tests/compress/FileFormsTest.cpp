// The file forms of the engines: a missing input is a failure and leaves an
// existing output file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "CompressTestSupport.h"
#include "compress/Gzip.h"
#include "compress/ZandrelBzip2.h"
#include "compress/ZandrelDeflate.h"
#include "core/strings/XString.h"

using namespace ctest;

namespace {

using Form = std::function<bool(const char *in, const char *out, LogBase &log)>;

// Each form with the kind of input it reads: "plain", "gz", "bz2" or "zlib".
const struct {
    const char *name;
    Form run;
    const char *input;
} kForms[] = {
    {"bzip2 compressFile",
     [](const char *in, const char *out, LogBase &log) {
         return ZandrelBzip2().compressFile(in, out, log, nullptr);
     }, "plain"},
    {"bzip2 decompressFile",
     [](const char *in, const char *out, LogBase &log) {
         return ZandrelBzip2().decompressFile(in, out, log, nullptr);
     }, "bz2"},
    {"unGzipFile",
     [](const char *in, const char *out, LogBase &log) { return Gzip::unGzipFile(in, out, log, nullptr); }, "gz"},
    {"gzipFile",
     [](const char *in, const char *out, LogBase &log) { return Gzip::gzipFile(in, out, nullptr, log); }, "plain"},
    {"deflateFile",
     [](const char *in, const char *out, LogBase &log) {
         XString i(in), o(out);
         return ZandrelDeflate::deflateFile(true, i, o, 6, false, nullptr, log);
     }, "plain"},
    {"inflateFile",
     [](const char *in, const char *out, LogBase &log) {
         XString i(in), o(out);
         return ZandrelDeflate::inflateFile(true, i, o, false, nullptr, log);
     }, "zlib"},
};

TEST(FileForms, MissingInputFails)
{
    for (const auto &f : kForms) {
        TempDir dir;
        const Bytes kept = textSample(100);
        ASSERT_TRUE(writeFile(dir.file("out"), kept));
        RecordingLog log;
        EXPECT_FALSE(f.run(dir.file("missing").c_str(), dir.file("out").c_str(), log)) << f.name;
        EXPECT_TRUE(readFile(dir.file("out")) == kept) << f.name;
    }
}

// A fresh output replaces only a file: a FIFO or a folder at the output path
// fails the form and stays as it was.
TEST(FileForms, OutputThatIsNotAFileIsRefusedAndKept)
{
    TempDir dir;
    const Bytes plain = textSample(5000);
    ASSERT_TRUE(writeFile(dir.file("plain"), plain));
    int rc = -1;
    ASSERT_TRUE(writeFile(dir.file("gz"), runPeer("gzip -c", plain, &rc)) && rc == 0);
    ASSERT_TRUE(writeFile(dir.file("bz2"), runPeer("bzip2 -c", plain, &rc)) && rc == 0);
    ASSERT_TRUE(writeFile(dir.file("zlib"), pythonZlib(plain, 6)));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    for (const auto &f : kForms)
        for (const char *out : {"fifo", "folder"}) {
            RecordingLog log;
            EXPECT_FALSE(f.run(dir.file(f.input).c_str(), dir.file(out).c_str(), log)) << f.name << " to " << out;
            struct stat st{};
            ASSERT_EQ(::lstat(dir.file(out).c_str(), &st), 0) << f.name << " removed the " << out;
            EXPECT_TRUE(std::string(out) == "fifo" ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)) << f.name;
        }
}

} // namespace
