// LogBase: values logged in base64 or quoted-printable.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "text/coding/ContentCoding.h"

namespace {

constexpr uint32_t kQpLineLength = 76;

} // namespace

// A quiet log returns before any encoding work is done. Null bytes are logged as an empty value,
// whatever count says.
bool LogBase::logDataBase64(const char *tag, const unsigned char *bytes, uint32_t count)
{
    if (m_quiet)
        return true;
    StringBuffer sb;
    DataBuffer::encodeBytes("base64", bytes, bytes ? count : 0, sb);
    return logData(tag, sb.getString());
}

// The brackets mark where the value begins and ends in the log.
bool LogBase::logDataQp(const char *tag, const unsigned char *bytes, uint32_t count)
{
    if (m_quiet)
        return true;
    StringBuffer sb("[");
    DataBuffer::encodeBytes("qp-2048", bytes, bytes ? count : 0, sb);
    sb.appendChar(']');
    return logData(tag, sb.getString());
}

// Null text is logged as empty. With a line length of 76 the encoder puts at most 75 characters on
// a line before the '=' of a soft break.
bool LogBase::logDataQpText(const char *tag, const char *text)
{
    if (m_quiet)
        return true;
    StringBuffer sb;
    ContentCoding coder;
    coder.setMaxLineLen(kQpLineLength);
    coder.encodeQuotedPrintable(text ? text : "", strlenNullSafe(text), sb);
    return logData(tag, sb.getString());
}

bool LogBase::logDataQpSb(const char *tag, const StringBuffer &sb) { return logDataQpText(tag, sb.getString()); }
