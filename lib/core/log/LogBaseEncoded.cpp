// The data helpers of LogBase that log a value in an encoding of another
// layer: base64 and quoted-printable, digests, and times in RFC 822 form.
#include "core/log/LogBase.h"

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/HashRegistry.h"
#include "os/time/DateParser.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"
#include "text/coding/ContentCoding.h"

namespace {

constexpr uint32_t kQpLineLength = 76;

} // namespace

bool LogBase::logDataBase64(const char *tag, const unsigned char *bytes, uint32_t count)
{
    if (m_quiet)
        return true;
    StringBuffer sb;
    // A null pointer counts as zero bytes whatever count says, so the encoder is not asked to read
    // from it.
    DataBuffer::encodeBytes("base64", bytes, bytes ? count : 0, sb);
    return logData(tag, sb.getString());
}

bool LogBase::logDataQp(const char *tag, const unsigned char *bytes, uint32_t count)
{
    if (m_quiet)
        return true;
    StringBuffer sb("[");
    // The encoder appends to sb, so the opening bracket already there stays in front.
    DataBuffer::encodeBytes("qp-2048", bytes, bytes ? count : 0, sb);
    sb.appendChar(']');
    return logData(tag, sb.getString());
}

bool LogBase::logDataQpText(const char *tag, const char *text)
{
    if (m_quiet)
        return true;
    StringBuffer sb;
    ContentCoding coder;
    coder.setMaxLineLen(kQpLineLength);
    // Null text is encoded as an empty string, so the tag is still logged.
    coder.encodeQuotedPrintable(text ? text : "", strlenNullSafe(text), sb);
    return logData(tag, sb.getString());
}

bool LogBase::logDataQpSb(const char *tag, const StringBuffer &sb) { return logDataQpText(tag, sb.getString()); }

bool LogBase::logDataHash(const char *tag, const char *hashName, const char *encodingName, const unsigned char *bytes,
                          uint32_t count)
{
    if (m_quiet)
        return true;
    DataBuffer digest;
    // The raw digest is computed first and then written in the named encoding. With null bytes it
    // is the digest of empty input that gets logged, not an empty value.
    _zdHash::doHash(bytes, bytes ? count : 0, _zdHash::hashIdFromName(hashName), digest);
    StringBuffer sb;
    digest.encodeDb(encodingName, sb);
    return logData(tag, sb.getString());
}

bool LogBase::logSysTime(const char *tag, const ZandrelSysTime &time)
{
    if (m_quiet)
        return true;
    // The caller's time is const, so the formatter works on a copy.
    ZandrelSysTime copy(time);
    StringBuffer sb;
    DateParser::formatRfc822(copy, sb);
    return logData(tag, sb.getString());
}

bool LogBase::logSysTimeAsLocal(const char *tag, const ZandrelSysTime &time)
{
    // The conversion changes its object in place, hence the copy. It runs even on a quiet log,
    // because the quiet flag is tested only in logSysTime.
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
    // Only the type changes here; the formatting and the quiet test are left to logSysTime.
    ZandrelSysTime st;
    time.toSysTime(st);
    return logSysTime(tag, st);
}
