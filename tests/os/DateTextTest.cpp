/*
 * Checks the text side of the date code: formatting a struct tm, parsing and writing RFC 822 and
 * ISO timestamps, and the texts made from the current time. Fixed tables pin down chosen behaviour
 * and failure messages, while random instants are compared with independent implementations, the C
 * library's strftime and Python's date modules. Parsed values are compared either as printed
 * fields or as Unix seconds, so an offset applied the wrong way shows up in both. The current-time
 * test accepts an attempt only when the clock shows the same second before and after it.
 */
#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "os/time/DateParser.h"
#include "os/time/TimeFormatter.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"
#include "tests/support/RealtimeClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <sstream>

using zandrel::StringBuffer;

namespace {

// Takes year and month as people write them and shifts them to tm's years since 1900 and months
// from 0. timegm carries an impossible date into a valid one, so a test that needs a bad field has
// to set it afterwards.
struct tm makeTm(int y, int mo, int d, int h, int mi, int s)
{
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    time_t secs = timegm(&t);  // fills weekday and day of year
    gmtime_r(&secs, &t);
    return t;
}

// The return value is dropped, so the text must fit in 256 bytes with its terminator; when it does
// not fit, formatTm leaves the buffer unterminated.
std::string fmt(const char *format, const struct tm &t)
{
    char buf[256];
    formatTm(buf, sizeof buf, format, t);
    return buf;
}

TEST(TimeFormatter, FixedChoices)
{
    struct tm t = makeTm(2017, 8, 6, 9, 5, 3);
    EXPECT_EQ(fmt("%a, %d %b %Y %H:%M:%S", t), "Sun, 06 Aug 2017 09:05:03");
    EXPECT_EQ(fmt(nullptr, t), "Sun Aug 6 09:05:03 2017");
    // 6 August 2017 is a Sunday and day 212 + 6 = 218. Weeks that begin on Sunday give 32, weeks
    // that begin on Monday still 31, and %u numbers Sunday 7. The day and the hours of %k and %l
    // carry no padding, and %p is in lower case.
    EXPECT_EQ(fmt("%e|%j|%U|%W|%u|%I|%p|%k|%l", t), "6|218|32|31|7|09|am|9|9");
    // The E modifier is skipped, while an unknown letter and a lone % at the end are copied
    // through unchanged.
    EXPECT_EQ(fmt("%Ey %% %q %", t), "17 % q %");
    EXPECT_EQ(fmt("%Z", t), "?");
    t.tm_wday = 9;
    EXPECT_EQ(fmt("%A %a", t), "? ?");
    // ISO weeks belong to the year that holds their Thursday: 1 January 2016, a Friday, is in week
    // 53 of 2015, and 31 December 2018, a Monday, opens week 1 of 2019.
    EXPECT_EQ(fmt("%G %V", makeTm(2016, 1, 1, 0, 0, 0)), "2015 53");
    EXPECT_EQ(fmt("%G %V", makeTm(2018, 12, 31, 0, 0, 0)), "2019 01");

    // "2017-08" needs eight bytes with its terminator. The call returns 0 but has filled all five
    // bytes, so the string below is built with an explicit length.
    char small[5];
    EXPECT_EQ(formatTm(small, sizeof small, "%Y-%m", makeTm(2017, 8, 6, 0, 0, 0)), 0);
    EXPECT_EQ(std::string(small, 5), "2017-");
}

TEST(TimeFormatter, AgreesWithTheCLibraryWhereItShould)
{
    // Left out are the specifiers whose output is chosen differently here, such as %e, %k, %l and
    // %p. The names match because a program starts in the C locale, where strftime writes English.
    const char *formats[] = {"%a %A %b %B %h %C %d %D %F", "%G %g %V %H %I %j %m %M %n %R %S %t %T",
                             "%U %u %w %W %y %Y %x %X %%"};
    std::mt19937 rng(42);
    // The upper end, 4102444800, is midnight UTC on 1 January 2100. The fixed seed keeps a failure
    // repeatable.
    std::uniform_int_distribution<int64_t> secs(0, 4102444800LL);
    for (int i = 0; i < 2000; ++i) {
        time_t s = time_t(secs(rng));
        struct tm t;
        gmtime_r(&s, &t);
        for (const char *f : formats) {
            char expected[256];
            strftime(expected, sizeof expected, f, &t);
            ASSERT_EQ(fmt(f, t), expected) << f << " at " << s;
        }
    }
}

// The expected fields are compared even where ok is false, because a timestamp that fails may
// still have delivered its date.
struct ParseCase {
    const char *text;
    bool ok;
    const char *expected;  // UTC fields "YYYY-MM-DD hh:mm:ss"
};

// Prints the stored fields without any zone conversion, so a parser that forgot to apply an offset
// cannot pass unnoticed.
std::string fields(const ZandrelSysTime &t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

TEST(DateParser, Rfc822Forms)
{
    // The offset is subtracted to reach UTC: 12:05 at +0200 is 10:05, and at EST, five hours
    // behind, 17:05. An unknown zone such as XYZ counts as UTC. Two-digit years split at 50, the
    // German "Dez" passes for December, and ISO text is accepted as well.
    const ParseCase cases[] = {
        {"Wed, 30 Aug 2017 12:05:09 GMT", true, "2017-08-30 12:05:09"},
        {"Wednesday, 30-Aug-17 12:05:09 GMT", true, "2017-08-30 12:05:09"},
        {"30 Aug 2017 12:05:09", true, "2017-08-30 12:05:09"},
        {"Wed, 30 Aug 2017 12:05:09 +0200", true, "2017-08-30 10:05:09"},
        {"Wed, 30 Aug 2017 12:05:09 -0500", true, "2017-08-30 17:05:09"},
        {"Wed, 30 Aug 2017 12:05:09 EST", true, "2017-08-30 17:05:09"},
        {"Wed, 30 Aug 2017 12:05:09 EDT", true, "2017-08-30 16:05:09"},
        {"Wed, 30 Aug 2017 12:05:09 XYZ", true, "2017-08-30 12:05:09"},
        {"Wed, 30 Aug 2017 02:05 PM Eastern Standard Time", true, "2017-08-30 19:05:00"},
        {"Wed, 30 Aug 2017 02:05 PM Eastern Standard Time (EST)", true, "2017-08-30 14:05:00"},
        {"\"Wed, 30 Aug 2017 12:05:09 GMT\"", true, "2017-08-30 12:05:09"},
        {"30 Dez 2017 10:00:00 +0100", true, "2017-12-30 09:00:00"},
        {"Wed, 30 Aug 49 12:00:00 GMT", true, "2049-08-30 12:00:00"},
        {"Wed, 30 Aug 50 12:00:00 GMT", true, "1950-08-30 12:00:00"},
        {"Wed, 30 Aug 2017 12:05 GMT", true, "2017-08-30 12:05:00"},
        {"2017-08-30T12:05:09Z", true, "2017-08-30 12:05:09"},
    };
    for (const ParseCase &c : cases) {
        RecordingLog log;
        ZandrelSysTime t;
        EXPECT_EQ(DateParser::parseRfc822Date(c.text, t, log), c.ok) << c.text;
        EXPECT_EQ(fields(t), c.expected) << c.text;
        EXPECT_FALSE(t.isLocal);
    }
    ZandrelSysTime t;
    RecordingLog log;
    ASSERT_TRUE(DateParser::parseRfc822Date("Wed, 30 Aug 2017 12:05:09 GMT", t, log));
    EXPECT_EQ(t.dayOfWeek, 3);
}

TEST(DateParser, Rfc822Failures)
{
    struct Fail { const char *text; const char *message; };
    const Fail fails[] = {
        {"Wed Aug 30 12:05:09 2017", "parseRfc822Date: day out of range (1-31)"},
        {"Wed, 12345 Aug 2017 12:05:09 GMT", "parseRfc822Date: day part contains non-numeric chars"},
        {"Wed, 30 Foo 2017 12:05:09 GMT", "parseRfc822Date: invalid month abbreviation"},
        {"Wed, 30 Augusts 2017 12:05:09", "parseRfc822Date: month string is too long"},
        {"Wed, 30 Aug 2017 noon", "parseRfc822Date: HH:MM:SS not found"},
    };
    for (const Fail &f : fails) {
        RecordingLog log;
        ZandrelSysTime t;
        // These failures still overwrite the value, with the present time, so a caller that
        // ignores the result would take now for the parsed date.
        EXPECT_FALSE(DateParser::parseRfc822Date(f.text, t, log)) << f.text;
        EXPECT_TRUE(log.hasError(f.message)) << f.text;
        EXPECT_TRUE(log.hasError("Returning current date/time"));
        EXPECT_TRUE(t.isLocal);  // the current local time
    }
    RecordingLog log;
    ZandrelSysTime t;
    EXPECT_FALSE(DateParser::parseRfc822Date("Wed, 30 Foo 2017 12:05:09 GMT", t, log));
    // The month is logged in lower case, not as it was written.
    EXPECT_TRUE(log.hasData("monthAbbrev=foo"));
    ZandrelSysTime untouched;
    RecordingLog quiet;
    // With nothing after the comma the parser gives up early: it logs no error and leaves the
    // value unchanged, unlike the failures above.
    EXPECT_FALSE(DateParser::parseRfc822Date("Wed,", untouched, quiet));
    EXPECT_TRUE(quiet.errors.empty());
    EXPECT_EQ(untouched.year, 0);
}

TEST(DateParser, IsoTimestamps)
{
    // A time needs colons and seconds; otherwise the call fails but keeps the date with a zero
    // time. Offsets may cross midnight: 01:30 at +02:00 is 23:30 on the day before. The fraction
    // is accepted, though fields() shows whole seconds only.
    const ParseCase cases[] = {
        {"20170830T12:05:09Z", true, "2017-08-30 12:05:09"},
        {"20170830T120509Z", false, "2017-08-30 00:00:00"},
        {"2017-08-30T01:30:00+02:00", true, "2017-08-29 23:30:00"},
        {"2017-08-30T23:30:00-01:00", true, "2017-08-31 00:30:00"},
        {"2017-08-30T12:05:09.123Z", true, "2017-08-30 12:05:09"},
        {"2017-08-30", false, "2017-08-30 00:00:00"},
        {"2017-08-30T12:05Z", false, "2017-08-30 00:00:00"},
    };
    for (const ParseCase &c : cases) {
        ZandrelSysTime t;
        EXPECT_EQ(DateParser::parseTimestamp(StringBuffer(c.text), t), c.ok) << c.text;
        EXPECT_EQ(fields(t), c.expected) << c.text;
    }
}

TEST(DateParser, OutputForms)
{
    ZandrelSysTime t;
    // The third member is the weekday, here 9 and out of range. Formatting then prints "Sun" and
    // resets the stored weekday to 0, so the call changes its input; a valid weekday is printed
    // without being checked against the date.
    SYSTEMTIME st{2017, 8, 9, 30, 12, 5, 9, 0};
    t.setFromSystemTime(st, false);
    StringBuffer out;
    DateParser::formatRfc822(t, out);
    EXPECT_STREQ(out.getString(), "Sun, 30 Aug 2017 12:05:09 GMT");
    EXPECT_EQ(t.dayOfWeek, 0);
    t.dayOfWeek = 3;
    DateParser::formatRfc822(t, out);
    EXPECT_STREQ(out.getString(), "Wed, 30 Aug 2017 12:05:09 GMT");
    DateParser::getTimestamp(t, false, out);
    EXPECT_STREQ(out.getString(), "2017-08-30T12:05:09Z");
    StringBuffer compact;
    t.appendCompactUtc(compact);
    EXPECT_STREQ(compact.getString(), "20170830T120509Z");

    // Offsets are in minutes and are written as hours and minutes: 330 is 5 h 30 min, so "+0530",
    // not "+0330".
    const std::pair<int, const char *> zones[] = {{330, "+0530"}, {-300, "-0500"}, {0, "+0000"}};
    for (const auto &z : zones) {
        StringBuffer sb;
        DateParser::appendZoneOffset(z.first, sb);
        EXPECT_STREQ(sb.getString(), z.second);
    }
    ZandrelSysTime bad;
    // 2013 has no 29 February, and the repair sets the day to 1. A year of 1959 is replaced by a
    // recent one.
    bad.setFromSystemTime(SYSTEMTIME{2013, 2, 0, 29, 10, 0, 0, 0}, false);
    DateParser::repairSysTime(bad);
    EXPECT_EQ(bad.day, 1);
    bad.year = 1959;
    DateParser::repairSysTime(bad);
    EXPECT_GE(bad.year, 2024);
}

// Random instants through Python's email.utils, both ways.
TEST(DateParser, AgreesWithPythonEmailUtils)
{
    ostest::ScratchDir dir;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> secs(0, 4102444800LL);
    std::vector<int64_t> instants;
    std::ostringstream ours;
    for (int i = 0; i < 300; ++i) {
        instants.push_back(secs(rng));
        ZandrelSysTime t;
        t.setFromUnix64(false, instants.back());
        StringBuffer sb;
        DateParser::formatRfc822(t, sb);
        ours << sb.getString() << "\n";
    }
    ostest::writeFile(dir.file("ours.txt"), ours.str());
    // Each P line carries the Unix seconds Python read from one of our texts, in the order
    // written. Each G line carries an instant and Python's own text for it, with offsets from
    // -12:00 to +14:00 in quarter hours.
    const std::string script =
        "import email.utils, random, datetime, sys\n"
        "for line in open(sys.argv[1]):\n"
        "    print('P', int(email.utils.parsedate_to_datetime(line.strip()).timestamp()))\n"
        "r = random.Random(3)\n"
        "for i in range(300):\n"
        "    off = datetime.timedelta(minutes=r.randrange(-720, 841, 15))\n"
        "    d = datetime.datetime.fromtimestamp(r.randrange(0, 4102444800), datetime.timezone(off))\n"
        "    print('G', int(d.timestamp()), email.utils.format_datetime(d))\n";
    ostest::writeFile(dir.file("peer.py"), script);
    const zdtest::CommandResult run = zdtest::runCommand(std::string(ZD_PYTHON) + " " + dir.file("peer.py") + " "
                                                   + dir.file("ours.txt"));
    ASSERT_EQ(run.status, 0);
    std::istringstream peer(run.out);
    size_t parsed = 0, generated = 0;
    std::string kind;
    while (peer >> kind) {
        int64_t epoch;
        peer >> epoch;
        if (kind == "P") {
            // Guards the index below: a peer printing too many P lines would otherwise read past
            // the vector.
            ASSERT_LT(parsed, instants.size());
            EXPECT_EQ(epoch, instants[parsed++]);
            continue;
        }
        std::string text;
        std::getline(peer, text);
        RecordingLog log;
        ZandrelSysTime t;
        // Reading the number stops before the blank that follows it, so getline returns the text
        // with that blank in front and + 1 steps over it.
        ASSERT_TRUE(DateParser::parseRfc822Date(text.c_str() + 1, t, log)) << text;
        EXPECT_EQ(t.getUnixTime64(), epoch) << text;
        ++generated;
    }
    // Without the counts, a peer that printed nothing would pass, since the loop would never run.
    EXPECT_EQ(parsed, 300u);
    EXPECT_EQ(generated, 300u);
}

TEST(DateParser, AgreesWithPythonIsoFormat)
{
    // The script is handed to the shell inside double quotes, so it may contain single quotes
    // only.
    const std::string script =
        "import random, datetime\n"
        "r = random.Random(5)\n"
        "for i in range(300):\n"
        "    off = datetime.timedelta(minutes=r.randrange(-720, 841, 15))\n"
        "    d = datetime.datetime.fromtimestamp(r.randrange(0, 4102444800), datetime.timezone(off))\n"
        "    print(int(d.timestamp()), d.isoformat(timespec='seconds'))\n";
    const zdtest::CommandResult run = zdtest::runCommand(std::string(ZD_PYTHON) + " -c \"" + script + "\"");
    ASSERT_EQ(run.status, 0);
    std::istringstream peer(run.out);
    int n = 0;
    int64_t epoch;
    std::string text;
    while (peer >> epoch >> text) {
        ZandrelSysTime t;
        ASSERT_TRUE(DateParser::parseTimestamp(StringBuffer(text.c_str()), t)) << text;
        EXPECT_EQ(t.getUnixTime64(), epoch) << text;
        ++n;
    }
    EXPECT_EQ(n, 300);
}

// The current-time texts against the C library's view of the same second, for
// every attempt that the clock did not leave that second meanwhile, on through a
// second boundary: a clock that lags still shows the old second just after one.
// Re-run under other zones.
TEST(ZoneChild, CurrentTimeTextsFollowTheClock)
{
    // The offset comes from the C library's %z for the same struct tm, so the expectation follows
    // whatever zone the process runs under.
    auto cFormat = [](const char *format, const struct tm &t, bool withOffset) {
        char buf[128];
        strftime(buf, sizeof buf, format, &t);
        std::string out = buf;
        if (withOffset) {
            strftime(buf, sizeof buf, "%z", &t);
            out += buf;
        }
        return out;
    };
    const int64_t start = zdtest::realtimeSeconds();
    int afterBoundary = 0;
    // Attempts within the starting second are checked too, but only those after it count towards
    // the 500. The cap on attempts ends the loop if the clock stands still.
    for (int attempt = 0; attempt < 2000000 && afterBoundary < 500; ++attempt) {
        const time_t now = time_t(zdtest::realtimeSeconds());
        StringBuffer gmt, local, stamp, ctimeStyle;
        DataBuffer fileTime;
        DateParser::getCurrentGmtRfc822(gmt);
        DateParser::getCurrentLocalRfc822(local);
        DateParser::getCurrentLocalTimestamp(stamp);
        DateParser::getCurrentLocalCtimeStyle(ctimeStyle);
        DateParser::appendCurrentFileTime(fileTime);
        // now was read before the five calls and the clock is read again after them. If the second
        // changed in between, the texts may belong to either one and cannot be judged.
        if (zdtest::realtimeSeconds() != int64_t(now))
            continue;
        struct tm u, l;
        gmtime_r(&now, &u);
        localtime_r(&now, &l);
        ASSERT_EQ(std::string(gmt.getString()), cFormat("%a, %d %b %Y %H:%M:%S +0000", u, false));
        ASSERT_EQ(std::string(local.getString()), cFormat("%a, %d %b %Y %H:%M:%S ", l, true));
        ASSERT_EQ(std::string(stamp.getString()), cFormat("%Y-%m-%dT%H:%M:%S", l, true));
        ASSERT_EQ(std::string(ctimeStyle.getString()), cFormat("%a %b %d %Y %H:%M:%S ", l, true));
        ASSERT_EQ(fileTime.getSize(), 8u);
        uint64_t ticks = 0;
        // The eight bytes are stored lowest first, so reading from index 7 down rebuilds the
        // number on any host.
        for (int i = 7; i >= 0; --i)
            ticks = ticks << 8 | fileTime.getData()[i];
        // The equality holds only if the value is a whole second: a sub-second part would leave a
        // remainder below 10^7.
        ASSERT_EQ(ticks, (uint64_t(now) + 11644473600ULL) * 10000000ULL);
        if (now > start)
            ++afterBoundary;
    }
    EXPECT_EQ(afterBoundary, 500) << "too few attempts stayed within one second";
}

TEST(DateParser, UsDateTimeIsUtc)
{
    UnixTime64 t;
    t.seconds = 1504094709;  // 2017-08-30 12:05:09 UTC
    // The text already present shows that the call appends and does not replace.
    StringBuffer out("at ");
    DateParser::appendUsDateTime(t, out);
    EXPECT_STREQ(out.getString(), "at 08/30/2017 12:05:09");
}

} // namespace
