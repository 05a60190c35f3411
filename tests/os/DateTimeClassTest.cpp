#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/ClsDateTime.h"
#include "os/time/ClsDtObj.h"
#include "os/time/DateParser.h"
#include "os/time/LocalTime.h"
#include "os/time/TimeFormatter.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"
#include "os/fs/FileInfo.h"
#include "os/fs/FileSys.h"
#include "tests/support/RealtimeClock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>

namespace {

struct ClsHolder {
    explicit ClsHolder(ClsBase *p) : obj(p) {}
    ~ClsHolder() { ClsBase::releaseIfValid(obj); }
    ClsBase *obj;
};

TEST(ClsDateTime, ConversionsOfOneInstant)
{
    const int64_t before = zdtest::realtimeSeconds();
    ClsDateTime *dt = ClsDateTime::createNewCls();
    ClsHolder hold(dt);
    const int64_t created = dt->GetAsUnixTime(false);
    EXPECT_GE(created, before);
    EXPECT_LE(created, zdtest::realtimeSeconds());

    dt->SetFromNtpTime(3713083509u);
    SYSTEMTIME st;
    dt->GetAsSystemTime(false, st);
    EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20170830);
    EXPECT_EQ(st.wHour * 10000 + st.wMinute * 100 + st.wSecond, 120509);
    dt->SetFromNtpTime(0);
    dt->GetAsSystemTime(false, st);
    EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20360207);
    EXPECT_EQ(st.wHour * 10000 + st.wMinute * 100 + st.wSecond, 62816);

    dt->SetFromUnixTime(true, 3600);
    dt->GetAsSystemTime(true, st);
    EXPECT_EQ(st.wHour, 1);
    EXPECT_EQ(st.wYear, 1970);

    dt->SetFromUnixTime(false, 1504095462);  // 2017-08-30 12:17:42 UTC
    EXPECT_EQ(dt->GetAsDosDate(false), 0x4B1E6235u);
    XString fmt("YYYY/MM/DD hh:mm"), out;
    dt->GetAsIso8601(fmt, false, out);
    EXPECT_STREQ(out.getUtf8(), "2017/08/30 12:17");
    XString plain("no tokens");
    dt->GetAsIso8601(plain, false, out);
    EXPECT_STREQ(out.getUtf8(), "no tokens");

    dt->SetFromUnixTime(false, 1504094709);
    XString ser;
    dt->Serialize(ser);
    EXPECT_STREQ(ser.getUtf8(), "2017 8 30 12 5 9 1");
    dt->SetFromUnixTime(false, 0);
    ASSERT_TRUE(dt->Deserialize(ser));
    EXPECT_EQ(dt->GetAsUnixTime(false), 1504094709);
    XString shortText("2017 8 30");
    EXPECT_FALSE(dt->Deserialize(shortText));

    // A date outside the OLE range is refused and the value stays.
    EXPECT_FALSE(dt->SetFromOleDate(false, 9e9));
    EXPECT_EQ(dt->GetAsUnixTime(false), 1504094709);
    EXPECT_TRUE(dt->SetFromOleDate(false, 42977.5));
    EXPECT_EQ(dt->GetAsUnixTime(false), 1504094400);
}

TEST(ClsDateTime, ExpiryAndAgeUse64BitSeconds)
{
    ClsDateTime *dt = ClsDateTime::createNewCls();
    ClsHolder hold(dt);
    const int64_t now = zdtest::realtimeSeconds();
    XString days("Days"), hour(" hour "), weird("fortnight");
    dt->SetFromUnixTime64(false, now + 36 * 3600);
    EXPECT_TRUE(dt->ExpiresWithin(2, days));
    dt->SetFromUnixTime64(false, now + 3 * 86400);
    EXPECT_FALSE(dt->ExpiresWithin(2, days));
    dt->SetFromUnixTime64(false, now - 10);
    EXPECT_TRUE(dt->ExpiresWithin(2, days));
    dt->SetFromUnixTime64(false, now - 7200);
    EXPECT_TRUE(dt->OlderThan(1, hour));
    dt->SetFromUnixTime64(false, now - 1800);
    EXPECT_FALSE(dt->OlderThan(1, hour));
    EXPECT_TRUE(dt->OlderThan(60, weird));
    // 30,000 days is 2,592,000,000 s: a 32-bit product wraps negative.
    dt->SetFromUnixTime64(false, now + 20000LL * 86400);
    EXPECT_TRUE(dt->ExpiresWithin(30000, days));
    dt->SetFromUnixTime64(false, now - 20000LL * 86400);
    EXPECT_FALSE(dt->OlderThan(30000, days));
}

TEST(ClsDtObj, SerialiseClampsTheFields)
{
    ClsDtObj *parts = ClsDtObj::createNewCls();
    ClsHolder hold(parts);
    parts->put_Month(14);
    parts->put_Day(-3);
    XString out;
    parts->Serialize(out);
    EXPECT_STREQ(out.getUtf8(), "1900 12 1 0 0 0 0");
    EXPECT_EQ(parts->get_Month(), 12);
    EXPECT_EQ(parts->get_Day(), 1);
}

// The zone tests run in the process's own zone and again under two zones, one with daylight saving.
TEST(LocalZones, SeoulAndNewYork)
{
    for (const char *zone : {"Asia/Seoul", "America/New_York"}) {
        std::string output;
        EXPECT_TRUE(ostest::runSelfUnderZone(zone, "ZoneChild.*", output)) << zone << "\n" << output;
    }
}

