// The validity period of the X.509 model: UTCTime and GeneralizedTime.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/CStrings.h"
#include "os/time/CalendarMath.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/x509/ZandrelX509.h"
#include "xml/ClsXml.h"

namespace {

// An offset at or past the end gives 0, so a text that stops early leaves its missing fields at
// zero and is not read beyond its end.
uint16_t twoDigits(const char *text, uint32_t length, uint32_t offset)
{
    if (offset >= length)
        return 0;
    return uint16_t(parseDecimalN(text + offset, 2, nullptr));
}

} // namespace

// Cuts the text at fixed offsets and takes the fields as UTC. Nothing is checked for range and the
// result is true for every text, with null read as empty, so callers have to make sure that a date
// was found.
bool ZandrelX509::parseAsnTime(const char *text, bool generalized, ZandrelSysTime &out)
{
    const char *t = text ? text : "";
    const uint32_t length = uint32_t(std::strlen(t));
    // Offset of the month, just after the year. In "20310215083000Z" it is 4, which puts the day
    // at 6, the hour at 8, the minute at 10 and the second at 12; with a two-digit year each
    // offset is 2 less.
    uint32_t base = 2;
    if (generalized) {
        out.year = uint16_t(length >= 4 ? parseDecimalN(t, 4, nullptr) : 0);
        base = 4;
    } else {
        const uint16_t yy = twoDigits(t, length, 0);
        // The X.509 window for two-digit years: 49 becomes 2049 and 50 becomes 1950.
        out.year = uint16_t(yy > 49 ? 1900 + yy : 2000 + yy);
    }
    out.month = twoDigits(t, length, base);
    out.day = twoDigits(t, length, base + 2);
    out.hour = twoDigits(t, length, base + 4);
    out.minute = twoDigits(t, length, base + 6);
    out.second = twoDigits(t, length, base + 8);
    out.isLocal = false;
    // The text has no weekday, so it is computed, and this must come after year, month and day are
    // set.
    out.dayOfWeek = uint16_t(calendar::weekdayFromDays(calendar::daysFromCivil(out.year, out.month, out.day)));
    return true;
}

bool ZandrelX509::getUtcTimeAt(const char *path, ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(*this);
    StringBuffer text;
    if (!queryText(path, text)) {
        if (log.m_verboseLogging) {
            log.logData("xmlPath", path);
            log.logInfo("Did not find UTC date/time...");
        }
        return false;
    }
    return parseAsnTime(text.getString(), false, out);
}

// The tree holds this kind of date as base64 of its raw bytes, which are decoded before parsing.
bool ZandrelX509::getGeneralizedTimeAt(const char *path, ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(*this);
    StringBuffer b64;
    // Only a GeneralizedTime (tag 24) counts: another element there is not a date.
    StringBuffer tagPath(path);
    // Asks for the tag attribute of the same element: "sequence|sequence[2]|[1]|*" becomes
    // "sequence|sequence[2]|[1]|(tag)". An element without that attribute is accepted.
    tagPath.replaceFirst("|*", "|(tag)");
    StringBuffer tag;
    if (!queryText(path, b64) || (queryText(tagPath.getString(), tag) && !tag.equals("24"))) {
        log.logError("Failed to get generalized date/time.");
        return false;
    }
    DataBuffer bytes;
    bytes.appendEncoded(b64.getString(), "base64");
    StringBuffer text;
    text.appendN(bytes.getData(), bytes.getSize());
    return parseAsnTime(text.getString(), true, out);
}

// notBefore (index 0) or notAfter (1), each read by its own tag: either field
// may be a UTCTime or a GeneralizedTime, whatever the other one is.
bool ZandrelX509::validityTime(int index, ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(*this);
    // A bare "[0]" or "[1]" picks the child by position whatever its element name, which is needed
    // because that name depends on the date type.
    const char *field = index ? "sequence|sequence[2]|[1]" : "sequence|sequence[2]|[0]";
    StringBuffer path(field);
    path.append("|$");
    StringBuffer tag;
    // If the field is missing, tag stays empty and the generalized branch below reports the
    // failure.
    if (navigate(path.getString()))
        tree->getTag(tag);
    toRoot();
    path.setString(field);
    path.append("|*");
    if (tag.equals("utctime")) {
        if (getUtcTimeAt(path.getString(), out, log))
            return true;
    } else {
        if (log.m_verboseLogging)
            log.logInfo("Checking for generalized date/time format...");
        if (getGeneralizedTimeAt(path.getString(), out, log)) {
            if (log.m_verboseLogging)
                log.logInfo("Found generalized date/time.");
            return true;
        }
    }
    log.logError(index ? "Failed to get X509 certificate Valid-To date/timme"
                       : "Failed to get X509 certificate Valid-From date/timme");
    return false;
}

bool ZandrelX509::getValidFrom(ZandrelSysTime &out, LogBase &log) { return validityTime(0, out, log); }

bool ZandrelX509::getValidTo(ZandrelSysTime &out, LogBase &log) { return validityTime(1, out, log); }

// Both ends belong to the period: a time equal to Valid-From or Valid-To is still inside. The lock
// spans both reads, so the two dates come from the same loaded certificate.
bool ZandrelX509::isOutsideValidityPeriod(LogBase &log)
{
    CritSecExitor lock(*this);
    ZandrelSysTime from, to, now;
    // A date that cannot be read puts the certificate outside its period.
    if (!getValidFrom(from, log) || !getValidTo(to, log))
        return true;
    // The clock is read as GMT because the parsed dates are marked as UTC.
    now.setCurrentGmt();
    const int64_t t = now.getUnixTime64();
    return t > to.getUnixTime64() || t < from.getUnixTime64();
}
