#pragma once
// Date texts (RFC 822 and HTTP dates, ISO 8601 timestamps), the current time in
// those forms, field repair, and OLE Automation dates with day arithmetic.
#include <cstdint>
#include <ctime>

namespace zandrel { class StringBuffer; }
class DataBuffer;
class LogBase;
class UnixTime64;
class ZandrelSysTime;

class DateParser {
public:
    DateParser() = default;
    virtual ~DateParser() = default;

    // An RFC 822 / HTTP date (or an ISO 8601 timestamp) as UTC. On most failures the
    // target gets the current local time; a text that ends after its day name
    // returns false with the target unchanged.
    static bool parseRfc822Date(const char *text, ZandrelSysTime &target, LogBase &log);
    static bool parseTimestamp(const zandrel::StringBuffer &text, ZandrelSysTime &target);

    static void formatRfc822(ZandrelSysTime &value, zandrel::StringBuffer &out);
    // Same, with the zone offset of a local value given by the caller.
    static void formatRfc822(ZandrelSysTime &value, int32_t offsetMinutes, zandrel::StringBuffer &out);
    static void getTimestamp(ZandrelSysTime &value, bool local, zandrel::StringBuffer &out);
    static void getTimestampUtc(ZandrelSysTime &value, zandrel::StringBuffer &out);
    static void getCurrentGmtRfc822(zandrel::StringBuffer &out);
    static void getCurrentLocalRfc822(zandrel::StringBuffer &out);
    static void getCurrentLocalTimestamp(zandrel::StringBuffer &out);
    static void getCurrentLocalCtimeStyle(zandrel::StringBuffer &out);
    static void appendZoneOffset(int32_t minutes, zandrel::StringBuffer &out);
    static void appendUsDateTime(const UnixTime64 &t, zandrel::StringBuffer &out);
    static void appendCurrentFileTime(DataBuffer &out);
    static void repairSysTime(ZandrelSysTime &value);
    static int32_t dayOfWeek(int32_t year, int32_t month, int32_t day);
    static bool isLeapYear(int32_t year);
    static int32_t getCurrentUtcOffsetSeconds();

    // OLE Automation dates: days since 1899-12-30 with the time as the fraction.
    static bool fieldsToOleDate(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                                uint16_t second, double &out);
    static bool oleDateToTm(double oleDate, struct tm &out);
    static double sysTimeToOleDate(ZandrelSysTime &value);
    static void oleDateToSysTime(double oleDate, ZandrelSysTime &out);
    static void oleDateToDosDateTime(double oleDate, uint16_t &dosDate, uint16_t &dosTime);
    static int32_t daysBeforeToday(ZandrelSysTime &value);
};

// The day number of an OLE date counted from 0000-01-01 (day 1); -1 outside the range.
int32_t oleDayNumber(double oleDate);
