/*
 * Converts one stored time to and from the other forms: Unix seconds, ticks, system structures,
 * DOS words, text and a parts object. Setters write m_time and mark it local or UTC; readers take
 * a copy or an intermediate UnixTime64, convert that and leave m_time alone. Text goes through
 * DateParser, and storage goes through a temporary ClsDtObj. Where local text needs an offset, it
 * is read from the stored time before the copy is converted.
 */
#include "os/time/ClsDateTime.h"

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/objects/ZandrelCritSec.h"
#include "os/time/ClsDtObj.h"
#include "os/time/DateParser.h"
#include "os/time/DigitFormat.h"
#include "os/time/LocalTime.h"
#include "os/time/UnixTime64.h"

#include <new>
#include <string>

namespace {

// The caller sets the width, 4 for a year and 2 for the other fields; putDecimal returns the end
// of the digits, where the terminator goes.
std::string twoDigits(uint16_t v, int width)
{
    char buf[24];
    *putDecimal(buf, v, width) = 0;
    return buf;
}

// The search resumes after the inserted text, so a replacement is not scanned again for the same
// token.
void replaceAll(std::string &s, const std::string &find, const std::string &with)
{
    for (size_t pos = 0; (pos = s.find(find, pos)) != std::string::npos; pos += with.size())
        s.replace(pos, find.size(), with);
}

void convertTo(ZandrelSysTime &value, bool local)
{
    if (local)
        value.toLocalTime();
    else
        value.toGmtTime();
}

} // namespace

ClsDateTime::ClsDateTime()
{
    m_classId = 6;
    m_time.setCurrentGmt();
}

ClsDateTime *ClsDateTime::createNewCls() { return new (std::nothrow) ClsDateTime(); }

// Readers convert a copy: stored as local fields, a time in the hour that
// repeats would name two instants, and the next reader would take the other.
ZandrelSysTime ClsDateTime::copyAs(bool local) const
{
    ZandrelSysTime value(m_time);
    convertTo(value, local);
    return value;
}

// The offset is read from the stored time, while it still names one instant.
ZandrelSysTime ClsDateTime::copyKeepingOffset(bool local, int32_t &offsetMinutes) const
{
    offsetMinutes = local ? m_time.getUtcOffsetSeconds() / 60 : 0;
    return copyAs(local);
}

// With local set, the seconds already count local wall-clock time, so the fields are only marked
// as local and not shifted: 3600 means 01:00 local on 1970-01-01.
void ClsDateTime::setUtcSeconds(bool local, int64_t seconds)
{
    UnixTime64 u;
    u.seconds = seconds;
    u.toSysTime(m_time);
    if (local)
        m_time.isLocal = true;
}

bool ClsDateTime::SetFromCurrentSystemTime()
{
    CritSecExitor lock(this);
    m_time.setCurrentGmt();
    return true;
}

bool ClsDateTime::AddDays(int32_t n)
{
    CritSecExitor lock(this);
    return m_time.addDays(n);
}

bool ClsDateTime::AddSeconds(int32_t n)
{
    CritSecExitor lock(this);
    return m_time.addSeconds(n);
}

int64_t ClsDateTime::GetAsUnixTime64(bool local)
{
    CritSecExitor lock(this);
    const int64_t t = int64_t(m_time.getUnixTime32());
    return local ? utcToLocalSeconds(t) : t;
}

bool ClsDateTime::GetAsUnixTimeStr(bool local, XString &out)
{
    out.clear();
    return out.appendUtf8(std::to_string(GetAsUnixTime64(local)).c_str());
}

bool ClsDateTime::SetFromUnixTime64(bool local, int64_t t)
{
    CritSecExitor lock(this);
    setUtcSeconds(local, t);
    return true;
}

