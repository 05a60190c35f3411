#pragma once
// Seconds since 1970-01-01 00:00:00 UTC with the flags of ZandrelSysTime: the
// form in which dates are compared and file times carried.
#include <cstdint>

#include "os/time/WinTimeTypes.h"

class LogBase;
class ZandrelSysTime;

class UnixTime64 {
public:
    static constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;  // 1601 to 1970 in 100 ns
    static constexpr int64_t kTicksEpochOffset = 621355968000000000LL;     // 0001 to 1970 in 100 ns

    void copyFrom(const UnixTime64 &other) { *this = other; }
    void setFromFileTime(const FILETIME &ft);
    void setFromFileTime(uint32_t high, uint32_t low);
    void toFileTime(FILETIME &ft) const;
    uint32_t getFileTimeLow() const;
    uint32_t getFileTimeHigh() const;
    int64_t toTicks() const { return seconds * 10000000 + kTicksEpochOffset; }
    void setFromTicks(int64_t ticks) { seconds = (ticks - kTicksEpochOffset) / 10000000; }
    void setFromUnix32(uint32_t secs, uint32_t nanoseconds);
    uint32_t getLow32() const { return uint32_t(seconds); }

    void toSysTime(ZandrelSysTime &out) const;
    void toSysTimeAsLocal(ZandrelSysTime &out) const;
    bool toSystemTime(SYSTEMTIME &st) const;

    // Local wall-clock seconds of the instant, in place.
    void toLocal();
    int compare(const UnixTime64 &other) const;
    int compareLow32(const UnixTime64 &other) const;
    void setCurrentTime();
    void setCurrentLocalSeconds();
    void removeDstShift();
    void addDstShift();
    void logTo(const char *contextName, LogBase &log) const;

    int64_t seconds = 0;
    bool flag1 = true;
    bool flag2 = true;
    bool noZoneInfo = false;

private:
    int64_t fileTime() const { return (seconds + 11644473600LL) * 10000000LL; }
};
