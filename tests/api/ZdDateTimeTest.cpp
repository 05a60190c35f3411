#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/ZdDateTime.h"
#include "api/ZdDtObj.h"
#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/tasks/ClsTask.h"
#include "os/time/ClsDateTime.h"
#include "tests/core/PeerOutput.h"
#include "tests/support/RealtimeClock.h"

namespace {

// Instants around New York's changes of 2026 (spring forward at 07:00 UTC on
// 8 March, back at 06:00 UTC on 1 November; 02:30 UTC on 8 March names an hour
// that New York skips, 05:00 UTC on 1 November one it repeats), a year end and
// some past 2038.
// The fall-back hour happens twice in local time, so local fields do not
// name one instant there.
const struct {
    int64_t t;
    bool localFieldsUnique;
} kInstants[] = {{1772953199, true}, {1772953200, true}, {1793512799, false}, {1793512800, false},
                 {1772937000, true}, {1793509200, false}, {946684799, true},  {2147483648, true},
                 {2208988800, true}, {2240524800, true}};

constexpr int64_t kDosEnd = 2145916800; // 2038-01-01

const char *const kZones[] = {"UTC", "Asia/Seoul", "America/New_York"};

// Runs the test's body under one zone and puts the old one back.
class Zone {
public:
    explicit Zone(const char *tz)
    {
        const char *old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;

private:
    bool m_had;
    std::string m_old;
};

// The lines a python script prints (given on its standard input).
std::vector<std::string> pythonOutputLines(const std::string &script)
{
    const zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) + " - 2>&1", script);
    EXPECT_EQ(r.status, 0) << "python3 peer failed: " << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One line per instant of what Python's datetime, email.utils and time give;
// a DOS stamp goes up to the next two-second step and holds its year in
// 1980..2037, and a zero offset is named "GMT".
std::vector<std::string> pythonLines(const char *tz)
{
    std::string script = "import datetime, email.utils, os, time\n"
                         "os.environ['TZ'] = '" + std::string(tz) + "'; time.tzset()\n"
                         "for t in [";
    for (const auto &i : kInstants)
        script += std::to_string(i.t) + ",";
    script += "]:\n"
              "  lt = time.localtime(t); off = lt.tm_gmtoff\n"
              "  u = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)\n"
              "  l = datetime.datetime.fromtimestamp(t)\n"
              "  ole = (l - datetime.datetime(1899, 12, 30)) / datetime.timedelta(days=1)\n"
              "  d = l + datetime.timedelta(seconds=l.second % 2)\n"
              "  dos = ((min(max(d.year, 1980), 2037) - 1980) << 9 | d.month << 5 | d.day) << 16 | (d.hour << 11 | d.minute << 5 | d.second // 2)\n"
              "  print('|'.join(str(x) for x in [email.utils.formatdate(t, usegmt=True), email.utils.formatdate(t, localtime=True).replace(' +0000', ' GMT'),\n"
              "    u.strftime('%Y-%m-%dT%H:%M:%SZ'), l.strftime('%Y-%m-%dT%H:%M:%S') + time.strftime('%z', lt),\n"
              "    off, t + off, '%.6f' % ole, (t + 11644473600) * 10**7, t * 10**7 + 621355968000000000,\n"
              "    dos, l.isoweekday() % 7,\n"
              "    ' '.join(str(x) for x in [u.year - 1900, u.month - 1, u.day, u.hour, u.minute, u.second, u.isoweekday() % 7, u.timetuple().tm_yday - 1]),\n"
              "    lt.tm_isdst, t]))\n";
    return pythonOutputLines(script);
}

// A new object at t for each reading, so that each reader is checked on its own.
ZdDateTime &at(std::unique_ptr<ZdDateTime> &keep, int64_t t)
{
    keep = std::make_unique<ZdDateTime>();
    keep->SetFromUnixTime64(false, t);
    return *keep;
}

std::string ourLine(int64_t t)
{
    std::unique_ptr<ZdDateTime> d[15];
    char ole[64];
    std::snprintf(ole, sizeof ole, "%.6f", at(d[0], t).GetAsOleDate(true));
    win32::FILETIME ft{};
    at(d[1], t).GetAsFileTime(false, ft);
    win32::SYSTEMTIME st{};
    at(d[2], t).GetAsSystemTime(true, st);
    std::ostringstream out;
    out << at(d[3], t).getAsRfc822(false) << '|' << at(d[4], t).getAsRfc822(true) << '|'
        << at(d[5], t).getAsTimestamp(false) << '|' << at(d[6], t).getAsTimestamp(true) << '|'
        << at(d[7], t).get_UtcOffset() << '|' << at(d[8], t).GetAsUnixTime(true) << '|' << ole << '|' << (uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) << '|'
        << at(d[10], t).GetAsTicks(false) << '|' << at(d[11], t).GetAsDosDateTime(true) << '|' << st.wDayOfWeek;
    // The UTC fields of a value held in UTC, whether the zone keeps summer time
    // then, and the time a DOS reading leaves behind (the stamp's year is clamped, not the time).
    struct tm utc{};
    at(d[12], t).GetAsTm(false, utc);
    ZdDateTime &dosRead = at(d[13], t);
    dosRead.GetAsDosDateTime(false);
    out << '|' << utc.tm_year << ' ' << utc.tm_mon << ' ' << utc.tm_mday << ' ' << utc.tm_hour << ' ' << utc.tm_min
        << ' ' << utc.tm_sec << ' ' << utc.tm_wday << ' ' << utc.tm_yday << '|' << at(d[14], t).get_IsDst() << '|'
        << dosRead.GetAsUnixTime(false);
    return out.str();
}

} // namespace

