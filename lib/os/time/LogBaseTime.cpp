// LogBase: calendar and Unix times logged in RFC 822 form.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "os/time/DateParser.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"

bool LogBase::logSysTime(const char *tag, const ZandrelSysTime &time)
{
    if (m_quiet)
        return true;
    ZandrelSysTime copy(time);
    StringBuffer sb;
    DateParser::formatRfc822(copy, sb);
    return logData(tag, sb.getString());
}

bool LogBase::logSysTimeAsLocal(const char *tag, const ZandrelSysTime &time)
{
    ZandrelSysTime local(time);
    local.toLocalTime();
    return logSysTime(tag, local);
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
