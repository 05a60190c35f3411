/*
 * Reads RFC 822 and ISO-style date text into a ZandrelSysTime and writes such values back as text.
 * Both parsers leave UTC fields: parseRfc822Date sums everything into seconds, while
 * parseTimestamp works in minutes of the day and moves the date when the zone crosses midnight.
 * The formatters either build text from the fields or, for the current time, go through struct tm;
 * appendZoneOffset writes the numeric zone for them. Some formatters convert or correct the value
 * they are given, so callers that need the original pass a copy.
 */
#include "os/time/DateParser.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/CalendarMath.h"
#include "os/time/DateScan.h"
#include "os/time/DigitFormat.h"
#include "os/time/LocalTime.h"
#include "os/time/TimeFormatter.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"

#include <cstring>
#include <string>
#include <time.h>

using zandrel::StringBuffer;

namespace {

// The names are in lower case because the parser lowers its text before the lookup.
const char *const kReadDays[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
const char *const kReadMonths1[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
// Other spellings such as "okt" and "dez", tried only when the first table has no match. Both
// tables keep the same order, so an index means the same month in each.
const char *const kReadMonths2[12] = {"ian", "fev", "mar", "apr", "mai", "jun",
                                      "jul", "aug", "set", "okt", "nov", "dez"};

struct ZoneName {
    const char *name;
    const char *offset;
};
// Offsets are kept as text so that a named zone runs through the same scan as a numeric one. They
// have no plus sign, as the parser strips it from its input too.
const ZoneName kZones[] = {{"ut", "0000"},   {"gmt", "0000"},  {"est", "-0500"}, {"edt", "-0400"},
                           {"cst", "-0600"}, {"cdt", "-0500"}, {"mst", "-0700"}, {"mdt", "-0600"},
                           {"pst", "-0800"}, {"pdt", "-0700"}, {"a", "-0100"},   {"z", "0000"},
                           {"m", "-1200"},   {"n", "0100"},    {"y", "1200"}};
// The second column holds a short name here, not an offset; the parser looks that name up in
// kZones afterwards.
const ZoneName kLongZones[] = {{"eastern standard time", "est"},  {"central standard time", "cst"},
                               {"mountain standard time", "mst"}, {"pacific standard time", "pst"},
                               {"eastern daylight time", "edt"},  {"central daylight time", "cdt"},
                               {"mountain daylight time", "mdt"}, {"pacific daylight time", "pdt"}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char *skipBlanks(const char *p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

const char *skipToken(const char *p)
{
    while (*p && !isBlank(*p))
        ++p;
    return p;
}

// Only three characters are compared, so "sunday" and "sun," both find index 0. A shorter text
// simply fails to match.
int findName(const char *const *table, int count, const char *p)
{
    for (int i = 0; i < count; ++i)
        if (std::strncmp(p, table[i], 3) == 0)
            return i;
    return -1;
}

// Ends at a blank or a line end; a date with no zone is taken as GMT.
std::string nextZoneToken(const char *p)
{
    std::string zone;
    while (*p && !isBlank(*p) && *p != '\r' && *p != '\n')
        zone += *p++;
    return zone.empty() ? "gmt" : zone;
}

// Returns false but still gives the target a usable time, the current local one, so a caller has
// to check the result to notice the failure.
bool failWithCurrent(const char *message, ZandrelSysTime &target, LogBase &log)
{
    log.logError(message);
    log.logError("Returning current date/time");
    target.setCurrentLocal();
    return false;
}

void setUtcFields(ZandrelSysTime &target, int64_t seconds)
{
    UnixTime64 u;
    u.seconds = seconds;
    u.toSysTime(target);
}

// Seconds of UTC fields, carrying any field past its range into the next one.
int64_t fieldSeconds(int64_t y, int32_t mo, int32_t d, int32_t h, int32_t mi, int32_t s)
{
    // Counting from the first of the month lets a day past its end run on: February 30, 2023 comes
    // out as March 2. The month itself must be 1..12.
    return calendar::daysFromCivil(y, mo, 1) * 86400 + int64_t(d - 1) * 86400 + int64_t(h) * 3600
           + int64_t(mi) * 60 + s;
}

void moveDays(ZandrelSysTime &t, int64_t delta)
{
    // Going through the day count carries month and year ends: 2024-03-01 moved by -1 becomes
    // 2024-02-29. The time of day is not touched.
    const int64_t days = calendar::daysFromCivil(t.year, t.month, t.day) + delta;
    const calendar::CivilDate d = calendar::civilFromDays(days);
    t.year = uint16_t(d.year);
    t.month = uint16_t(d.month);
    t.day = uint16_t(d.day);
    t.dayOfWeek = uint16_t(calendar::weekdayFromDays(days));
}

void setFormatted(StringBuffer &out, const char *format, const struct tm &t, int32_t zoneMinutes, bool withZone)
{
    char area[200];
    formatTm(area, sizeof area, format, t);
    out.setString(area);
    if (withZone)
        DateParser::appendZoneOffset(zoneMinutes, out);
}

// The local fields of now and the zone's offset then in seconds, from one reading of the clock.
int32_t currentLocalTm(struct tm &t)
{
    const int64_t now = Psdk::currentUnixTime();
    toLocalTimeStruct(&now, &t);
    return int32_t(t.tm_gmtoff);
}

} // namespace

// Reads an optional weekday, then day, month, year, time and zone. Text that ends before the day
// returns false with the target untouched; later failures go through the current local time
// instead.
bool DateParser::parseRfc822Date(const char *text, ZandrelSysTime &target, LogBase &log)
{
    if (!text)
        return failWithCurrent("parseRfc822Date: empty string", target, log);
    std::string source(text);
    // Quotes are removed throughout, but only when the text starts with one.
    if (!source.empty() && source[0] == '"')
        std::erase(source, '"');
    std::string work = source.substr(0, 199);
    // This check comes before the letters are lowered, as it needs the capital T, and the size
    // test guards the indexing. The uncut source is passed on.
    if (work.size() > 10 && work[10] == 'T' && work[4] == '-' && work[7] == '-')
        return parseTimestamp(StringBuffer(source.c_str()), target);
    for (char &c : work)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);

    const char *p = skipBlanks(work.c_str());
    if (!*p)
        return false;
    int dow = findName(kReadDays, 7, p);
    // The weekday is only stepped over; the stored one follows from the date.
    if (dow >= 0) {
        p = skipBlanks(skipToken(p));
        if (!*p)
            return false;
        // A comma attached to the name went with the token; this takes one that stands after a
        // blank.
        if (*p == ',')
            ++p;
        p = skipBlanks(p);
        if (!*p)
            return false;
    } else {
        dow = 0;
    }

    int32_t day = 0;
    for (int n = 0; isDigit(*p); ++n, ++p) {
        // A fourth digit fails here; three digits pass on to the range check below.
        if (n == 3)
            return failWithCurrent("parseRfc822Date: day part contains non-numeric chars", target, log);
        day = day * 10 + (*p - '0');
    }
    if (day < 1 || day > 31)
        return failWithCurrent("parseRfc822Date: day out of range (1-31)", target, log);

    // Hyphens separate as well as blanks, so "05-Mar-2024" reads like "05 Mar 2024".
    while (isBlank(*p) || *p == '-')
        ++p;
    std::string monthToken;
    while (*p && !isBlank(*p) && *p != '\n' && *p != '-') {
        // Five characters fit, such as "march" or "sept"; a sixth fails.
        if (monthToken.size() == 5)
            return failWithCurrent("parseRfc822Date: month string is too long", target, log);
        monthToken += *p++;
    }
    while (isBlank(*p) || *p == '-')
        ++p;
    int64_t year = 0;
    for (int n = 0; isDigit(*p); ++n, ++p) {
        if (n == 6)
            return failWithCurrent("parseRfc822Date: year string is too long", target, log);
        year = year * 10 + (*p - '0');
    }
    p = skipBlanks(p);

    int month = findName(kReadMonths1, 12, monthToken.c_str());
    if (month < 0)
        month = findName(kReadMonths2, 12, monthToken.c_str());
    if (month < 0) {
        log.logError("parseRfc822Date: invalid month abbreviation");
        log.logData("monthAbbrev", monthToken.c_str());
        log.logError("Returning current date/time");
        target.setCurrentLocal();
        return false;
    }
    // 24 becomes 2024 and 75 becomes 1975. A year counted from 1900 works too: 124 becomes 2024.
    if (year < 1900)
        year += year < 50 ? 2000 : 1900;

    int32_t hour = 0, minute = 0, second = 0;
    int32_t *const hms[3] = {&hour, &minute, &second};
    if (scanFields(p, "%d:%d:%d", hms, 3) != 3) {
        // Seconds are optional; the reset drops anything the first scan may have left there.
        second = 0;
        if (scanFields(p, "%d:%d", hms, 2) != 2)
            return failWithCurrent("parseRfc822Date: HH:MM:SS not found", target, log);
    }

    p = skipBlanks(skipToken(p));
    // The plus sign goes, so that the zone starts with a digit, a minus sign or a letter.
    if (*p == '+')
        ++p;
    p = skipBlanks(p);
    std::string zone = nextZoneToken(p);
    if (zone == "pm" || zone == "am") {
        // 3 pm becomes 15, while 12 pm stays at 12.
        if (zone == "pm" && hour < 12)
            hour += 12;
        p = skipBlanks(skipToken(p));
        // The zone token stops at the first blank, so the rest of the text is remembered to match
        // a full name such as "pacific standard time". The match must reach the end of the text.
        const char *remembered = p;
        if (*p == '+')
            ++p;
        p = skipBlanks(p);
        zone = nextZoneToken(p);
        if (zone == "eastern" || zone == "central" || zone == "pacific" || zone == "mountain")
            for (const ZoneName &z : kLongZones)
                if (std::strcmp(remembered, z.name) == 0)
                    zone = z.offset;
    }
    // Names become offsets here: "pst" gives "-0800". A name not in the table counts as UTC.
    if (zone[0] != '-' && !isDigit(zone[0])) {
        std::string offset = "0000";
        for (const ZoneName &z : kZones)
            if (zone == z.name) {
                offset = z.offset;
                break;
            }
        zone = offset;
    }
    const bool behind = zone[0] == '-';
    const char *z = zone.c_str() + (behind ? 1 : 0);
    int32_t zh = 0, zm = 0;
    int32_t *const zhm[2] = {&zh, &zm};
    // "0530" fits the first form and "05:30" the second; a lone "5" falls through to the last scan
    // as whole hours.
    if (scanFields(z, "%02d%02d", zhm, 2) != 2 && scanFields(z, "%02d:%02d", zhm, 2) != 2) {
        zm = 0;
        if (scanFields(z, "%d", zhm, 1) != 1)
            return failWithCurrent("parseRfc822Date: invalid timezone", target, log);
    }

    // The month index starts at 0, while fieldSeconds counts months from 1.
    int64_t u = fieldSeconds(year, month + 1, day, hour, minute, second);
    int64_t offset = (int64_t(zh) * 60 + zm) * 60;
    if (offset < 0)
        offset = 0;
    // A zone behind UTC is added to reach UTC: 10:00 -0500 becomes 15:00.
    u = behind ? u + offset : u - offset;
    setUtcFields(target, u);
    return true;
}

// Reads a date, a T and a time with an optional zone. The date fields are written before the time
// is checked, so a date alone returns false with the target already changed.
bool DateParser::parseTimestamp(const StringBuffer &textSb, ZandrelSysTime &target)
{
    target.dayOfWeek = 0;
    target.milliseconds = 0;
    const std::string text(textSb.getString(), textSb.getSize());
    const size_t t = text.find('T');
    std::string date = text.substr(0, t);
    for (char &c : date)
        if (c == '-')
            c = ' ';
    int32_t y = 0, mo = 0, d = 0;
    int32_t *const ymd[3] = {&y, &mo, &d};
    int n = scanFields(date.c_str(), "%d%d%d", ymd, 3);
    // Without separators "20240305" scans as a single number, so it is read again with fixed
    // widths.
    if (n == 1)
        n = scanFields(date.c_str(), "%04d%02d%02d", ymd, 3);
    if (n != 3)
        return false;
    target.year = uint16_t(y);
    target.month = uint16_t(mo);
    target.day = uint16_t(d);
    target.dayOfWeek = uint16_t(dayOfWeek(y, mo, d));
    if (t == std::string::npos)
        return false;

    const std::string after = text.substr(t + 1);
    // The zone is cut off at its sign, so only a final Z is left to remove. Fractions of a second
    // are not read, and the milliseconds stay 0.
    std::string timePart = after.substr(0, after.find_first_of("-+"));
    if (!timePart.empty() && timePart.back() == 'Z')
        timePart.pop_back();
    for (char &c : timePart)
        if (c == ':')
            c = ' ';
    int32_t h = 0, mi = 0, s = 0;
    int32_t *const hms[3] = {&h, &mi, &s};
    if (scanFields(timePart.c_str(), "%d%d%d", hms, 3) != 3)
        return false;

    // Zones are whole minutes, so the seconds can stay out of the sum.
    int32_t m = h * 60 + mi;
    size_t zonePos = after.find('+');
    if (zonePos == std::string::npos)
        zonePos = after.find('-');
    if (zonePos != std::string::npos) {
        std::string zone;
        for (char c : after.substr(zonePos))
            if (c != ':' && c != '+')
                zone += c;
        // The sign is the reverse of the written one, since a zone ahead of UTC is subtracted.
        int sign = -1;
        const char *zp = zone.c_str();
        if (*zp == '-') {
            sign = 1;
            ++zp;
        }
        int32_t zh = 0, zm = 0;
        int32_t *const zhm[2] = {&zh, &zm};
        // The colon is already gone, so "05:30" arrives as "0530"; hours alone, such as "05", take
        // the second scan.
        if (scanFields(zp, "%02d%02d", zhm, 2) != 2) {
            zm = 0;
            if (scanFields(zp, "%d", zhm, 1) != 1)
                return false;
        }
        m += (zh * 60 + zm) * sign;
    }
    // 07:00+09:00 gives 420 - 540 = -120 minutes, which becomes 1320, or 22:00 on the day before.
    // One step is enough for offsets of up to a day.
    if (m < 0) {
        m += 1440;
        moveDays(target, -1);
    } else if (m > 1439) {
        m -= 1440;
        moveDays(target, 1);
    }
    target.hour = uint16_t(m / 60);
    target.minute = uint16_t(m % 60);
    target.second = uint16_t(s);
    // The fields now hold UTC whatever zone was written, so the flag must say so.
    target.isLocal = false;
    target.dstCache = -1;
    return true;
}

// Works the offset out from the value's own fields. A caller that has just converted a copy should
// pass the offset it read beforehand, as local fields in a repeated hour fit two offsets.
void DateParser::formatRfc822(ZandrelSysTime &value, StringBuffer &out)
{
    formatRfc822(value, value.isLocal ? value.getUtcOffsetSeconds() / 60 : 0, out);
}

void DateParser::formatRfc822(ZandrelSysTime &value, int32_t offsetMinutes, StringBuffer &out)
{
    std::string zone = "GMT";
    // GMT is kept for UTC values and for local ones with a zero offset.
    if (value.isLocal && offsetMinutes != 0) {
        StringBuffer z;
        appendZoneOffset(offsetMinutes, z);
        zone = z.getString();
    }
    // Both fields index name tables, so they are brought into range first; the correction stays in
    // the caller's value.
    if (value.dayOfWeek > 6)
        value.dayOfWeek = 0;
    if (value.month == 0 || value.month > 12)
        value.month = 1;
    char buf[96];
    char *p = fmtAddString(kDayAbbrev[value.dayOfWeek], buf, buf + 8);
    *p++ = ',';
    *p++ = ' ';
    p = putDecimal(p, value.day, 2);
    *p++ = ' ';
    p = fmtAddString(kMonthAbbrev[value.month - 1], p, p + 8);
    *p++ = ' ';
    p = putDecimal(p, value.year, 0);
    *p++ = ' ';
    p = putDecimal(p, value.hour, 2);
    *p++ = ':';
    p = putDecimal(p, value.minute, 2);
    *p++ = ':';
    p = putDecimal(p, value.second, 2);
    *p++ = ' ';
    *p = 0;
    out.setString(buf);
    out.append(zone.c_str());
}

// Changes the value it is given: afterwards it is local or UTC, as requested.
void DateParser::getTimestamp(ZandrelSysTime &value, bool local, StringBuffer &out)
{
    if (!local) {
        out.clear();
        getTimestampUtc(value, out);
        return;
    }
    // Offset and instant are taken before the fields turn local, while they
    // still name one instant.
    const int32_t m = value.getUtcOffsetSeconds() / 60;
    const int64_t t = value.getUnixTime64();
    value.toLocalTime();
    // The printed fields come from the instant, not from the converted value, so text and offset
    // agree in the repeated hour.
    struct tm lt = {};
    toLocalTimeStruct(&t, &lt);
    setFormatted(out, "%Y-%m-%dT%H:%M:%S", lt, m, true);
}

void DateParser::getTimestampUtc(ZandrelSysTime &value, StringBuffer &out)
{
    value.toGmtTime();
    char buf[96];
    char *p = putDecimal(buf, value.year, 0);
    *p++ = '-';
    p = putDecimal(p, value.month, 2);
    *p++ = '-';
    p = putDecimal(p, value.day, 2);
    *p++ = 'T';
    p = putDecimal(p, value.hour, 2);
    *p++ = ':';
    p = putDecimal(p, value.minute, 2);
    *p++ = ':';
    p = putDecimal(p, value.second, 2);
    *p++ = 'Z';
    *p = 0;
    out.setString(buf);
}

void DateParser::getCurrentGmtRfc822(StringBuffer &out)
{
    tzsetOnce();
    const time_t now = time_t(Psdk::currentUnixTime());
    struct tm t = {};
    ::gmtime_r(&now, &t);
    // The zone is written into the format, so none is appended.
    setFormatted(out, "%a, %d %b %Y %H:%M:%S +0000", t, 0, false);
}

void DateParser::getCurrentLocalRfc822(StringBuffer &out)
{
    struct tm t = {};
    const int32_t m = currentLocalTm(t) / 60;
    // The format ends in a blank to set the zone apart; the timestamp form below has none, and its
    // zone follows directly.
    setFormatted(out, "%a, %d %b %Y %H:%M:%S ", t, m, true);
}

void DateParser::getCurrentLocalTimestamp(StringBuffer &out)
{
    struct tm t = {};
    const int32_t m = currentLocalTm(t) / 60;
    setFormatted(out, "%Y-%m-%dT%H:%M:%S", t, m, true);
}

void DateParser::getCurrentLocalCtimeStyle(StringBuffer &out)
{
    struct tm t = {};
    const int32_t m = currentLocalTm(t) / 60;
    setFormatted(out, "%a %b %d %Y %H:%M:%S ", t, m, true);
}

void DateParser::appendZoneOffset(int32_t minutes, StringBuffer &out)
{
    // The sign is written apart from the magnitude, so -330 splits into 5 and 30 and gives
    // "-0530".
    const int32_t a = minutes < 0 ? -minutes : minutes;
    char buf[32];
    char *p = buf;
    *p++ = minutes >= 0 ? '+' : '-';
    p = putDecimal(p, a / 60, 2);
    p = putDecimal(p, a % 60, 2);
    *p = 0;
    out.append(buf);
}

// Adds month/day/year and the time to what the buffer already holds, unlike the formatters above,
// which replace it.
void DateParser::appendUsDateTime(const UnixTime64 &t, StringBuffer &out)
{
    ZandrelSysTime u;
    t.toSysTime(u);
    char buf[64];
    char *p = putDecimal(buf, u.month, 2);
    *p++ = '/';
    p = putDecimal(p, u.day, 2);
    *p++ = '/';
    p = putDecimal(p, u.year, 4);
    *p++ = ' ';
    p = putDecimal(p, u.hour, 2);
    *p++ = ':';
    p = putDecimal(p, u.minute, 2);
    *p++ = ':';
    p = putDecimal(p, u.second, 2);
    *p = 0;
    out.append(buf);
}

void DateParser::appendCurrentFileTime(DataBuffer &out)
{
    // The buffer ends up holding just these eight bytes, whatever it held before.
    out.clearData();
    UnixTime64 u;
    u.setCurrentTime();
    unsigned char bytes[8];
    const uint32_t halves[2] = {u.getFileTimeLow(), u.getFileTimeHigh()};
    // Lowest byte first, low half before high half, whatever the machine's own byte order:
    // 0x01020304 is written as 04 03 02 01.
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < 4; ++i)
            bytes[h * 4 + i] = uint8_t(halves[h] >> (8 * i));
    out.append(bytes, 8);
}

// Replaces each field found out of range with the current UTC one and leaves the others alone.
void DateParser::repairSysTime(ZandrelSysTime &v)
{
    ZandrelSysTime now;
    now.setCurrentGmt();
    if (v.year < 1960 || v.year > 5000)
        v.year = now.year;
    if (v.month == 0 || v.month > 12)
        v.month = now.month;
    if (v.dayOfWeek > 6)
        v.dayOfWeek = now.dayOfWeek;
    if (v.hour > 23)
        v.hour = now.hour;
    if (v.minute >= 60)
        v.minute = now.minute;
    if (v.second >= 60)
        v.second = now.second;
    if (v.milliseconds > 9999)
        v.milliseconds = now.milliseconds;
    // The day comes last because its limit depends on the corrected year and month; February 30
    // becomes February 1.
    if (v.day == 0 || v.day > calendar::daysInMonth(v.year, v.month))
        v.day = 1;
}

int32_t DateParser::dayOfWeek(int32_t y, int32_t m, int32_t d)
{
    // daysFromCivil expects a month of 1..12, so others stop here and read as Sunday.
    if (m < 1 || m > 12)
        return 0;
    return calendar::weekdayFromDays(calendar::daysFromCivil(y, m, d));
}

bool DateParser::isLeapYear(int32_t year) { return calendar::isLeapYear(year); }

int32_t DateParser::getCurrentUtcOffsetSeconds() { return currentUtcOffsetSeconds(); }

// These ZandrelSysTime members are defined here because they only pass the object on to the parser
// and formatter.
bool ZandrelSysTime::setFromRfc822(const char *text, LogBase &log) { return DateParser::parseRfc822Date(text, *this, log); }

void ZandrelSysTime::getRfc822(XString &out)
{
    StringBuffer sb;
    DateParser::formatRfc822(*this, sb);
    // Adds to the text already in out, while getRfc822Sb replaces its buffer.
    out.appendUtf8(sb.getString());
}

void ZandrelSysTime::getRfc822Sb(StringBuffer &out) { DateParser::formatRfc822(*this, out); }