TEST(ZdDateTime, ReadersAgreeWithPythonInThreeZonesAcrossDaylightSaving)
{
    for (const char *tz : kZones) {
        Zone zone(tz);
        const std::vector<std::string> expected = pythonLines(tz);
        ASSERT_EQ(expected.size(), std::size(kInstants)) << tz;
        for (size_t i = 0; i < std::size(kInstants); ++i) {
            EXPECT_EQ(ourLine(kInstants[i].t), expected[i]) << tz << " " << kInstants[i].t;
        }
    }
}

// Each writer given the form a reader made brings back the same instant.
TEST(ZdDateTime, WritersTakeBackWhatTheReadersGave)
{
    for (const char *tz : kZones) {
        Zone zone(tz);
        for (const auto &instant : kInstants) {
            const int64_t t = instant.t;
            std::unique_ptr<ZdDateTime> src[10];
            const std::string rfcLocal = at(src[0], t).getAsRfc822(true), isoLocal = at(src[1], t).getAsTimestamp(true);
            const std::string isoUtc = at(src[2], t).getAsTimestamp(false), serial = at(src[3], t).serialize();
            win32::FILETIME ft{};
            at(src[4], t).GetAsFileTime(false, ft);
            const uint64_t ticks = at(src[5], t).GetAsTicks(false);
            win32::SYSTEMTIME st{};
            at(src[6], t).GetAsSystemTime(true, st);
            const uint32_t dos = at(src[7], t).GetAsDosDateTime(true);
            const int64_t localUnix = at(src[8], t).GetAsUnixTime(true);
            std::unique_ptr<ZdDtObj> parts(at(src[9], t).GetAsDtObj(true));
            ASSERT_TRUE(parts);
            EXPECT_FALSE(parts->get_Utc());

            const struct {
                const char *form;
                bool local;
                std::function<bool(ZdDateTime &)> write;
                int64_t want;
            } cases[] = {
                {"rfc822 local", true, [&](ZdDateTime &d) { return d.SetFromRfc822(rfcLocal.c_str()); }, t},
                {"iso local", true, [&](ZdDateTime &d) { return d.SetFromTimestamp(isoLocal.c_str()); }, t},
                {"iso utc", false, [&](ZdDateTime &d) { return d.SetFromTimestamp(isoUtc.c_str()); }, t},
                {"serialized", false, [&](ZdDateTime &d) { d.SetFromSerialized(serial.c_str()); return true; }, t},
                {"filetime", false, [&](ZdDateTime &d) { return d.SetFromFileTime(false, ft); }, t},
                {"ticks", false, [&](ZdDateTime &d) { return d.SetFromTicks(false, ticks); }, t},
                {"systemtime local", true, [&](ZdDateTime &d) { return d.SetFromSystemTime(true, st); }, t},
                {"dos local", true, [&](ZdDateTime &d) { return d.SetFromDosDateTime(true, dos); }, t + (t & 1)},
                {"unix local", true, [&](ZdDateTime &d) { return d.SetFromUnixTime64(true, localUnix); }, t},
                {"parts local", true, [&](ZdDateTime &d) { return d.SetFromDtObj(*parts); }, t},
            };
            for (const auto &c : cases) {
                // Local fields alone cannot name an instant in the repeated hour;
                // texts carrying their offset can.
                const bool withOffset = std::string(c.form) == "rfc822 local" || std::string(c.form) == "iso local";
                if (c.local && !instant.localFieldsUnique && !withOffset)
                    continue;
                // DOS years end with 2037.
                if (t >= kDosEnd && std::string(c.form) == "dos local")
                    continue;
                ZdDateTime d;
                d.SetFromUnixTime64(false, 86400);
                EXPECT_TRUE(c.write(d)) << tz << " " << t << " " << c.form;
                EXPECT_EQ(d.GetAsUnixTime(false), c.want) << tz << " " << t << " " << c.form;
            }
        }
    }
}

