// The public date-time: a narrow wrapper over one ClsDateTime, one point in
// time read and written in every form the library knows. A bLocal argument
// asks for the machine's local time (through the C run time's zone and
// daylight-saving rules) when true, UTC when false; writers mark the value
// they store the same way. A new object holds the current UTC time. Without
// a live object every member answers 0, false, null or nothing.
#pragma once

#include <cstdint>
#include <ctime>

#include "api/ZdMultiByteBase.h"
#include "platform/win32/WinTypes.h"

class ClsDateTime;
class ZdDtObj;
class ZdTask;

class ZdDateTime : public ZdMultiByteBase {
public:
    ZdDateTime();
    // Adopts impl's reference; a null impl makes a new date-time.
    explicit ZdDateTime(ClsDateTime *impl);
    ~ZdDateTime() override = default;

    static ZdDateTime *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsDateTime *impl);
    // Takes the date-time a finished asynchronous call left in the task;
    // false (the held one kept) when there is none.
    bool adoptTaskResult(ZdTask &task);
    // Does nothing for a date-time; kept for the frame.
    void resetContent();

    // --- Moving and comparing ---
    bool AddDays(int n);
    // A result before 1970 becomes 1970-01-01 00:00:00.
    bool AddSeconds(int n);
    // This time minus other's in seconds; 0 when that does not fit 32 bits.
    int SecondsAfter(ZdDateTime &other);
    // units: minutes, hours or days (a trailing "s" optional), else seconds.
    // Both leave the last-call flag false.
    bool IsWithinNext(int n, const char *units);
    bool IsOlderThan(int n, const char *units);
    // The local zone's offset from UTC at this time, in seconds east.
    int get_UtcOffset();
    // 1, 0, or negative when the C run time cannot tell.
    int get_IsDst();

    // --- Unix seconds (the readers cover 1970 to early 2106) ---
    int64_t GetAsUnixTime(bool bLocal);
    int64_t GetAsUnixTime2(bool bLocal) { return GetAsUnixTime(bLocal); }
    int64_t GetAsUnixTime64(bool bLocal) { return GetAsUnixTime(bLocal); }
    double GetAsUnixTimeDouble(bool bLocal);
    bool GetAsUnixTimeStr(bool bLocal, ZdString &out);
    const char *getAsUnixTimeStr(bool bLocal);
    // Only the low 32 bits of t count, as an unsigned number.
    bool SetFromUnixTime(bool bLocal, int64_t t);
    bool SetFromUnixTime64(bool bLocal, int64_t t);
    // Truncated to whole seconds.
    bool SetFromUnixTimeDouble(bool bLocal, double t);
    // Seconds since 1900-01-01 UTC.
    bool SetFromNtpTime(uint32_t ntpSeconds);
    bool SetFromCurrentSystemTime();

    // --- 100-ns counts: FILETIME from 1601, ticks from year 1 ---
    void GetAsFileTime(bool bLocal, win32::FILETIME &out);
    bool SetFromFileTime(bool bLocal, const win32::FILETIME &ft);
    uint64_t GetAsTicks(bool bLocal);
    bool SetFromTicks(bool bLocal, uint64_t ticks);

    // --- Calendar forms ---
    // Days since 1899-12-30, the fraction the time of day.
    double GetAsOleDate(bool bLocal);
    bool SetFromOleDate(bool bLocal, double date);
    // The FAT date word in the high 16 bits, the time word in the low ones.
    uint32_t GetAsDosDateTime(bool bLocal);
    uint16_t GetDosDate(bool bLocal);
    uint16_t GetDosTime(bool bLocal);
    // A day of 0 or a month outside 1..12 sets the current time.
    bool SetFromDosDateTime(bool bLocal, uint32_t dateTime);
    bool SetFromDosDateAndTime(bool bLocal, uint16_t date, uint16_t time);
    bool GetAsSystemTime(bool bLocal, win32::SYSTEMTIME &out);
    bool GetAsSystemTime2(bool bLocal, win32::SYSTEMTIME &out) { return GetAsSystemTime(bLocal, out); }
    bool SetFromSystemTime(bool bLocal, const win32::SYSTEMTIME &st);
    // tm_isdst is -1 on output.
    void GetAsTm(bool bLocal, struct tm &out);
    bool SetFromTm(bool bLocal, const struct tm &t);

    // --- Texts ---
    bool GetAsRfc822(bool bLocal, ZdString &out);
    const char *getAsRfc822(bool bLocal);
    // An unreadable text leaves the time as it was.
    bool SetFromRfc822(const char *text);
    // ISO 8601: "Z" for UTC, the signed hhmm offset for local time.
    bool GetAsTimestamp(bool bLocal, ZdString &out);
    const char *getAsTimestamp(bool bLocal);
    bool SetFromTimestamp(const char *text);
    // YYYY, MM, DD, hh, mm, ss and TZD in the template are replaced.
    bool GetAsFormatted(const char *tmpl, bool bLocal, ZdString &out);
    const char *getAsFormatted(const char *tmpl, bool bLocal);
    // The UTC parts as date-parts text.
    bool Serialize(ZdString &out);
    const char *serialize();
    // Unchanged unless all seven numbers are read.
    void SetFromSerialized(const char *text);

    // --- Parts objects ---
    // A new parts object the caller deletes; null when it cannot be made.
    ZdDtObj *GetAsDtObj(bool bLocal);
    // Local time when the parts are not marked UTC.
    bool SetFromDtObj(ZdDtObj &parts);
};
