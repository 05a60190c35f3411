// StringBuffer: code-page conversion in place and the system's error texts.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "platform/win32/LastError.h"
#include "text/EncodingConvert.h"

namespace zandrel {

namespace {

// Converts the buffer's bytes between code pages and appends the system's message for an error
// code. The in-place conversions write to a separate DataBuffer first, since the converter reads
// straight from the text it will replace. ansiToUtf8 then hands that buffer over, while the others
// go through convertInPlace and copy the result back. The two UTF-16 methods leave the text alone
// and fill the caller's buffer.
constexpr int32_t kUtf8 = 65001;
constexpr int32_t kUtf16Le = 1200;
constexpr uint32_t kFormatMessageFromSystem = 0x1000;
constexpr uint32_t kFormatMessageIgnoreInserts = 0x200;

int32_t ansiCp() { return int32_t(PsdkWin32::ansiCodePage()); }
int32_t oemCp() { return int32_t(PsdkWin32::oemCodePage()); }

// Code pages in which 7-bit text is already what it would convert to.
bool holdsAsciiAsIs(int32_t cp)
{
    return (cp >= 1250 && cp <= 1258) || (cp >= 28591 && cp <= 28605) || cp == kUtf8;
}

bool convertToDb(int32_t from, int32_t to, const StringBuffer &sb, DataBuffer &out)
{
    EncodingConvert conv;
    LogNull log;
    return conv.EncConvert(from, to, sb.getString(), sb.getSize(), out, log);
}

} // namespace

// The whole text converted, then set back through appendN (trailing NULs drop).
bool StringBuffer::convertInPlace(int32_t fromCodePage, int32_t toCodePage, LogBase &log)
{
    if (!isValidObject())
        return false;
    if (!m_length)
        return true;
    DataBuffer out;
    out.setSecure(m_secure);
    EncodingConvert conv;
    // The outcome is kept rather than returned at once: whatever was converted still replaces the
    // text, and the caller gets false if the conversion failed.
    const bool ok = conv.EncConvert(fromCodePage, toCodePage, m_str, m_length, out, log);
    weakClear();
    return appendN(out.getData(), out.getSize()) && ok;
}

bool StringBuffer::convertEncoding(int32_t fromCodePage, int32_t toCodePage, LogBase &log)
{
    // Empty text, a zero code page or two equal ones count as success with the text untouched.
    if (!m_length || !fromCodePage || !toCodePage || fromCodePage == toCodePage)
        return true;
    if (fromCodePage == 20127 && holdsAsciiAsIs(toCodePage))
        return true;
    // Bytes above 0x7F differ between 437 and these targets, so the text is scanned and skipped
    // only when it has none.
    if (fromCodePage == 437 && (toCodePage == 1252 || toCodePage == 28591 || toCodePage == kUtf8) && is7bit(0))
        return true;
    return convertInPlace(fromCodePage, toCodePage, log);
}

bool StringBuffer::ansiToUtf8()
{
    if (!isValidObject())
        return false;
    if (!m_length)
        return true;
    DataBuffer out;
    out.setSecure(m_secure);
    out.ensureBuffer(m_length + 32);
    const bool ok = convertToDb(ansiCp(), kUtf8, *this, out);
    // The terminator goes in before the handover, because other methods, such as toLowerCase, read
    // the text up to its NUL.
    return out.ensureNulTerminated() && takeDataBuffer(out) && ok;
}

bool StringBuffer::utf8ToAnsi()
{
    LogNull log;
    return convertInPlace(kUtf8, ansiCp(), log);
}

bool StringBuffer::convertToAnsi(int32_t codePage)
{
    LogNull log;
    return convertInPlace(codePage, ansiCp(), log);
}

bool StringBuffer::convertFromAnsi(int32_t codePage)
{
    LogNull log;
    return convertInPlace(ansiCp(), codePage, log);
}

bool StringBuffer::convertToOem(int32_t codePage)
{
    LogNull log;
    return convertInPlace(codePage, oemCp(), log);
}

bool StringBuffer::convertFromOem(int32_t codePage)
{
    LogNull log;
    return convertInPlace(oemCp(), codePage, log);
}

bool StringBuffer::ansiToUtf16(DataBuffer &out) const
{
    // Cleared first, so that empty text gives an empty result and not the caller's old bytes.
    out.clearData();
    return !m_length || convertToDb(ansiCp(), kUtf16Le, *this, out);
}

bool StringBuffer::utf8ToUtf16(DataBuffer &out) const
{
    out.clearData();
    return !m_length || convertToDb(kUtf8, kUtf16Le, *this, out);
}

void StringBuffer::appendErrorText(uint32_t code)
{
    if (!isValidObject())
        return;
    char text[1024];
    // Messages may hold inserts such as %1. The ignore flag leaves them unexpanded, which is
    // needed because no arguments are passed.
    const uint32_t n = PsdkWin32::formatMessage(kFormatMessageFromSystem | kFormatMessageIgnoreInserts, nullptr,
                                                code, 0, text, sizeof text, nullptr);
    if (n)
        appendN(text, n);
    else
        appendChar('x');
    // System messages usually end in a line break. The trim works on the whole text, not just on
    // the part appended here.
    trimWhitespace();
}

void StringBuffer::appendLastError() { appendErrorText(win32::GetLastError()); }

} // namespace zandrel