TEST(ZdDateTime, FixedPointsAndEdges)
{
    Zone zone("Asia/Seoul");
    const int64_t before = zdtest::realtimeSeconds();
    ZdDateTime now;
    ZdDateTime d;
    d.SetFromCurrentSystemTime();
    const int64_t after = zdtest::realtimeSeconds();
    EXPECT_GE(now.GetAsUnixTime(false), before);
    EXPECT_LE(now.GetAsUnixTime(false), d.GetAsUnixTime(false)); // made first
    EXPECT_LE(d.GetAsUnixTime(false), after);
    EXPECT_EQ(d.GetAsUnixTime2(false), d.GetAsUnixTime64(false));

    d.SetFromUnixTime(false, 0);
    EXPECT_EQ(d.GetAsTicks(false), 621355968000000000u);
    win32::FILETIME ft{};
    d.GetAsFileTime(false, ft);
    EXPECT_EQ(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime, 116444736000000000u);
    EXPECT_STREQ(d.getAsFormatted("YYYY-MM-DDThh:mm:ssTZD", false), "1970-01-01T00:00:00Z");
    EXPECT_STREQ(d.getAsFormatted("YYYY-MM-DDThh:mm:ssTZD", true), "1970-01-01T09:00:00+0900");
    EXPECT_STREQ(d.getAsUnixTimeStr(false), "0");

    d.SetFromNtpTime(2208988800u);
    EXPECT_EQ(d.GetAsUnixTime(false), 0);
    d.SetFromUnixTime(false, 100);
    EXPECT_TRUE(d.AddSeconds(-1000));
    EXPECT_EQ(d.GetAsUnixTime(false), 0);
    EXPECT_TRUE(d.AddDays(2));
    EXPECT_EQ(d.GetAsUnixTime(false), 2 * 86400);
    now.SetFromUnixTime(false, 5 * 86400);
    EXPECT_EQ(now.SecondsAfter(d), 3 * 86400);
    EXPECT_EQ(d.SecondsAfter(now), -3 * 86400);

    const int64_t beforeDos = zdtest::realtimeSeconds();
    d.SetFromDosDateTime(false, 0); // an invalid DOS date: now
    EXPECT_GE(d.GetAsUnixTime(false), beforeDos);
    EXPECT_LE(d.GetAsUnixTime(false), zdtest::realtimeSeconds());

    ZdDateTime past;
    past.SetFromUnixTime(false, 1000);
    past.put_LastCallSucceeded(true);
    const char *const units[] = {"seconds", "minute", "Hours ", "days", "fortnights"};
    for (const char *u : units) {
        EXPECT_TRUE(past.IsWithinNext(0, u)) << u;
        EXPECT_FALSE(past.get_LastCallSucceeded());
    }
    ZdDateTime current;
    EXPECT_FALSE(current.IsOlderThan(1, "day"));
    EXPECT_TRUE(past.IsOlderThan(1, "day"));
    EXPECT_FALSE(current.get_LastCallSucceeded());
}