bool ClsDateTime::SetFromNtpTime(uint32_t ntp)
{
    CritSecExitor lock(this);
    // NTP counts from 1900, 2208988800 seconds before 1970. Adding 2085978496 in 32 bits is the
    // same as subtracting that, since the two add up to 2^32. Smaller NTP values wrap forward: 0
    // becomes 2085978496, which falls in February 2036.
    setUtcSeconds(false, int64_t(uint32_t(ntp + 2085978496u)));
    return true;
}

bool ClsDateTime::GetAsSystemTime(bool local, SYSTEMTIME &out)
{
    CritSecExitor lock(this);
    copyAs(local).toSystemTime(out);
    return true;
}

bool ClsDateTime::SetFromSystemTime(bool local, const SYSTEMTIME &st)
{
    CritSecExitor lock(this);
    m_time.setFromSystemTime(st, local);
    return true;
}

void ClsDateTime::GetAsTmStruct(bool local, struct tm &out)
{
    CritSecExitor lock(this);
    if (local && !m_time.isLocal) {
        // localtime_r knows the instant's season; mktime would guess it in the repeated hour.
        const int64_t t = m_time.getUnixTime64();
        out = tm{};
        toLocalTimeStruct(&t, &out);
        return;
    }
    // Reached for a UTC request or a value already stored as local; the second has no untouched
    // UTC instant to start from.
    copyAs(local).toTm(out);
}

bool ClsDateTime::SetFromTmStruct(bool local, const struct tm &t)
{
    CritSecExitor lock(this);
    m_time.setFromTm(local, t);
    return true;
}

void ClsDateTime::GetAsFileTime(bool local, FILETIME &out)
{
    CritSecExitor lock(this);
    UnixTime64 u;
    m_time.toUnixTime64(u);
    // The shift is made on the intermediate value, so m_time keeps its own fields and flag.
    if (local)
        u.toLocal();
    u.toFileTime(out);
}

bool ClsDateTime::SetFromFileTime(bool local, const FILETIME &ft)
{
    CritSecExitor lock(this);
    UnixTime64 u;
    u.setFromFileTime(ft);
    setUtcSeconds(local, u.seconds);
    return true;
}

int64_t ClsDateTime::GetAsTicks(bool local)
{
    CritSecExitor lock(this);
    UnixTime64 u;
    m_time.toUnixTime64(u);
    if (local)
        u.toLocal();
    return u.toTicks();
}

bool ClsDateTime::SetFromTicks(bool local, int64_t ticks)
{
    CritSecExitor lock(this);
    UnixTime64 u;
    u.setFromTicks(ticks);
    // The whole UnixTime64 is handed over here, while SetFromFileTime passes on its seconds alone.
    u.toSysTime(m_time);
    m_time.isLocal = local;
    return true;
}

double ClsDateTime::GetAsOleDate(bool local)
{
    CritSecExitor lock(this);
    // The call is made on a copy, so whatever toOleDate does to its object, the stored time stays
    // as it is.
    ZandrelSysTime value(m_time);
    return value.toOleDate(local);
}

bool ClsDateTime::SetFromOleDate(bool local, double oleDate)
{
    CritSecExitor lock(this);
    return m_time.setFromOleDate(local, oleDate);
}

uint32_t ClsDateTime::GetAsDosDate(bool local)
{
    CritSecExitor lock(this);
    // The DOS words hold the year within 1980..2037: the copy is clamped, not the time itself.
    ZandrelSysTime packed = copyAs(local);
    uint16_t date = 0, time = 0;
    packed.toDosDateTime(false, date, time);
    // The date word fills the high 16 bits and the time word the low 16, the layout that
    // GetDosDatePart, GetDosTimePart and SetFromDosDate rely on.
    return uint32_t(date) << 16 | time;
}

bool ClsDateTime::SetFromDosDateAndTime(bool local, uint16_t date, uint16_t time)
{
    CritSecExitor lock(this);
    m_time.setFromDosDateTime(date, time);
    // The words carry no zone, so the fields are kept as given and only labelled.
    m_time.isLocal = local;
    return true;
}

int32_t ClsDateTime::GetUtcOffsetSeconds()
{
    CritSecExitor lock(this);
    return m_time.getUtcOffsetSeconds();
}