TEST(ZoneChild, LocalConversionsFollowTheCLibrary)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int64_t> secs(0, 4102444800LL);
    for (int i = 0; i < 500; ++i) {
        const time_t t = time_t(secs(rng));
        struct tm expected;
        localtime_r(&t, &expected);
        ZandrelSysTime v;
        v.setFromUnix64(false, t);
        v.toLocalTime();
        ASSERT_EQ(v.year, expected.tm_year + 1900);
        ASSERT_EQ(v.hour * 3600 + v.minute * 60 + v.second,
                  expected.tm_hour * 3600 + expected.tm_min * 60 + expected.tm_sec);
        ASSERT_EQ(v.getUtcOffsetSeconds(), expected.tm_gmtoff) << t;
        ASSERT_EQ(utcToLocalSeconds(t), int64_t(t) + expected.tm_gmtoff);
        ZandrelSysTime back(v);
        back.toGmtTime();
        // Outside the repeated hour at the end of summer time, local and back is the same instant.
        if (expected.tm_isdst == 0) {
            ASSERT_EQ(back.getUnixTime64(), int64_t(t));
        }

        char zone[16];
        strftime(zone, sizeof zone, "%z", &expected);
        ZandrelSysTime utc;
        utc.setFromUnix64(false, t);
        zandrel::StringBuffer stamp;
        DateParser::getTimestamp(utc, true, stamp);
        char want[64];
        strftime(want, sizeof want, "%Y-%m-%dT%H:%M:%S", &expected);
        ASSERT_EQ(std::string(stamp.getString()), std::string(want) + zone);
    }
}

TEST(ZoneChild, FileTimesAndDosStampsKeepTheirSeason)
{
    ostest::ScratchDir dir;
    ostest::writeFile(dir.file("t"), "t");
    XString path(dir.file("t").c_str());
    LogNull log;
    for (int64_t secs : {1484481600LL, 1500120000LL}) {  // mid-January and mid-July 2017, 12:00 UTC
        UnixTime64 set;
        set.seconds = secs;
        ASSERT_TRUE(FileSys::setFileTime(path, set, &log));
        zdFileInfo info;
        ASSERT_TRUE(info.loadFileInfo(path, &log));
        EXPECT_EQ(info.m_lastModTime.seconds, secs);
        uint16_t date = 0, time = 0;
        info.getDosDateTime(date, time);
        const time_t t = time_t(secs);
        struct tm local;
        localtime_r(&t, &local);
        EXPECT_EQ(time >> 11, local.tm_hour) << secs;
        EXPECT_EQ(date & 0x1F, local.tm_mday);
    }
}

// The clock fixed at an instant; the real one again at the end.
struct FixedNow {
    explicit FixedNow(int64_t t) { Psdk::setFixedUnixTime(t); }
    ~FixedNow() { Psdk::setFixedUnixTime(0); }
    FixedNow(const FixedNow &) = delete;
    FixedNow &operator=(const FixedNow &) = delete;
};

// Around New York's fall-back of 2026 (the same instants are ordinary elsewhere):
// the offset of now and of a logged local time comes from the instant, since
// local fields name two instants in the hour that repeats.
TEST(ZoneChild, NowAndLoggedLocalTimesInTheRepeatedHour)
{
    const int64_t edt = 1793509200; // 01:00 EDT, the first 01:00 in New York
    auto localTm = [](int64_t t) {
        const time_t tt = time_t(t);
        struct tm l;
        localtime_r(&tt, &l);
        return l;
    };
    auto text = [&](int64_t t, bool gmtForZero) {
        const struct tm l = localTm(t);
        char fields[64], zone[16];
        strftime(fields, sizeof fields, "%a, %d %b %Y %H:%M:%S ", &l);
        strftime(zone, sizeof zone, "%z", &l);
        return std::string(fields) + (gmtForZero && l.tm_gmtoff == 0 ? "GMT" : zone);
    };
    for (int64_t t : {edt, edt + 3599, edt + 3600, edt + 7199, edt + 7200}) {
        ZandrelSysTime utc;
        utc.setFromUnix64(false, t);
        RecordingLog log;
        log.logSysTimeAsLocal("at", utc);
        EXPECT_TRUE(log.hasData("at=" + text(t, true))) << t << " " << (log.data.empty() ? "" : log.data[0]);

        FixedNow now(t);
        EXPECT_EQ(DateParser::getCurrentUtcOffsetSeconds(), localTm(t).tm_gmtoff) << t;
        StringBuffer rfc;
        DateParser::getCurrentLocalRfc822(rfc);
        EXPECT_EQ(std::string(rfc.getString()), text(t, false)) << t;
        const struct tm l = localTm(t);
        char zone[16], cZone[16];
        formatTm(zone, sizeof zone, "%z", l);
        strftime(cZone, sizeof cZone, "%z", &l);
        EXPECT_STREQ(zone, cZone) << t;
        ZandrelSysTime first;
        first.setFromUnix64(false, edt);
        EXPECT_EQ(first.getDstShiftFromNow(), localTm(t).tm_gmtoff - localTm(edt).tm_gmtoff) << t;
    }
}

} // namespace
