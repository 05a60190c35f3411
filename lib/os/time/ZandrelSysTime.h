#pragma once
// A calendar date and time in the fields of a Win32 SYSTEMTIME, marked as
// local wall-clock time or UTC.
#include <cstdint>
#include <ctime>

#include "core/objects/ZandrelObject.h"
#include "os/time/WinTimeTypes.h"

namespace zandrel { class StringBuffer; }
class LogBase;
class XString;
class UnixTime64;

class ZandrelSysTime : public ZandrelObject {
public:
    ZandrelSysTime() { clear(); }
    ZandrelSysTime(const ZandrelSysTime &other) : ZandrelObject() { copyFrom(other); }
    ZandrelSysTime &operator=(const ZandrelSysTime &other)
    {
        copyFrom(other);
        return *this;
    }

    void clear();
    void copyFrom(const ZandrelSysTime &other);
    void setFromSystemTime(const SYSTEMTIME &st, bool local);
    void toSystemTime(SYSTEMTIME &st) const;
    void setCurrentGmt();
    void setCurrentLocal();

    // The instant as Unix seconds: local fields through mktime, UTC fields by the
    // calendar; -1 for fields that are not a date.
    void toUnixTime64(UnixTime64 &out) const;
    int64_t getUnixTime64() const;
    uint32_t getUnixTime32() const;
    // The UTC fields of the instant; then only the local flag is set from the argument.
    void setFromUnix32(bool local, uint32_t seconds);
    void setFromUnix64(bool local, int64_t seconds);

    // In-place conversions that keep the instant.
    void toLocalTime();
    void toGmtTime();
    void toUtcTime() { toGmtTime(); }

    // Seconds east of UTC of the local zone at this instant, daylight saving included.
    int32_t getUtcOffsetSeconds() const;
    // Today's local offset minus the offset at this instant.
    int32_t getDstShiftFromNow() const;
    int32_t isDst();

    int64_t toTm(struct tm &out) const;
    void fillTm(struct tm &out) const;
    void setFromTm(bool local, const struct tm &t);

    void setFromDosDateTime(uint16_t dosDate, uint16_t dosTime);
    void toDosDateTime(bool toLocalFirst, uint16_t &dosDate, uint16_t &dosTime);

    int32_t daysInMonth();
    void addOneSecond();
    bool addSeconds(int32_t n);
    bool setFromUtcTimeDigits(const char *text);
    void appendCompactUtc(zandrel::StringBuffer &out) const;
    void logTo(const char *contextName, LogBase &log) const;

    // Text forms (DateParser).
    bool setFromRfc822(const char *text, LogBase &log);
    void getRfc822(XString &out);
    void getRfc822Sb(zandrel::StringBuffer &out);

    // OLE Automation dates and day arithmetic.
    double toOleDate(bool local);
    bool setFromOleDate(bool local, double oleDate);
    bool addDays(int32_t n);
    bool isLaterThan(ZandrelSysTime &other);
    int32_t daysBeforeToday();

    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
    bool isLocal;
    bool flag1;
    bool flag2;
    bool noZoneInfo;
    int32_t dstCache;

private:
    void setUtcFromSeconds(int64_t seconds);
    int64_t utcFieldSeconds() const;
};