int32_t ClsDateTime::GetIsDst()
{
    CritSecExitor lock(this);
    return m_time.isDst();
}

bool ClsDateTime::GetAsRfc822(bool local, XString &out)
{
    CritSecExitor lock(this);
    int32_t m = 0;
    ZandrelSysTime value = copyKeepingOffset(local, m);
    zandrel::StringBuffer sb;
    DateParser::formatRfc822(value, m, sb);
    out.setFromUtf8(sb.getString());
    return true;
}

bool ClsDateTime::SetFromRfc822(XString &text)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "SetFromRfc822");
    // The old value is gone before parsing starts, so a failed parse does not bring it back: the
    // object then holds what clear left or what the parser wrote.
    m_time.clear();
    return DateParser::parseRfc822Date(text.getUtf8(), m_time, log());
}

bool ClsDateTime::GetAsTimestamp(bool local, XString &out)
{
    CritSecExitor lock(this);
    // getTimestamp converts the value it is given, so it must not receive m_time itself.
    ZandrelSysTime value(m_time);
    zandrel::StringBuffer sb;
    DateParser::getTimestamp(value, local, sb);
    return out.setFromUtf8(sb.getString());
}

bool ClsDateTime::SetFromTimestamp(XString &text)
{
    CritSecExitor lock(this);
    log().clearLog();
    LogContextExitor ctx(log(), "SetFromTimestamp");
    logVersion(log());
    m_time.clear();
    return DateParser::parseTimestamp(zandrel::StringBuffer(text.getUtf8()), m_time);
}

bool ClsDateTime::GetAsIso8601(XString &format, bool local, XString &out)
{
    CritSecExitor lock(this);
    int32_t m = 0;
    const ZandrelSysTime value = copyKeepingOffset(local, m);
    std::string s = format.getUtf8();
    // Tokens are case-sensitive: MM is the month and mm the minute. On 2024-03-05 at 07:09 UTC,
    // "YYYY-MM-DDThh:mmTZD" becomes "2024-03-05T07:09Z".
    replaceAll(s, "YYYY", twoDigits(value.year, 4));
    replaceAll(s, "MM", twoDigits(value.month, 2));
    replaceAll(s, "DD", twoDigits(value.day, 2));
    replaceAll(s, "hh", twoDigits(value.hour, 2));
    replaceAll(s, "mm", twoDigits(value.minute, 2));
    replaceAll(s, "ss", twoDigits(value.second, 2));
    // Z also stands for local time when the offset is zero; an offset of 120 minutes gives
    // "+0200", without a colon.
    std::string zone = "Z";
    if (local) {
        if (m != 0) {
            zandrel::StringBuffer z;
            DateParser::appendZoneOffset(m, z);
            zone = z.getString();
        }
    }
    replaceAll(s, "TZD", zone);
    out.setFromUtf8(s.c_str());
    return true;
}

// Trims blanks, lowers ASCII letters and drops one final s, so " Hours " matches "hour". An empty
// or unknown unit counts as seconds.
int64_t ClsDateTime::unitSeconds(uint32_t n, XString &units)
{
    std::string u = units.getUtf8();
    // b is only used when a was found; for a blank text both are npos and the unit becomes empty.
    const size_t a = u.find_first_not_of(" \t\r\n"), b = u.find_last_not_of(" \t\r\n");
    u = a == std::string::npos ? std::string() : u.substr(a, b - a + 1);
    for (char &c : u)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    if (!u.empty() && u.back() == 's')
        u.pop_back();
    const int64_t count = int64_t(n);
    if (u == "minute")
        return count * 60;
    if (u == "hour")
        return count * 3600;
    if (u == "day")
        return count * 86400;
    return count;
}

bool ClsDateTime::ExpiresWithin(uint32_t n, XString &units)
{
    CritSecExitor lock(this);
    UnixTime64 now;
    now.setCurrentTime();
    // True when the stored time is at or before now plus n units, so a time already past counts as
    // expiring too.
    return !(now.seconds + unitSeconds(n, units) < m_time.getUnixTime64());
}

