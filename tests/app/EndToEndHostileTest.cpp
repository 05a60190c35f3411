// Answers of a hostile update server: codes and names that would lead out of
// the device's top folder, quotes and control bytes that would change the
// requests, and an answer too large to hold.
#include "UpdateRig.h"
#include "UpdateScenario.h"

#include "tests/support/Command.h"

#include <gtest/gtest.h>

#include "tests/support/JsonQuote.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using apptest::ScenarioFile;
using apptest::UpdateRig;
using apptest::UpdateScenario;

// Names the running test, so each test builds its rig under a name of its own.
std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The text as an unquoted run of \u escapes, which the program's reader decodes.
std::string escapedToken(const std::string &text)
{
    std::string out;
    // Read as unsigned, a byte of 0x80 or more stays within two hex digits. Each escape is then
    // six characters and fits the buffer with its terminator.
    for (unsigned char c : text) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", c);
        out += escape;
    }
    return out;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// The arguments are ready-made JSON tokens pasted in as they are, so the caller picks `quoted` or
// `escapedToken` for each one. The marker also sits in `verdiff`, so a file name built from that
// field would be found too.
std::string entry(const std::string &wd, const std::string &ct, const std::string &type, const std::string &sub,
                  const std::string &version = quoted("9"))
{
    return "{\"wdcode\":" + wd + ",\"ctcode\":" + ct + ",\"filetype\":" + type + ",\"filetypesub\":" + sub +
           ",\"filepath\":\"/DBfiles/evil/\",\"filemaxver\":" + version + ",\"verdiff\":\"zzEvil\"}";
}

// Writes `ctcode` and `verdiff` as empty whatever the file holds, so it suits only entries that
// have neither, as the tests here use it.
std::string goodEntry(const ScenarioFile &f)
{
    const apptest::ServedFile &s = f.served;
    return "{\"wdcode\":" + quoted(s.wdcode) + ",\"ctcode\":\"\",\"filetype\":" + quoted(s.filetype) +
           ",\"filetypesub\":" + quoted(s.filetypesub) + ",\"filepath\":" + quoted(s.filepath) +
           ",\"filemaxver\":" + quoted(s.filemaxver) + ",\"verdiff\":\"\"}";
}

// Every file whose name carries the marker, below the folders given.
std::string markedFiles(const std::string &folders)
{
    // `folders` goes into the shell line unquoted so that it can list several, which leaves
    // quoting each path to the caller. Sorting makes two results comparable as plain text.
    return zdtest::runCommand("find " + folders + " -name '*zzEvil*' 2>/dev/null | sort").out;
}

class EndToEndHostile : public ::testing::Test {
protected:
    void SetUp() override { scenario.install(rig.device()); }

    UpdateScenario scenario;
    UpdateRig rig{testName()};
};