TEST(ZdDtObj, PartsAreClampedWhenSerialised)
{
    ZdDtObj p;
    EXPECT_EQ(p.get_Year(), 1900);
    EXPECT_EQ(p.get_Month(), 1);
    EXPECT_FALSE(p.get_Utc());
    p.put_TmMonth(0);
    EXPECT_EQ(p.get_Month(), 1);
    p.put_TmYear(126);
    EXPECT_EQ(p.get_Year(), 2026);
    p.put_Month(13);
    p.put_Hour(24);
    p.put_Utc(true);
    EXPECT_STREQ(p.serialize(), "2026 12 1 23 0 0 1");
    EXPECT_TRUE(p.get_LastCallSucceeded());
    EXPECT_EQ(p.get_Month(), 12);
    p.SetFromSerialized("1 2 3 4 5 6");
    EXPECT_EQ(p.get_Year(), 2026);
    EXPECT_TRUE(p.get_LastCallSucceeded());
    p.SetFromSerialized("1999 2 3 4 5 6 0");
    EXPECT_EQ(p.get_Year(), 1999);
    EXPECT_EQ(p.get_Second(), 6);
    EXPECT_FALSE(p.get_Utc());
}

namespace {

struct BareDate : ZdDateTime {
    BareDate() { m_core.detach(); }
};
struct BareParts : ZdDtObj {
    BareParts() { m_core.detach(); }
};

} // namespace

TEST(ZdDateTime, WithoutAnImplementationEverythingAnswersNeutrally)
{
    BareDate d;
    ZdString out;
    win32::SYSTEMTIME st{};
    EXPECT_EQ(d.GetAsUnixTime(false), 0);
    EXPECT_EQ(d.GetAsTicks(false), 0u);
    EXPECT_EQ(d.get_UtcOffset(), 0);
    EXPECT_FALSE(d.AddDays(1));
    EXPECT_FALSE(d.SetFromRfc822("Sun, 08 Mar 2026 07:00:00 GMT"));
    EXPECT_FALSE(d.GetAsSystemTime(false, st));
    EXPECT_FALSE(d.GetAsRfc822(false, out));
    EXPECT_STREQ(d.getAsTimestamp(false), "");
    EXPECT_EQ(d.GetAsDtObj(false), nullptr);
    ZdDateTime other;
    EXPECT_EQ(other.SecondsAfter(d), 0);
    BareParts p;
    EXPECT_EQ(p.get_Year(), 0);
    p.put_Year(5);
    EXPECT_FALSE(p.Serialize(out));
    EXPECT_FALSE(other.SetFromDtObj(p));
}

TEST(ZdDateTime, AdoptsTheDateOfAFinishedTask)
{
    ClsDateTime *dt = ClsDateTime::createNewCls();
    dt->SetFromUnixTime64(false, 12345);
    ClsTask *task = ClsTask::createNew();
    task->setResultObject(dt);
    ZdTask wrapper;
    wrapper.attachTask(task);
    ZdDateTime adopted;
    ASSERT_TRUE(adopted.adoptTaskResult(wrapper));
    EXPECT_EQ(adopted.GetAsUnixTime(false), 12345);
    ZdTask empty;
    EXPECT_FALSE(adopted.adoptTaskResult(empty));
    EXPECT_EQ(adopted.GetAsUnixTime(false), 12345);
}

