// The Public Suffix List file: each rule kind of a small fixture list read as
// the list's own algorithm reads it (the Python reference beside the fixture
// agreeing row by row), names in U-labels and A-labels alike, texts that hold
// no rule, rules over the DNS limits, files that are not regular files, and
// which file the process takes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log/ZdLogger.h"
#include "http/url/PublicSuffixList.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/support/CodePointRun.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kFixture = std::string(ZD_FIXTURE_DIR) + "/http/public_suffix_fixture.dat";

struct Row {
    const char *name;
    bool suffix;
};

const Row kRows[] = {
    // plain rules, in any case
    {"com", true},
    {"COM", true},
    {"example.com", false},
    {"co.uk", true},
    {"example.co.uk", false},
    // the implicit "*" rule: an unlisted top-level name
    {"localhost", true},
    {"example", true},
    {"amazonaws.com", false},
    // a wildcard rule covers one label below it, not its base
    {"b.kobe.jp", true},
    {"a.b.kobe.jp", false},
    {"kobe.jp", true},
    {"foo.ck", true},
    {"ck", true},
    {"platform.example.com", false},
    {"x.platform.example.com", true},
    // exception rules
    {"city.kobe.jp", false},
    {"www.ck", false},
    {"a.www.ck", false},
    // U-labels as the list holds them, and the A-labels of the same names
    {"公司.cn", true},
    {"xn--55qx5d.cn", true},
    {"XN--55QX5D.cn", true},
    {"shop.xn--55qx5d.cn", false},
    {"個人.香港", true},
    {"xn--gmqw5a.xn--j6w193g", true},
    {"a.xn--gmqw5a.xn--j6w193g", false},
    // the rule is read up to its first blank
    {"io", true},
    // the private section
    {"github.io", true},
    {"user.github.io", false},
    {"blogspot.co.uk", true},
    {"s3.amazonaws.com", true},
    {"bucket.s3.amazonaws.com", false},
    {"uk.com", true},
    // not names
    {"", false},
    {"a..com", false},
    {".com", false},
    {"com.", false},
};

} // namespace

TEST(PublicSuffixList, FixtureRulesAgreeWithTheReference)
{
    PublicSuffixList list;
    _zdLogger log;
    ASSERT_TRUE(list.loadFile(kFixture.c_str(), log)) << authtest::logText(log);
    EXPECT_EQ(list.path(), kFixture);
    EXPECT_EQ(list.ruleCount(), 19u);
    std::string names;
    for (const Row &r : kRows)
        names += std::string(r.name) + "\n";
    const zdtest::CommandResult ref = zdtest::runCommand(
        "/usr/bin/python3 " + zdtest::shellQuote(std::string(ZD_FIXTURE_DIR) + "/http/psl_reference.py") + " " +
            zdtest::shellQuote(kFixture),
        names);
    ASSERT_TRUE(ref.ok()) << ref.out;
    ASSERT_EQ(ref.out.size(), 2 * std::size(kRows)) << ref.out;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(std::string("[") + kRows[i].name + "]");
        EXPECT_EQ(ref.out[2 * i] == '1', kRows[i].suffix) << "the reference reads the rules otherwise";
        EXPECT_EQ(list.isPublicSuffix(kRows[i].name), kRows[i].suffix);
    }
    EXPECT_FALSE(list.isPublicSuffix(nullptr));
}

