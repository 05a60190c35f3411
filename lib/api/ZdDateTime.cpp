#include "api/ZdDateTime.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdDtObj.h"
#include "os/time/ClsDateTime.h"
#include "os/time/ClsDtObj.h"

using Dt = ClsDateTime;

namespace {

// The class id a task gives its date-time results.
constexpr int32_t kDateTimeClassId = 6;

SYSTEMTIME toImpl(const win32::SYSTEMTIME &st)
{
    return {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

} // namespace

ZdDateTime::ZdDateTime() { m_core.attach(Dt::createNewCls()); }

ZdDateTime::ZdDateTime(ClsDateTime *impl) { m_core.attach(impl ? impl : Dt::createNewCls()); }

ZdDateTime *ZdDateTime::createNew() { return new (std::nothrow) ZdDateTime(); }

void ZdDateTime::attachImpl(ClsDateTime *impl) { m_core.attach(impl); }

bool ZdDateTime::adoptTaskResult(ZdTask &task) { return adoptTaskObject(task, kDateTimeClassId); }

void ZdDateTime::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Moving and comparing ---

bool ZdDateTime::AddDays(int n) { return callPlain<&Dt::AddDays>(*this, false, n); }
bool ZdDateTime::AddSeconds(int n) { return callPlain<&Dt::AddSeconds>(*this, false, n); }
int ZdDateTime::SecondsAfter(ZdDateTime &other) { return callPlain<&Dt::DiffSeconds>(*this, 0, other); }

bool ZdDateTime::IsWithinNext(int n, const char *units)
{
    return callKept<&Dt::ExpiresWithin>(*this, false, static_cast<uint32_t>(n), units);
}

bool ZdDateTime::IsOlderThan(int n, const char *units)
{
    return callKept<&Dt::OlderThan>(*this, false, static_cast<uint32_t>(n), units);
}

int ZdDateTime::get_UtcOffset() { return getValue<&Dt::GetUtcOffsetSeconds>(*this); }
int ZdDateTime::get_IsDst() { return getValue<&Dt::GetIsDst>(*this); }

// --- Unix seconds ---

int64_t ZdDateTime::GetAsUnixTime(bool bLocal) { return callPlain<&Dt::GetAsUnixTime64>(*this, int64_t{0}, bLocal); }
double ZdDateTime::GetAsUnixTimeDouble(bool bLocal) { return callPlain<&Dt::GetAsUnixTimeDbl>(*this, 0.0, bLocal); }

bool ZdDateTime::GetAsUnixTimeStr(bool bLocal, ZdString &out)
{
    return callPlain<&Dt::GetAsUnixTimeStr>(*this, false, bLocal, out);
}

const char *ZdDateTime::getAsUnixTimeStr(bool bLocal)
{
    return ringForm([&](ZdString &s) { GetAsUnixTimeStr(bLocal, s); });
}

bool ZdDateTime::SetFromUnixTime(bool bLocal, int64_t t)
{
    return callPlain<&Dt::SetFromUnixTime>(*this, false, bLocal, static_cast<uint32_t>(t));
}

bool ZdDateTime::SetFromUnixTime64(bool bLocal, int64_t t) { return callPlain<&Dt::SetFromUnixTime64>(*this, false, bLocal, t); }

bool ZdDateTime::SetFromUnixTimeDouble(bool bLocal, double t)
{
    return callPlain<&Dt::SetFromUnixTimeDbl>(*this, false, bLocal, t);
}

bool ZdDateTime::SetFromNtpTime(uint32_t ntpSeconds) { return callPlain<&Dt::SetFromNtpTime>(*this, false, ntpSeconds); }
bool ZdDateTime::SetFromCurrentSystemTime() { return callPlain<&Dt::SetFromCurrentSystemTime>(*this, false); }

// --- 100-ns counts ---

void ZdDateTime::GetAsFileTime(bool bLocal, win32::FILETIME &out)
{
    if (Dt *impl = liveImplOf<Dt>(*this)) {
        FILETIME ft{};
        impl->GetAsFileTime(bLocal, ft);
        out = {ft.dwLowDateTime, ft.dwHighDateTime};
    }
}

bool ZdDateTime::SetFromFileTime(bool bLocal, const win32::FILETIME &ft)
{
    const FILETIME in{ft.dwLowDateTime, ft.dwHighDateTime};
    return callPlain<&Dt::SetFromFileTime>(*this, false, bLocal, in);
}

uint64_t ZdDateTime::GetAsTicks(bool bLocal) { return callPlain<&Dt::GetAsTicks>(*this, uint64_t{0}, bLocal); }

bool ZdDateTime::SetFromTicks(bool bLocal, uint64_t ticks)
{
    return callPlain<&Dt::SetFromTicks>(*this, false, bLocal, static_cast<int64_t>(ticks));
}

// --- Calendar forms ---

double ZdDateTime::GetAsOleDate(bool bLocal) { return callPlain<&Dt::GetAsOleDate>(*this, 0.0, bLocal); }
bool ZdDateTime::SetFromOleDate(bool bLocal, double date) { return callPlain<&Dt::SetFromOleDate>(*this, false, bLocal, date); }
uint32_t ZdDateTime::GetAsDosDateTime(bool bLocal) { return callPlain<&Dt::GetAsDosDate>(*this, uint32_t{0}, bLocal); }
uint16_t ZdDateTime::GetDosDate(bool bLocal) { return callPlain<&Dt::GetDosDatePart>(*this, uint16_t{0}, bLocal); }
uint16_t ZdDateTime::GetDosTime(bool bLocal) { return callPlain<&Dt::GetDosTimePart>(*this, uint16_t{0}, bLocal); }

bool ZdDateTime::SetFromDosDateTime(bool bLocal, uint32_t dateTime)
{
    return callPlain<&Dt::SetFromDosDate>(*this, false, bLocal, dateTime);
}

bool ZdDateTime::SetFromDosDateAndTime(bool bLocal, uint16_t date, uint16_t time)
{
    return callPlain<&Dt::SetFromDosDateAndTime>(*this, false, bLocal, date, time);
}

bool ZdDateTime::GetAsSystemTime(bool bLocal, win32::SYSTEMTIME &out)
{
    SYSTEMTIME st{};
    if (!callPlain<&Dt::GetAsSystemTime>(*this, false, bLocal, st))
        return false;
    out = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    return true;
}

bool ZdDateTime::SetFromSystemTime(bool bLocal, const win32::SYSTEMTIME &st)
{
    const SYSTEMTIME in = toImpl(st);
    return callPlain<&Dt::SetFromSystemTime>(*this, false, bLocal, in);
}

void ZdDateTime::GetAsTm(bool bLocal, struct tm &out) { callPlain<&Dt::GetAsTmStruct>(*this, false, bLocal, out); }
bool ZdDateTime::SetFromTm(bool bLocal, const struct tm &t) { return callPlain<&Dt::SetFromTmStruct>(*this, false, bLocal, t); }

// --- Texts ---

bool ZdDateTime::GetAsRfc822(bool bLocal, ZdString &out) { return callPlain<&Dt::GetAsRfc822>(*this, false, bLocal, out); }
const char *ZdDateTime::getAsRfc822(bool bLocal) { return ringForm([&](ZdString &s) { GetAsRfc822(bLocal, s); }); }
bool ZdDateTime::SetFromRfc822(const char *text) { return callPlain<&Dt::SetFromRfc822>(*this, false, text); }

bool ZdDateTime::GetAsTimestamp(bool bLocal, ZdString &out)
{
    return callPlain<&Dt::GetAsTimestamp>(*this, false, bLocal, out);
}

const char *ZdDateTime::getAsTimestamp(bool bLocal) { return ringForm([&](ZdString &s) { GetAsTimestamp(bLocal, s); }); }
bool ZdDateTime::SetFromTimestamp(const char *text) { return callPlain<&Dt::SetFromTimestamp>(*this, false, text); }

bool ZdDateTime::GetAsFormatted(const char *tmpl, bool bLocal, ZdString &out)
{
    return callPlain<&Dt::GetAsIso8601>(*this, false, tmpl, bLocal, out);
}

const char *ZdDateTime::getAsFormatted(const char *tmpl, bool bLocal)
{
    return ringForm([&](ZdString &s) { GetAsFormatted(tmpl, bLocal, s); });
}

bool ZdDateTime::Serialize(ZdString &out) { return callPlain<&Dt::Serialize>(*this, false, out); }
const char *ZdDateTime::serialize() { return ringForm([&](ZdString &s) { Serialize(s); }); }
void ZdDateTime::SetFromSerialized(const char *text) { callPlain<&Dt::Deserialize>(*this, false, text); }

// --- Parts objects ---

ZdDtObj *ZdDateTime::GetAsDtObj(bool bLocal)
{
    Dt *impl = liveImplOf<Dt>(*this);
    if (!impl)
        return nullptr;
    ZdDtObj *parts = ZdDtObj::createNew();
    auto *obj = parts ? dynamic_cast<ClsDtObj *>(parts->getImpl()) : nullptr;
    if (obj)
        impl->ToDtObj(bLocal, *obj);
    return parts;
}

bool ZdDateTime::SetFromDtObj(ZdDtObj &parts) { return callPlain<&Dt::SetFromDtObj>(*this, false, parts); }