namespace {

// For every change of 2026 in a zone, found by python's zoneinfo, instants before,
// at the edges of and inside the hour (or half hour) that is skipped or repeated,
// and a day later; one line each of what the local readers should give.
std::vector<std::string> zoneinfoLines(const char *tz)
{
    const std::string script = "import datetime, email.utils, zoneinfo\n"
                               "z = zoneinfo.ZoneInfo('" + std::string(tz) + "')\n"
                               "def off(t): return int(datetime.datetime.fromtimestamp(t, z).utcoffset().total_seconds())\n"
                               "changes = []\n"
                               "for t in range(1767225600, 1798761600, 900):\n"
                               "  if off(t) != off(t + 900):\n"
                               "    lo, hi = t, t + 900\n"
                               "    while hi - lo > 1:\n"
                               "      m = (lo + hi) // 2\n"
                               "      lo, hi = (m, hi) if off(m) == off(lo) else (lo, m)\n"
                               "    changes.append(hi)\n"
                               "for c in changes:\n"
                               "  d = abs(off(c) - off(c - 1))\n"
                               "  for t in [c - d - 1, c - d, c - d // 2, c - 1, c, c + d // 2, c + d - 1, c + d, c + 86400]:\n"
                               "    l = datetime.datetime.fromtimestamp(t, z); n = l.replace(tzinfo=None); o = off(t)\n"
                               "    u = datetime.datetime.fromtimestamp(t, datetime.timezone.utc)\n"
                               "    wday = l.isoweekday() % 7; tt = l.timetuple()\n"
                               "    ole = (n - datetime.datetime(1899, 12, 30)) / datetime.timedelta(days=1)\n"
                               "    r = n + datetime.timedelta(seconds=n.second % 2)\n"
                               "    dos = ((r.year - 1980) << 9 | r.month << 5 | r.day) << 16 | (r.hour << 11 | r.minute << 5 | r.second // 2)\n"
                               "    print('|'.join(str(x) for x in [t,\n"
                               "      ' '.join(str(x) for x in [n.year, n.month, n.day, n.hour, n.minute, n.second, wday]),\n"
                               "      email.utils.format_datetime(l).replace(' +0000', ' GMT'), l.strftime('%Y-%m-%dT%H:%M:%S%z'),\n"
                               "      '%.6f' % ole, dos,\n"
                               "      ' '.join(str(x) for x in [n.year - 1900, n.month - 1, n.day, n.hour, n.minute, n.second, wday, tt.tm_yday - 1, tt.tm_isdst]),\n"
                               "      l.strftime('%Y-%m-%dT%H:%M:%S') + (l.strftime('%z') if o else 'Z'),\n"
                               "      ' '.join(str(x) for x in [n.year, n.month, n.day, n.hour, n.minute, n.second]),\n"
                               "      o, t + o, tt.tm_isdst, email.utils.format_datetime(u, usegmt=True), u.strftime('%Y-%m-%dT%H:%M:%SZ')]))\n";
    return pythonOutputLines(script);
}

// Every local reader, one after the other on the same object, UTC texts among them.
std::string localReadings(ZdDateTime &d)
{
    win32::SYSTEMTIME st{};
    d.GetAsSystemTime(true, st);
    const std::string rfcLocal = d.getAsRfc822(true), isoLocal = d.getAsTimestamp(true);
    char ole[64];
    std::snprintf(ole, sizeof ole, "%.6f", d.GetAsOleDate(true));
    const uint32_t dos = d.GetAsDosDateTime(true);
    struct tm t{};
    d.GetAsTm(true, t);
    const std::string formatted = d.getAsFormatted("YYYY-MM-DDThh:mm:ssTZD", true);
    std::unique_ptr<ZdDtObj> parts(d.GetAsDtObj(true));
    std::ostringstream out;
    out << d.GetAsUnixTime(false) << '|' << st.wYear << ' ' << st.wMonth << ' ' << st.wDay << ' ' << st.wHour << ' '
        << st.wMinute << ' ' << st.wSecond << ' ' << st.wDayOfWeek << '|' << rfcLocal << '|' << isoLocal << '|' << ole
        << '|' << dos << '|' << t.tm_year << ' ' << t.tm_mon << ' ' << t.tm_mday << ' ' << t.tm_hour << ' ' << t.tm_min
        << ' ' << t.tm_sec << ' ' << t.tm_wday << ' ' << t.tm_yday << ' ' << t.tm_isdst << '|' << formatted << '|';
    if (parts)
        out << parts->get_Year() << ' ' << parts->get_Month() << ' ' << parts->get_Day() << ' ' << parts->get_Hour()
            << ' ' << parts->get_Minute() << ' ' << parts->get_Second();
    out << '|' << d.get_UtcOffset() << '|' << d.GetAsUnixTime(true) << '|' << d.get_IsDst() << '|'
        << d.getAsRfc822(false) << '|' << d.getAsTimestamp(false);
    return out.str();
}

} // namespace

// A reader converts a copy: in the hour a zone repeats, local fields name two
// instants, and the stored time must not become the other one.
TEST(ZdDateTime, LocalReadersLeaveTheInstantAcrossBothChanges)
{
    for (const char *tz : {"America/New_York", "Europe/London", "Australia/Lord_Howe"}) {
        Zone zone(tz);
        const std::vector<std::string> expected = zoneinfoLines(tz);
        ASSERT_EQ(expected.size(), 18u) << tz;
        for (const std::string &line : expected) {
            const int64_t t = std::stoll(line);
            ZdDateTime d;
            d.SetFromUnixTime64(false, t);
            // Twice: a reader that moved the time shows in the second round.
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(localReadings(d), line) << tz << " round " << round;
            EXPECT_EQ(d.GetAsUnixTime(false), t) << tz;
        }
    }
}