bool ClsDateTime::OlderThan(uint32_t n, XString &units)
{
    CritSecExitor lock(this);
    UnixTime64 now;
    now.setCurrentTime();
    // Strictly older: a time exactly n units back gives false.
    return now.seconds - unitSeconds(n, units) > m_time.getUnixTime64();
}

// Positive when this time is the later one. Each reading takes and releases its own object's lock,
// so the two locks are not held together and threads comparing the same pair in opposite order
// cannot block each other.
int32_t ClsDateTime::DiffSeconds(ClsDateTime &other)
{
    const int64_t mine = GetAsUnixTime64(true);
    const int64_t theirs = other.GetAsUnixTime64(true);
    const int64_t d = mine - theirs;
    // A difference that does not fit gives 0, the same result as two equal times.
    return (d > -2147483648LL && d < 2147483648LL) ? int32_t(d) : 0;
}

// Gives a new object that the caller has to release, or null when it could not be allocated.
ClsDtObj *ClsDateTime::GetDtObj(bool local)
{
    ClsDtObj *parts = ClsDtObj::createNewCls();
    if (parts)
        ToDtObj(local, *parts);
    return parts;
}

void ClsDateTime::ToDtObj(bool local, ClsDtObj &parts)
{
    CritSecExitor lock(this);
    const ZandrelSysTime value = copyAs(local);
    parts.put_Day(value.day);
    parts.put_Month(value.month);
    parts.put_Year(value.year);
    parts.put_Hour(value.hour);
    parts.put_Minute(value.minute);
    parts.put_Second(value.second);
    // The flag is the inverse of local; SetFromDtObj turns it back when it reads the parts.
    parts.put_Utc(!local);
}

bool ClsDateTime::SetFromDtObj(ClsDtObj &parts)
{
    CritSecExitor lock(this);
    // The two zeros are the day of the week and the milliseconds, which the parts object does not
    // hold.
    const SYSTEMTIME st{uint16_t(parts.get_Year()), uint16_t(parts.get_Month()),  0, uint16_t(parts.get_Day()),
                        uint16_t(parts.get_Hour()), uint16_t(parts.get_Minute()), uint16_t(parts.get_Second()), 0};
    m_time.setFromSystemTime(st, !parts.get_Utc());
    return true;
}

bool ClsDateTime::Serialize(XString &out)
{
    out.clear();
    ClsDtObj *parts = ClsDtObj::createNewCls();
    if (!parts)
        return true;
    // The stored text is always in UTC, so it does not depend on the zone of the machine that
    // reads it back; its last number is 1.
    ToDtObj(false, *parts);
    parts->Serialize(out);
    ClsBase::releaseIfValid(parts);
    return true;
}

bool ClsDateTime::Deserialize(XString &text)
{
    ClsDtObj *parts = ClsDtObj::createNewCls();
    if (!parts)
        return false;
    // The time is set only after all the parts were read, so a bad text leaves it unchanged. The
    // temporary object is released either way.
    const bool ok = parts->Deserialize(text) && SetFromDtObj(*parts);
    ClsBase::releaseIfValid(parts);
    return ok;
}

void ClsDateTime::setSysTime(const ZandrelSysTime &value)
{
    CritSecExitor lock(this);
    m_time.copyFrom(value);
}

void ClsDateTime::toUnixTime64(UnixTime64 &out) const { m_time.toUnixTime64(out); }

void ClsDateTime::getSysTimeCopy(bool local, ZandrelSysTime &out)
{
    CritSecExitor lock(this);
    out.copyFrom(copyAs(local));
}

// Unlike the readers, this converts the stored value itself, so later calls start from fields of
// the requested kind.
void ClsDateTime::setSysTimeConverted(bool local, const ZandrelSysTime &value)
{
    CritSecExitor lock(this);
    m_time.copyFrom(value);
    convertTo(m_time, local);
}