// A text without a rule loads nothing; a rule whose wildcard is not the
// whole leftmost label is not read; CR LF line ends are read as LF.
TEST(PublicSuffixList, TextsThatHoldNoRule)
{
    PublicSuffixList list;
    for (const std::string text : {"", "// only a comment\n\n   \n", "a.*.b\n*\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(list.loadText(text.data(), static_cast<uint32_t>(text.size())));
        EXPECT_FALSE(list.isLoaded());
    }
    const std::string crlf = "// comment\r\nexample\r\n*.wild.example\r\n!x.wild.example\r\n";
    ASSERT_TRUE(list.loadText(crlf.data(), static_cast<uint32_t>(crlf.size())));
    EXPECT_EQ(list.ruleCount(), 3u);
    EXPECT_TRUE(list.isPublicSuffix("y.wild.example"));
    EXPECT_FALSE(list.isPublicSuffix("x.wild.example"));
    EXPECT_FALSE(list.isPublicSuffix("wild.example"));

    _zdLogger log;
    EXPECT_FALSE(list.loadFile("/nonexistent/public_suffix_list.dat", log));
    EXPECT_NE(authtest::logText(log).find("No public suffix list file here."), std::string::npos);
}

// A rule with a label over 63 octets or a name over 253 is skipped before it
// is encoded (Punycode of a long label costs the square of its length); the
// rules around it stand.
TEST(PublicSuffixList, OverlongRulesAreSkippedWithTheirReason)
{
    const std::string label63(63, 'a'), label64(64, 'a');
    const std::string name253 = std::string(63, 'b') + "." + label63 + "." + label63 + "." + std::string(61, 'c');
    const std::string lines[] = {
        "com",
        // 1 MiB of 2-byte characters, 1,792 of them distinct.
        [] {
            std::string line;
            while (line.size() < 1048576)
                line += zdtest::codePointRun(0x100, 0x700);
            return line;
        }(),
        label64 + ".example",
        "x." + name253,
        "*." + zdtest::codePointRun(0x10000, 60) + ".example",
        // within the first bound, over 63 octets once encoded
        zdtest::codePointRun(0x4E00, 59) + ".example",
        label63 + ".example",
        name253,
        "bücher.example",
    };
    zdtest::TempDir dir;
    const std::string path = dir.file("list.dat");
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string &line : lines)
            out << line << "\n";
    }
    PublicSuffixList list;
    _zdLogger log;
    ASSERT_TRUE(list.loadFile(path.c_str(), log)) << authtest::logText(log);
    const std::string text = authtest::logText(log);
    EXPECT_EQ(list.ruleCount(), 4u) << text;
    EXPECT_NE(text.find("Rules longer than a domain name may be are skipped."), std::string::npos) << text;
    EXPECT_NE(text.find("skippedRules: 5"), std::string::npos) << text;
    EXPECT_NE(text.find("firstSkippedLine: 2"), std::string::npos) << text;
    for (const std::string &kept : {label63 + ".example", name253, std::string("xn--bcher-kva.example")})
        EXPECT_TRUE(list.isPublicSuffix(kept.c_str())) << kept;
    for (const std::string &skipped : {label64 + ".example", lines[1], lines[5]})
        EXPECT_FALSE(list.isPublicSuffix(skipped.c_str())) << skipped.substr(0, 80);
}

// A FIFO or a folder named as the list is not read, and the next file
// serves: opening a FIFO to read waits for a writer that never comes. The
// wait is bounded here by opening the FIFO's other end after a while.
TEST(PublicSuffixList, OnlyARegularFileIsRead)
{
    zdtest::TempDir dir;
    const std::string fifo = dir.file("list.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.path().string();
    struct Case {
        const char *variable, *system, *taken;
    } cases[] = {
        {fifo.c_str(), kFixture.c_str(), kFixture.c_str()},
        {folder.c_str(), kFixture.c_str(), kFixture.c_str()},
        {"", fifo.c_str(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " / " + c.system);
        setenv(PublicSuffixList::kPathVariable, c.variable, 1);
        auto read = std::async(std::launch::async, [&c] {
            _zdLogger log;
            const PublicSuffixList list = PublicSuffixList::fromEnvironment(log, c.system);
            return std::make_pair(list.path(), authtest::logText(log));
        });
        const bool waited = read.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
        while (read.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_FALSE(waited) << "the list was read from a FIFO, waiting for a writer";
        const auto [taken, text] = read.get();
        EXPECT_EQ(taken, c.taken) << text;
        EXPECT_NE(text.find("The public suffix list file is not a regular file; it is not read."), std::string::npos)
            << text;
        if (!*c.taken) {
            EXPECT_NE(text.find("Public suffixes come from the built-in table"), std::string::npos) << text;
        }
    }
    unsetenv(PublicSuffixList::kPathVariable);
}

// The variable's file wins over the system's copy; a variable naming no
// file leaves the system's copy, and with neither the built-in table serves.
TEST(PublicSuffixList, TheFileInForceIsLogged)
{
    struct Case {
        const char *variable, *system, *taken;
    } cases[] = {
        {kFixture.c_str(), PublicSuffixList::kSystemPath, kFixture.c_str()},
        {"/nonexistent/list.dat", PublicSuffixList::kSystemPath, PublicSuffixList::kSystemPath},
        {"", PublicSuffixList::kSystemPath, PublicSuffixList::kSystemPath},
        {"/nonexistent/list.dat", "/nonexistent/system.dat", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " / " + c.system);
        setenv(PublicSuffixList::kPathVariable, c.variable, 1);
        _zdLogger log;
        const PublicSuffixList list = PublicSuffixList::fromEnvironment(log, c.system);
        const std::string text = authtest::logText(log);
        EXPECT_EQ(list.path(), c.taken);
        EXPECT_EQ(list.isLoaded(), *c.taken != 0);
        if (*c.taken)
            EXPECT_NE(text.find(std::string("publicSuffixListFile: ") + c.taken), std::string::npos) << text;
        else
            EXPECT_NE(text.find("Public suffixes come from the built-in table"), std::string::npos) << text;
    }
    unsetenv(PublicSuffixList::kPathVariable);
}
