// Downloads into a file: the target is replaced only by a complete answer
// below 300, error answers and broken transfers leave it byte-identical with
// no temporary file beside it, gzip is decoded except for .gz names, and a
// resume appends only a 206 that starts where the file ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compress/Gzip.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

namespace {

// Binary mode keeps gzip bytes intact for comparison. A missing file gives an empty string, so
// tests that expect no file check for existence separately.
std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Counts every entry directly in the folder, so a temporary file left beside the target raises the
// number.
int filesIn(const zdtest::TempDir &dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path()))
        ++n;
    return n;
}

// One answer that must not replace the target: raw is what the peer sends, then is what it does
// with the connection afterwards, and delay is handed to the route unchanged.
struct KeepCase {
    const char *name;
    std::string raw;
    std::string then;
    double delay;
};

void PrintTo(const KeepCase &c, std::ostream *os) { *os << c.name; }

class KeepsTarget : public ::testing::TestWithParam<KeepCase> {};

// Runs each bad answer twice: over an existing file, which must keep its text as the only entry,
// and with no file, where the folder must stay empty. The second run has its own Engine, so no
// connection or setting is carried over from the first.
TEST_P(KeepsTarget, ExistingFileIsUntouchedAndMissingOneNeverAppears)
{
    const KeepCase &c = GetParam();
    ScriptedPeer peer;
    Route r{"/file", {c.raw}};
    r.then = c.then;
    r.delay = c.delay;
    ASSERT_TRUE(peer.start({r}));
    zdtest::TempDir dir;
    const std::string target = dir.file("device.bin");
    writeAll(target, "the good old file");
    Engine e;
    // With redirects off, the 302 case ends as the final answer; otherwise the client could go on
    // to /elsewhere, for which the peer has no route.
    e.control.FollowRedirects = 0;
    // The TimeOut case ends only when the client gives up, so the limit is cut to one second from
    // the default of 20000 ms.
    e.control.ReadTimeoutMs = 1000;
    int64_t added = -1;
    // The result is left unchecked because the cases differ: an answer with an error status can
    // still return true, as the 410 in AppendKeepsTheFileOnAnError does, while a broken transfer
    // is a different outcome. The file is what all cases have in common.
    e.download(peer.url("/file"), target, false, false, added);
    EXPECT_EQ(readAll(target), "the good old file");
    EXPECT_EQ(filesIn(dir), 1);
    std::filesystem::remove(target);
    Engine again;
    again.control.FollowRedirects = 0;
    again.control.ReadTimeoutMs = 1000;
    again.download(peer.url("/file"), target, false, false, added);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(filesIn(dir), 0);
}

