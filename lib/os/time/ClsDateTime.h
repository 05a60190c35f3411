/*
 * Declares a date-time object that keeps a single value and offers a getter and a setter for most
 * of its forms. The local argument of a getter picks the zone of the result; in a setter it says
 * which zone the input is in. Most of the inline members forward to a wider one, so the conversion
 * rules stay in one place. The private helpers make converted copies, which is how readers avoid
 * changing the stored time.
 */
#pragma once
// The implementation class behind the public date-time object: one calendar
// value offered in every form the library knows. Every method holds the
// object's lock.
#include <cstdint>
#include <ctime>

#include "core/objects/ClsBase.h"
#include "os/time/WinTimeTypes.h"
#include "os/time/ZandrelSysTime.h"

// Named only through pointers and references below, so the full types are not needed here.
class ClsDtObj;
class UnixTime64;
class XString;

class ClsDateTime : public ClsBase {
public:
    ClsDateTime();
    static ClsDateTime *createNewCls();
    static ClsDateTime *createNewObject() { return createNewCls(); }

    // The general text form is the local timestamp with its offset, whichever zone the value is
    // stored in.
    bool toString(XString &out) override { return GetAsTimestamp(true, out); }
    // Keeps the stored time; a reset through the base class does not clear it.
    void resetContent() override {}

    bool SetFromCurrentSystemTime();
    bool AddDays(int32_t n);
    bool AddSeconds(int32_t n);
    int64_t GetAsUnixTime(bool local) { return GetAsUnixTime64(local); }
    int64_t GetAsUnixTime64(bool local);
    double GetAsUnixTimeDbl(bool local) { return double(GetAsUnixTime64(local)); }
    bool GetAsUnixTimeStr(bool local, XString &out);
    // The unsigned argument reaches 4294967295, in the year 2106, because it is widened before
    // use.
    bool SetFromUnixTime(bool local, uint32_t t) { return SetFromUnixTime64(local, int64_t(t)); }
    bool SetFromUnixTime64(bool local, int64_t t);
    // The cast cuts toward zero, so 1.9 becomes 1 and -1.9 becomes -1.
    bool SetFromUnixTimeDbl(bool local, double t) { return SetFromUnixTime64(local, int64_t(t)); }
    bool SetFromNtpTime(uint32_t ntp);
    bool GetAsSystemTime(bool local, SYSTEMTIME &out);
    bool SetFromSystemTime(bool local, const SYSTEMTIME &st);
    void GetAsTmStruct(bool local, struct tm &out);
    bool SetFromTmStruct(bool local, const struct tm &t);
    void GetAsFileTime(bool local, FILETIME &out);
    bool SetFromFileTime(bool local, const FILETIME &ft);
    int64_t GetAsTicks(bool local);
    bool SetFromTicks(bool local, int64_t ticks);
    double GetAsOleDate(bool local);
    // False (value unchanged) for a date outside the OLE range.
    bool SetFromOleDate(bool local, double oleDate);
    uint32_t GetAsDosDate(bool local);
    // Each half is a separate reading under its own lock; take GetAsDosDate once when both halves
    // must belong to the same moment.
    uint16_t GetDosDatePart(bool local) { return uint16_t(GetAsDosDate(local) >> 16); }
    uint16_t GetDosTimePart(bool local) { return uint16_t(GetAsDosDate(local)); }
    bool SetFromDosDate(bool local, uint32_t v) { return SetFromDosDateAndTime(local, uint16_t(v >> 16), uint16_t(v)); }
    bool SetFromDosDateAndTime(bool local, uint16_t date, uint16_t time);
    int32_t GetUtcOffsetSeconds();
    int32_t GetIsDst();
    bool GetAsRfc822(bool local, XString &out);
    bool SetFromRfc822(XString &text);
    bool GetAsTimestamp(bool local, XString &out);
    bool SetFromTimestamp(XString &text);
    bool GetAsIso8601(XString &format, bool local, XString &out);
    bool ExpiresWithin(uint32_t n, XString &units);
    bool OlderThan(uint32_t n, XString &units);
    int32_t DiffSeconds(ClsDateTime &other);
    ClsDtObj *GetDtObj(bool local);
    void ToDtObj(bool local, ClsDtObj &parts);
    bool SetFromDtObj(ClsDtObj &parts);
    bool Serialize(XString &out);
    bool Deserialize(XString &text);

    // Gives the member itself, so writing through the reference changes this object;
    // getSysTimeCopy gives a converted copy instead.
    ZandrelSysTime &getSysTime() { return m_time; }
    void setSysTime(const ZandrelSysTime &value);
    void toUnixTime64(UnixTime64 &out) const;
    void getSysTimeCopy(bool local, ZandrelSysTime &out);
    void setSysTimeConverted(bool local, const ZandrelSysTime &value);

private:
    ZandrelSysTime copyAs(bool local) const;
    // Also gives the local offset in minutes (0 for UTC) of the instant.
    ZandrelSysTime copyKeepingOffset(bool local, int32_t &offsetMinutes) const;
    void setUtcSeconds(bool local, int64_t seconds);
    // n units in seconds, in 64 bits so that large counts cannot wrap.
    static int64_t unitSeconds(uint32_t n, XString &units);

    // All state beyond the base class: the calendar fields with the flag telling whether they are
    // local.
    ZandrelSysTime m_time;
};
