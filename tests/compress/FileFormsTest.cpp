// The file forms of the engines: a missing input is a failure and leaves an
// existing output file as it was.
#include <gtest/gtest.h>

#include <functional>

#include "CompressTestSupport.h"
#include "compress/Gzip.h"
#include "compress/ZandrelBzip2.h"
#include "compress/ZandrelDeflate.h"
#include "core/strings/XString.h"

using namespace ctest;

namespace {

TEST(FileForms, MissingInputFails)
{
    using Form = std::function<bool(const char *in, const char *out, LogBase &log)>;
    const struct {
        const char *name;
        Form run;
    } forms[] = {
        {"bzip2 compressFile",
         [](const char *in, const char *out, LogBase &log) {
             return ZandrelBzip2().compressFile(in, out, log, nullptr);
         }},
        {"bzip2 decompressFile",
         [](const char *in, const char *out, LogBase &log) {
             return ZandrelBzip2().decompressFile(in, out, log, nullptr);
         }},
        {"unGzipFile",
         [](const char *in, const char *out, LogBase &log) { return Gzip::unGzipFile(in, out, log, nullptr); }},
        {"gzipFile",
         [](const char *in, const char *out, LogBase &log) { return Gzip::gzipFile(in, out, nullptr, log); }},
        {"deflateFile",
         [](const char *in, const char *out, LogBase &log) {
             XString i(in), o(out);
             return ZandrelDeflate::deflateFile(true, i, o, 6, false, nullptr, log);
         }},
        {"inflateFile",
         [](const char *in, const char *out, LogBase &log) {
             XString i(in), o(out);
             return ZandrelDeflate::inflateFile(true, i, o, false, nullptr, log);
         }},
    };
    for (const auto &f : forms) {
        TempDir dir;
        const Bytes kept = textSample(100);
        ASSERT_TRUE(writeFile(dir.file("out"), kept));
        RecordingLog log;
        EXPECT_FALSE(f.run(dir.file("missing").c_str(), dir.file("out").c_str(), log)) << f.name;
        EXPECT_TRUE(readFile(dir.file("out")) == kept) << f.name;
    }
}

} // namespace