// The cut cases promise 10 bytes and deliver 0, 5 and 9: "new data!" is one byte short, so a
// target replaced on anything but the full length would be caught. Reset and TimeOut stop after 3
// bytes, one with the connection broken and the other with it held open in silence.
INSTANTIATE_TEST_SUITE_P(
    Answers, KeepsTarget,
    ::testing::Values(KeepCase{"NotFound", sized("404 Not Found", "missing"), "keep", 0},
                      KeepCase{"ServerError", sized("500 Internal Server Error", "oops"), "keep", 0},
                      KeepCase{"UnfollowedRedirect", sized("302 Found", "", "Location: /elsewhere\r\n"), "keep", 0},
                      KeepCase{"CutAtFirstByte", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "close", 0},
                      KeepCase{"CutInTheMiddle", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nnew d", "close", 0},
                      KeepCase{"CutAtLastByte", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nnew data!", "close", 0},
                      KeepCase{"Reset", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nnew", "reset", 0},
                      KeepCase{"TimeOut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nnew", "hold", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The new text is 18 bytes, longer than the 3 it replaces, and added counts the whole new file.
// One entry in the folder means the temporary file is gone after success too.
TEST(Download, CompleteAnswerReplacesTheFile)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", "brand new contents")}}}));
    zdtest::TempDir dir;
    const std::string target = dir.file("device.bin");
    writeAll(target, "old");
    Engine e;
    int64_t added = 0;
    ASSERT_TRUE(e.download(peer.url("/file"), target, false, false, added)) << e.logText();
    EXPECT_EQ(readAll(target), "brand new contents");
    EXPECT_EQ(added, 18);
    EXPECT_EQ(filesIn(dir), 1);
}

// The same gzip answer is saved under three names. a.txt gets the 16 decoded bytes, while b.gz and
// c.TGZ keep the bytes as sent; the capitals in the last show that the ending is matched in any
// letter case.
TEST(Download, GzipDecodedInPlaceExceptForGzNames)
{
    DataBuffer plain, gz;
    plain.append("unpacked payload", 16);
    LogNull nolog;
    ASSERT_TRUE(Gzip::gzipData(plain, 6, gz, nolog, nullptr));
    const std::string gzText = text(gz);
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/f", {sized("200 OK", gzText, "Content-Encoding: gzip\r\n")}}}));
    zdtest::TempDir dir;
    Engine e;
    int64_t added = 0;
    ASSERT_TRUE(e.download(peer.url("/f"), dir.file("a.txt"), false, false, added));
    EXPECT_EQ(readAll(dir.file("a.txt")), "unpacked payload");
    for (const char *name : {"b.gz", "c.TGZ"}) {
        ASSERT_TRUE(e.download(peer.url("/f"), dir.file(name), false, false, added));
        EXPECT_EQ(readAll(dir.file(name)), gzText) << name;
    }
}

// A small gzip answer that inflates past MaxResponseSize fails into a file as
// it fails into memory, and leaves the target as it was.
TEST(Download, MaxResponseSizeHoldsTheInflatedSize)
{
    DataBuffer plain, gz;
    // 1,048,576 zero bytes, which compress extremely well.
    const std::string zeros(1 << 20, '\0');
    plain.append(zeros.data(), static_cast<uint32_t>(zeros.size()));
    LogNull nolog;
    ASSERT_TRUE(Gzip::gzipData(plain, 9, gz, nolog, nullptr));
    // Keeps the test honest: the packed body is below 8192 bytes and so far under the 65,536 limit
    // that only the inflated size can cause the failures below.
    ASSERT_LT(gz.getSize(), 8192u);
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/bomb", {sized("200 OK", text(gz), "Content-Encoding: gzip\r\n")}}}));
    // Without an earlier file the folder must end up empty; with one, it must hold that file alone
    // and unchanged.
    for (const bool existed : {false, true}) {
        zdtest::TempDir dir;
        const std::string target = dir.file("course.db");
        if (existed)
            writeAll(target, "the good old file");
        Engine e;
        e.control.MaxResponseSize = 64 * 1024;
        int64_t added = 0;
        EXPECT_FALSE(e.download(peer.url("/bomb"), target, false, false, added)) << existed;
        if (existed) {
            EXPECT_EQ(readAll(target), "the good old file");
        }
        EXPECT_EQ(filesIn(dir), existed ? 1 : 0);
    }
    // The same answer and limit without a file, to hold both ways of receiving a body to one rule.
    Engine memory;
    memory.control.MaxResponseSize = 64 * 1024;
    DataBuffer body;
    EXPECT_FALSE(memory.get(peer.url("/bomb"), body));

    zdtest::TempDir dir;
    Engine roomy;
    // 2 MiB is above the 1 MiB of inflated data, so the same answer now passes. This rules out
    // that the failures above came from the answer itself.
    roomy.control.MaxResponseSize = 2 << 20;
    int64_t added = 0;
    ASSERT_TRUE(roomy.download(peer.url("/bomb"), dir.file("course.db"), false, false, added)) << roomy.logText();
    EXPECT_EQ(std::filesystem::file_size(dir.file("course.db")), zeros.size());
}

// Each case resumes a file holding the 5 bytes HELLO. A 206 from byte 5 is appended; one from byte
// 0 fails and adds nothing. A full 200 leaves the complete text and counts only the 5 bytes beyond
// the old end. A 416 succeeds with nothing added.
TEST(Download, ResumeAppendsOnlyAMatching206)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/ok", {sized("206 Partial Content", "WORLD", "Content-Range: bytes 5-9/10\r\n")}},
                            {"/wrong", {sized("206 Partial Content", "WORLD", "Content-Range: bytes 0-4/10\r\n")}},
                            {"/full", {sized("200 OK", "HELLOWORLD")}},
                            {"/416", {sized("416 Range Not Satisfiable", "")}}}));
    zdtest::TempDir dir;
    struct Case {
        const char *path;
        bool ok;
        const char *after;
        int64_t added;
    } cases[] = {{"/ok", true, "HELLOWORLD", 5},
                 {"/wrong", false, "HELLO", 0},
                 {"/full", true, "HELLOWORLD", 5},
                 {"/416", true, "HELLO", 0}};
    for (const auto &c : cases) {
        const std::string target = dir.file("part.bin");
        // Puts the file back to 5 bytes, since the case before may have made it longer and the
        // resume offset depends on its size.
        writeAll(target, "HELLO");
        Engine e;
        int64_t added = 0;
        EXPECT_EQ(e.download(peer.url(c.path), target, false, true, added), c.ok) << c.path << e.logText();
        EXPECT_EQ(readAll(target), c.after) << c.path;
        if (c.ok) {
            EXPECT_EQ(added, c.added) << c.path;
        }
        EXPECT_EQ(filesIn(dir), 1) << c.path;
    }
    // The first logged request belongs to /ok. Its offset is the file's size: bytes 0 to 4 are
    // present, so the request starts at 5.
    EXPECT_EQ(loggedHeader(peer.requests()[0], "range"), "bytes=5-");
}

// With append set, a 200 body goes behind the existing text. The 410 also returns true, so a
// caller has to look at the status to learn that nothing was added; its body must not end up in
// the file.
TEST(Download, AppendKeepsTheFileOnAnError)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/more", {sized("200 OK", "+tail")}}, {"/gone", {sized("410 Gone", "x")}}}));
    zdtest::TempDir dir;
    const std::string target = dir.file("log.txt");
    writeAll(target, "head");
    Engine e;
    int64_t added = 0;
    ASSERT_TRUE(e.download(peer.url("/more"), target, true, false, added));
    EXPECT_EQ(readAll(target), "head+tail");
    EXPECT_EQ(added, 5);
    ASSERT_TRUE(e.download(peer.url("/gone"), target, true, false, added));
    EXPECT_EQ(readAll(target), "head+tail");
}

} // namespace
