// XString: timestamps to and from the calendar time value.
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"

void XString::toSysTime(ZandrelSysTime &time)
{
    DateParser::parseTimestamp(narrowForEdit(), time);
}

void XString::setFromSysTime(const ZandrelSysTime &time)
{
    StringBuffer text;
    ZandrelSysTime copy = time;
    DateParser::getTimestampUtc(copy, text);
    setFromUtf8(text.getString());
}
