// LogBase: calendar and Unix times logged in RFC 822 form.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "os/time/DateParser.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"

#include <string>

namespace {

std::string rfc822(ZandrelSysTime value, int32_t offsetMinutes)
{
    StringBuffer sb;
    DateParser::formatRfc822(value, offsetMinutes, sb);
    return sb.getString();
}

} // namespace

bool LogBase::logSysTime(const char *tag, const ZandrelSysTime &time)
{
    if (m_quiet)
        return true;
    return logData(tag, rfc822(time, time.isLocal ? time.getUtcOffsetSeconds() / 60 : 0).c_str());
}

// The offset is taken from the instant before its fields turn local: in the
// hour that repeats, local fields name two instants.
bool LogBase::logSysTimeAsLocal(const char *tag, const ZandrelSysTime &time)
{
    if (m_quiet)
        return true;
    ZandrelSysTime local(time);
    local.toLocalTime();
    return logData(tag, rfc822(local, time.getUtcOffsetSeconds() / 60).c_str());
}

bool LogBase::logSysTimeAsUtc(const char *tag, const ZandrelSysTime &time)
{
    ZandrelSysTime utc(time);
    utc.toUtcTime();
    return logSysTime(tag, utc);
}

bool LogBase::logUnixTime(const char *tag, const UnixTime64 &time)
{
    ZandrelSysTime st;
    time.toSysTime(st);
    return logSysTime(tag, st);
}
