// Downloads to Windows-form paths: the drive letter goes through the drive
// map, so the file lands under the mapped folder and nothing named after the
// path text appears in the current folder; an unmapped letter fails with
// nothing written anywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compress/Gzip.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/DriveSetting.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

namespace {

namespace fs = std::filesystem;

// Reads in binary, so bytes compare exactly. A file that cannot be opened reads as an empty
// string, so a missing download shows up as a failed comparison and not as an exception.
std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the text is in the file before the test goes on to its request.
void writeAll(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Every file under dir, relative to it.
std::vector<std::string> filesUnder(const fs::path &dir)
{
    // Directories are left out, so the sub folder itself never appears in the list; a leftover
    // temporary file in any subfolder would.
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory())
            out.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no set order; sorting makes the list comparable with a fixed one.
    std::sort(out.begin(), out.end());
    return out;
}

std::string gzipped(const std::string &plain)
{
    DataBuffer in, gz;
    in.append(plain.data(), static_cast<uint32_t>(plain.size()));
    LogNull nolog;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(Gzip::gzipData(in, 6, gz, nolog, nullptr));
    return text(gz);
}

// Maps drive E to a fresh temporary folder holding an empty sub folder, so E:\sub\file should come
// out as sub/file under dir. Only E is named in the setting; the failing-path test relies on Q
// having no mapping.
class DrivePathDownload : public ::testing::Test {
protected:
    DrivePathDownload() : drives("E=" + dir.path().string())
    {
        fs::create_directory(dir.path() / "sub");
    }
    // Must stay declared before drives: members are built in declaration order and the drive
    // setting is made from this folder's path. Destruction runs the other way, so the setting goes
    // before the folder does.
    zdtest::TempDir dir;
    zdtest::DriveSetting drives;
};

struct SpellingCase {
    const char *name;
    const char *path;
};

// googletest finds this by its name and signature and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SpellingCase &c, std::ostream *os) { *os << c.name; }

class DriveSpellings : public DrivePathDownload, public ::testing::WithParamInterface<SpellingCase> {};

// Each spelling must reach the same file. The payload is 14 bytes, which is what added must
// report, and the listing must show sub/file alone, so neither a temporary file nor a second copy
// under another name may remain.
TEST_P(DriveSpellings, LandUnderTheMappedFolder)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", "device payload")}}}));
    Engine e;
    int64_t added = 0;
    ASSERT_TRUE(e.download(peer.url("/file"), GetParam().path, false, false, added)) << e.logText();
    EXPECT_EQ(readAll(dir.path() / "sub" / "file"), "device payload");
    EXPECT_EQ(added, 14);
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"sub/file"});
    // On a POSIX system a backslash or a colon is an ordinary file name character, so an
    // untranslated path would quietly create an entry named after the drive in the current folder.
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
}

// With the C++ escapes undone, the paths are E:\sub\file, E:/sub/file, e:\sub\file,
// \\?\E:\sub\file and E:\\sub\file. The lower-case letter must find the mapping that was set for
// the capital E.
INSTANTIATE_TEST_SUITE_P(Forms, DriveSpellings,
                         ::testing::Values(SpellingCase{"Backslashes", "E:\\sub\\file"},
                                           SpellingCase{"ForwardSlashes", "E:/sub/file"},
                                           SpellingCase{"LowerCaseLetter", "e:\\sub\\file"},
                                           SpellingCase{"LongPathPrefix", "\\\\?\\E:\\sub\\file"},
                                           SpellingCase{"DoubledSeparator", "E:\\\\sub\\file"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The decoded text and not the gzip bytes must replace the old file, with sub/file still the only
// file in the folder.
TEST_F(DrivePathDownload, ExistingFileIsReplacedAndGzipDecoded)
{
    writeAll(dir.path() / "sub" / "file", "old version");
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/f", {sized("200 OK", gzipped("new version"), "Content-Encoding: gzip\r\n")}}}));
    Engine e;
    int64_t added = 0;
    ASSERT_TRUE(e.download(peer.url("/f"), "E:\\sub\\file", false, false, added)) << e.logText();
    EXPECT_EQ(readAll(dir.path() / "sub" / "file"), "new version");
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"sub/file"});
    // Not the private mode the part file was written with.
    const auto perms = fs::status(dir.path() / "sub" / "file").permissions();
    EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);
}

// The flags before added are append and then resume. The file holds 5 bytes, so a range of 5-9
// continues it exactly; the second call then appends a plain 200 answer. Both report 5, the bytes
// added by that call and not the file's new size.
TEST_F(DrivePathDownload, ResumeAndAppendGrowTheMappedFile)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/rest", {sized("206 Partial Content", "WORLD", "Content-Range: bytes 5-9/10\r\n")}},
                            {"/more", {sized("200 OK", "+tail")}}}));
    writeAll(dir.path() / "sub" / "file", "HELLO");
    Engine e;
    int64_t added = 0;
    ASSERT_TRUE(e.download(peer.url("/rest"), "E:\\sub\\file", false, true, added)) << e.logText();
    EXPECT_EQ(added, 5);
    ASSERT_TRUE(e.download(peer.url("/more"), "E:\\sub\\file", true, false, added)) << e.logText();
    EXPECT_EQ(added, 5);
    EXPECT_EQ(readAll(dir.path() / "sub" / "file"), "HELLOWORLD+tail");
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"sub/file"});
}

TEST_F(DrivePathDownload, ErrorAnswerLeavesTheMappedFileAsItWas)
{
    writeAll(dir.path() / "sub" / "file", "the good old file");
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/gone", {sized("404 Not Found", "missing")}}}));
    Engine e;
    e.control.FollowRedirects = 0;
    int64_t added = 0;
    // The result is not checked: what counts is that the 404 body never reaches the file.
    e.download(peer.url("/gone"), "E:\\sub\\file", false, false, added);
    EXPECT_EQ(readAll(dir.path() / "sub" / "file"), "the good old file");
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"sub/file"});
}

// An unmapped letter and a network share path both fail. The peer would answer /file with 200, so
// the empty request list shows that the path is refused before anything is sent.
TEST_F(DrivePathDownload, PathsWithoutAFormHereFailBeforeAnyRequest)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", "device payload")}}}));
    for (const char *path : {"Q:\\sub\\file", "\\\\server\\share\\file"}) {
        Engine e;
        // Starts at -1 so that the later check for 0 proves the failing call set it.
        int64_t added = -1;
        EXPECT_FALSE(e.download(peer.url("/file"), path, false, false, added)) << path;
        EXPECT_EQ(added, 0) << path;
        EXPECT_NE(e.logText().find("The local file path has no form on this system."), std::string::npos)
            << e.logText();
        EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('Q').empty()) << path;
    }
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(filesUnder(dir.path()).empty());
}

// Here the target comes from StreamResponseBodyPath on a POST, not from a download argument, and
// must pass through the same drive map. The body buffer stays empty because the decoded text goes
// to the file.
TEST_F(DrivePathDownload, StreamedGzipBodyIsDecodedAtTheMappedPath)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/f", {sized("200 OK", gzipped("streamed text"), "Content-Encoding: gzip\r\n")}}}));
    Engine e;
    e.control.StreamResponseBodyPath.setString("E:\\sub\\body.txt");
    DataBuffer body;
    ASSERT_TRUE(e.post(peer.port(), "/f", "{}", body)) << e.logText();
    EXPECT_EQ(body.getSize(), 0u);
    EXPECT_EQ(readAll(dir.path() / "sub" / "body.txt"), "streamed text");
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"sub/body.txt"});
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
}

} // namespace