TEST_F(EndToEndHostile, CodesAndNamesWriteNothingOutsideTheTopFolder)
{
    const ScenarioFile &font = scenario.file("Font.101"), &icons = scenario.file("IconRes.101");
    // The codes try parent folders with both kinds of slash, an absolute path, a quote, a control
    // byte and a file kind of `Q`. Numbered markers tell which entry a stray file came from.
    const std::vector<std::string> hostile = {
        entry(quoted(".."), quoted("zzEvil1"), quoted("L"), "\"\""),
        entry(quoted("KOR"), quoted("../../../zzEvil2"), quoted("V"), "\"\""),
        entry(quoted("KOR"), escapedToken("..\\zzEvil3"), quoted("L"), "\"\""),
        entry(escapedToken("K\"zzEvil4"), quoted("GW1"), quoted("L"), "\"\""),
        entry(escapedToken("K\x01zzEvil5"), quoted("GW1"), quoted("L"), "\"\""),
        entry(quoted("../../zzEvil6"), quoted(""), quoted("C"), quoted("F")),
        entry(quoted("/zzEvil7"), quoted(""), quoted("C"), quoted("S")),
        entry(quoted("KOR"), quoted(""), quoted("C"), quoted("Q")),
    };
    // The hostile entries stand between two good ones, so a program that gave up at the first bad
    // entry would never reach the icons, and the download count below would not be 2.
    std::string files = "{\"FileList\":[" + goodEntry(font);
    for (const std::string &e : hostile)
        files += "," + e;
    files += "," + goodEntry(icons) + "]}";
    const std::string country = "{\"countryList\":[{\"name\":\"Evil\",\"code\":" + escapedToken("K\"\x01\\") + "}]}";
    rig.server().describe({}, {{"KOR", {font.served, icons.served}}}, {}, {},
                          "\"answers\":{\"TX0050\":" + zdtest::jsonQuote(country) +
                              ",\"TX0054\":" + zdtest::jsonQuote(files) + "}");
    // A path taken as relative would land in the working folder.
    const std::string hostFolders = "/tmp " + zdtest::shellQuote(std::string(ZD_BINARY_DIR) + "/tests-app-tmp") + " " +
                                    zdtest::shellQuote(std::filesystem::current_path().string());
    // Taken before the run, so marked files that were already on the host do not fail the
    // comparison at the end.
    const std::string markedBefore = markedFiles(hostFolders);
    const std::set<std::string> before = rig.imageListing();
    ASSERT_TRUE(rig.attach()) << rig.why();

    rig.start();
    rig.chooseCountry(1);
    std::vector<std::wstring> lines = rig.listLines();
    auto skipped = std::count_if(lines.begin(), lines.end(), [](const std::wstring &line) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        return line.rfind(L"Skipped invalid server entry: ", 0) == 0;
    });
    EXPECT_GE(skipped, 7) << apptest::utf8(lines.empty() ? L"" : lines.front());
    ASSERT_TRUE(rig.clickDownload());
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"Downloaded 2 files."});

    // The country code went out escaped; only the two sound files were fetched.
    std::string summary = rig.summarizeRequests(R"(if r["method"] == "POST":
    body = json.loads(r["body"])
    print(body["txcode"], repr(body.get("countryCode")))
else:
    print("GET", r["path"]))");
    // The codes appear in Python's repr form. Each body has to parse as JSON first, so a quote or
    // control byte sent unescaped would break the summary.
    EXPECT_EQ(summary, "TX0050 None\nTX0051 'K\"\\x01\\\\'\nTX0054 'K\"\\x01\\\\'\nGET " + font.served.filepath +
                               font.served.name + "\nGET " + icons.served.filepath + icons.served.name + "\n");

    rig.unmount();
    // Only the two good files may change, each old path giving way to its new one. Any further
    // file or folder in the listing fails the comparison.
    std::set<std::string> expected = before;
    for (const ScenarioFile *f : {&font, &icons}) {
        expected.erase(f->oldPath);
        expected.insert(f->newPath);
    }
    EXPECT_EQ(rig.imageListing(), expected);
    EXPECT_EQ(markedFiles(hostFolders), markedBefore);
    bool clean = false;
    std::string report = rig.fsck(&clean);
    EXPECT_TRUE(clean) << report;
}

// An answer above 16 MiB is taken as no answer: no files, nothing to fetch.
TEST_F(EndToEndHostile, AnAnswerAboveSixteenMebibytesIsEmpty)
{
    // 16 << 20 is 16777216, so the padding asked for is 16777217, one more than 16 MiB.
    rig.server().describe({{"Korea", "KOR"}}, {{"KOR", {scenario.file("Font.101").served}}}, {}, {},
                          "\"padding\":{\"TX0054\":" + std::to_string((16 << 20) + 1) + "}");
    ASSERT_TRUE(rig.attach()) << rig.why();
    rig.start();
    rig.chooseCountry(1);
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"No Update Information"});
    // With nothing listed the click reports false, and the request log must then show no GET at
    // all.
    EXPECT_FALSE(rig.clickDownload());
    for (const std::string &line : rig.server().requests())
        EXPECT_EQ(line.find("\"GET\""), std::string::npos) << line;
}

} // namespace
