/*
 * Turns numbers, bytes, times and error codes into text and passes it to the virtual logData,
 * which a derived logger overrides to keep entries; the base versions drop everything and report
 * success. The public helpers test m_quiet before they format, and the private ones rely on that
 * test having been made. The quiet and verbose flags change through push and pop pairs on
 * fixed-size stacks. LogContextExitor ties enterContext and leaveContext to a scope, so contexts
 * close in the reverse order of their opening.
 */
#include "core/log/LogBase.h"

#include <charconv>
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/log/ZdPerfCounters.h"
#include "core/objects/RefCountedObject.h"
#include "core/platform/ZdStdio.h"
#include "platform/win32/LastError.h"

// Copied into each logger by its constructor, so a change here affects loggers made afterwards and
// not existing ones.
bool LogBase::s_defaultVerboseTls = false;
bool LogBase::s_defaultVerboseMime = false;

namespace {

bool isLogWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Appends the bytes as upper-case hex pairs: a blank after every second byte
// and a line feed after every sixteenth, as the log's hex dumps are read.
void appendHexDump(StringBuffer &out, const unsigned char *bytes, uint32_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    char area[128];
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // One byte adds at most three characters, so this test keeps room for the next one. The
        // first flush comes at i = 50: three full lines of 40 characters and two more bytes make
        // 125, and 125 + 4 exceeds 128.
        if (used + 4 > sizeof(area)) {
            out.appendN(area, used);
            used = 0;
        }
        const uint32_t column = i % 16;
        area[used++] = digits[bytes[i] >> 4];
        area[used++] = digits[bytes[i] & 0x0F];
        // Column 15 must be tested first because it is odd too and would otherwise get a blank. A
        // full line has 32 digits, seven blanks and the line feed.
        if (column == 15)
            area[used++] = '\n';
        else if (column & 1)
            area[used++] = ' ';
    }
    out.appendN(area, used);
}

// The span of text without leading and trailing white space.
void trimSpan(const char *&text, uint32_t &len)
{
    // Only the pointer and length move, so the text is not terminated at its new end and callers
    // must copy it by length. Text that is all white space ends with len 0.
    while (len > 0 && isLogWhitespace(*text)) {
        ++text;
        --len;
    }
    while (len > 0 && isLogWhitespace(text[len - 1]))
        --len;
}

} // namespace

void LogBase::FlagStack::push(bool &flag, bool value)
{
    if (depth >= 64)
        return;
    // The old value is saved before the flag changes, so nested pushes unwind in order: from
    // false, push(true) and push(false) followed by two pops give true, then false.
    saved[depth++] = flag;
    flag = value;
}

void LogBase::FlagStack::pop(bool &flag)
{
    if (depth < 1 || depth > 64)
        return;
    flag = saved[--depth];
}

LogBase::LogBase()
    : m_verboseTls(s_defaultVerboseTls), m_verboseMime(s_defaultVerboseMime)
{
}

LogBase::~LogBase()
{
    // The JSON object is reference-counted, so the log only gives up its reference. The counters
    // are deleted outright, which ends the life of any pointer obtained from perfCounters().
    if (m_json)
        m_json->release();
    delete m_perfCounters;
}

// The renderings do not clear out, so text already in the buffer stays there.
void LogBase::getXml(StringBuffer &) {}
void LogBase::getHtml(StringBuffer &) {}
void LogBase::getText(StringBuffer &) {}
bool LogBase::saveXml(void *, const char *) { return true; }
bool LogBase::logError(const char *) { return true; }
bool LogBase::logInfo(const char *) { return true; }
bool LogBase::logRawText(const char *) { return true; }
bool LogBase::clearLog() { return true; }
bool LogBase::enterContext(const char *, bool) { return true; }
bool LogBase::leaveContext() { return true; }
bool LogBase::logData(const char *, const char *) { return true; }

void LogBase::pushQuiet(bool value) { m_quietStack.push(m_quiet, value); }
void LogBase::popQuiet() { m_quietStack.pop(m_quiet); }
void LogBase::pushVerbose(bool value) { m_verboseStack.push(m_verboseLogging, value); }
void LogBase::popVerbose() { m_verboseStack.pop(m_verboseLogging); }

bool LogBase::logDataSb(const char *tag, const StringBuffer &sb)
{
    if (m_quiet)
        return true;
    if (!sb.isValidObject())
        Psdk::corruptObjectHook2(0);
    return logData(tag, sb.getString());
}

bool LogBase::logDataXString(const char *tag, XString &s)
{
    // Validity is tested before the quiet flag, so a damaged string gives false even on a quiet
    // log.
    if (!s.isValidObject())
        return false;
    if (m_quiet)
        return true;
    return logData(tag, s.getUtf8());
}

bool LogBase::logDataAnsi(const char *tag, const char *ansiText)
{
    if (m_quiet)
        return true;
    // The text goes through XString because logData is handed UTF-8, not ANSI.
    XString s;
    s.setFromAnsi(ansiText);
    return logData(tag, s.getUtf8());
}

template <typename T>
bool LogBase::logDecimal(const char *tag, T value)
{
    if (m_quiet)
        return true;
    // The longest 64-bit value, -9223372036854775808, has 20 characters and fits. to_chars writes
    // no terminator, so one byte is held back for it.
    char buf[24];
    *std::to_chars(buf, buf + sizeof(buf) - 1, value).ptr = '\0';
    return logData(tag, buf);
}

bool LogBase::logDataLong(const char *tag, int32_t value) { return logDecimal(tag, value); }
bool LogBase::logDataUint32(const char *tag, uint32_t value) { return logDecimal(tag, value); }
bool LogBase::logDataInt64(const char *tag, int64_t value) { return logDecimal(tag, value); }

bool LogBase::logDataHex32(const char *tag, uint32_t value)
{
    if (m_quiet)
        return true;
    char buf[24];
    // This formatter takes the address of each argument, not its value.
    _zdStdio::snprintf1(buf, sizeof(buf), "0x%x", &value);
    return logData(tag, buf);
}

bool LogBase::logHexDumpText(const char *tag, const unsigned char *bytes, uint32_t count, bool trim)
{
    StringBuffer sb;
    appendHexDump(sb, bytes, count);
    const char *text = sb.getString();
    uint32_t len = sb.getSize();
    if (!trim)
        return logData(tag, text);
    // Trimming drops the separator left at the end of the dump: a line feed after 16 bytes, a
    // blank after 2. Separators inside the dump stay. The span still points into sb, so it is
    // copied to get a terminated string.
    trimSpan(text, len);
    StringBuffer trimmed;
    trimmed.appendN(text, len);
    return logData(tag, trimmed.getString());
}

bool LogBase::logDataHexBytes(const char *tag, const unsigned char *bytes, uint32_t count)
{
    if (m_quiet)
        return true;
    // An empty value still leaves an entry under its tag, whereas logHexDump reports the same case
    // as an error.
    if (count == 0 || !bytes)
        return logData(tag, "(empty)");
    return logHexDumpText(tag, bytes, count, true);
}

bool LogBase::logDataHex(const char *tag, const DataBuffer &db)
{
    return logDataHexBytes(tag, db.getData(), db.getSize());
}

bool LogBase::logHexDump(const char *tag, const unsigned char *bytes, uint32_t count)
{
    if (m_quiet)
        return true;
    if (!bytes || count == 0)
        return logError("No binary data to log");
    return logHexDumpText(tag, bytes, count, false);
}

bool LogBase::logDataBracketed(const char *tag, const char *text)
{
    if (m_quiet)
        return true;
    StringBuffer sb;
    sb.appendChar('[');
    sb.append(text);
    sb.appendChar(']');
    return logData(tag, sb.getString());
}

bool LogBase::logDataTruncated(const char *tag, const char *text, uint32_t len, uint32_t maxLen,
                               bool cutAtMax)
{
    // With len and maxLen both 10, cutAtMax logs all ten characters followed by "...", while
    // without it the text goes out unchanged. At len 11 both forms log ten characters and the
    // dots, which are not counted in maxLen.
    const bool cut = cutAtMax ? len >= maxLen : len > maxLen;
    if (!cut)
        return logData(tag, text);
    StringBuffer sb;
    sb.appendN(text, maxLen);
    sb.append("...");
    return logData(tag, sb.getString());
}

bool LogBase::logDataSbMax(const char *tag, const StringBuffer &sb, uint32_t maxLen)
{
    if (m_quiet)
        return true;
    return logDataTruncated(tag, sb.getString(), sb.getSize(), maxLen, true);
}

bool LogBase::logDataXStringMax(const char *tag, XString &s, uint32_t maxLen)
{
    if (!s.isValidObject())
        return false;
    if (m_quiet)
        return true;
    const StringBuffer &utf8 = s.getUtf8Sb();
    return logDataTruncated(tag, utf8.getString(), utf8.getSize(), maxLen, false);
}

bool LogBase::logDataTrimmed(const char *tag, const StringBuffer &sb)
{
    if (!tag)
        return false;
    if (m_quiet)
        return true;
    const uint32_t len = sb.getSize();
    // Only trailing white space leads to the trimming copy, which then strips both ends: " a " is
    // logged as "a", but " a" goes out as it is.
    if (len == 0 || !isLogWhitespace(sb.getString()[len - 1]))
        return logData(tag, sb.getString());
    return logDataSbTrimmed(tag, sb);
}

bool LogBase::logDataSbTrimmed(const char *tag, const StringBuffer &sb)
{
    if (m_quiet)
        return true;
    const char *text = sb.getString();
    uint32_t len = sb.getSize();
    trimSpan(text, len);
    StringBuffer trimmed;
    trimmed.appendN(text, len);
    return logData(tag, trimmed.getString());
}

bool LogBase::logTimestampAs(const char *tag)
{
    const PsdkRealtime now = Psdk::currentRealtime();
    const time_t secs = time_t(now.sec);
    struct tm utc {};
    gmtime_r(&secs, &utc);
    uint16_t hour = uint16_t(utc.tm_hour), minute = uint16_t(utc.tm_min), second = uint16_t(utc.tm_sec);
    // The time of day is in UTC, and the division drops the part below a millisecond: 7,900,000 ns
    // gives 7.
    uint16_t millis = uint16_t(now.nsec / 1000000);
    char buf[32];
    _zdStdio::snprintf4(buf, sizeof(buf), "%w:%02w:%02w.%03w", &hour, &minute, &second, &millis);
    return logData(tag, buf);
}

bool LogBase::logTimestamp(const char *tag)
{
    if (m_quiet)
        return true;
    return logTimestampAs(tag);
}

bool LogBase::logTimestampN(int n)
{
    if (m_quiet)
        return true;
    char tag[40];
    int32_t value = n;
    _zdStdio::snprintf1(tag, sizeof(tag), "Timestamp-%d", &value);
    return logTimestampAs(tag);
}

// RFC 822 date, English names, as "%a, %d %b %Y %H:%M:%S" plus the zone.
bool LogBase::logCurrentDate(const char *tag, bool gmt)
{
    if (m_quiet)
        return true;
    // Fixed tables keep the names English whatever locale the process uses.
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t now = time_t(Psdk::currentUnixTime());
    struct tm t {};
    if (gmt)
        gmtime_r(&now, &t);
    else
        localtime_r(&now, &t);
    // tm_gmtoff counts seconds east of UTC. An offset of -12600 gives -210 minutes and is shown as
    // -0330. The sign is printed on its own because at -30 minutes the hour part is 0 and could
    // not carry it.
    const long offsetMinutes = gmt ? 0 : t.tm_gmtoff / 60;
    const long absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%s, %02d %s %d %02d:%02d:%02d %c%02ld%02ld", days[t.tm_wday % 7],
                  t.tm_mday, months[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
    return logData(tag, buf);
}

bool LogBase::logTickCountHex(const char *tag)
{
    if (m_quiet)
        return true;
    uint32_t tick = PsdkWin32::tickCount();
    char buf[16];
    _zdStdio::snprintf1(buf, sizeof(buf), "%x", &tick);
    return logData(tag, buf);
}

bool LogBase::logElapsedMs(const char *tag, uint32_t startTick)
{
    if (m_quiet)
        return true;
    const uint32_t now = PsdkWin32::tickCount();
    // The 32-bit tick count wraps around to 0. A current tick below the start gives no usable
    // difference, so nothing is logged and the call still succeeds.
    if (now < startTick)
        return true;
    uint32_t elapsed = now - startTick;
    // Spans of 900,000,000 ms (250 hours) or more are dropped in the same way.
    if (elapsed > 899999999u)
        return true;
    char buf[48];
    _zdStdio::snprintf1(buf, sizeof(buf), "Elapsed time: %u millisec", &elapsed);
    return logData(tag, buf);
}

bool LogBase::logMemoryFailure(int32_t failurePoint, int32_t numBytes)
{
    if (m_quiet)
        return true;
    logError("Memory allocation failed.");
    logDataLong("failurePoint", failurePoint);
    return logDataLong("numBytes", numBytes);
}

bool LogBase::logLastWindowsError()
{
    if (m_quiet)
        return true;
    // The code is read before anything else, since the allocations and logging below could replace
    // the last error.
    uint32_t code = win32::GetLastError();
    StringBuffer text;
    text.append(win32::win32ErrorText(code));
    logDataSbTrimmed("WindowsError", text);
    return logDataHex32("WindowsErrorCode", code);
}

bool LogBase::logWindowsError(uint32_t errorCode)
{
    // Zero stands for no error and gives false even on a quiet log, so the quiet test must come
    // second.
    if (errorCode == 0)
        return false;
    if (m_quiet)
        return true;
    StringBuffer text;
    text.append(win32::win32ErrorText(errorCode));
    return logDataSbTrimmed("WindowsError", text);
}

LogContextExitor::LogContextExitor() = default;

// A null log makes an exitor that does nothing at either end. Otherwise the log must outlive the
// exitor, whose destructor calls it again.
LogContextExitor::LogContextExitor(LogBase *log, const char *name) : m_log(log)
{
    if (m_log)
        m_log->enterContext(name, true);
}

LogContextExitor::LogContextExitor(LogBase &log, const char *name) : LogContextExitor(&log, name) {}

// When disabled, the log is passed on as null, so the context is neither entered nor left.
LogContextExitor::LogContextExitor(LogBase &log, const char *name, bool enabled)
    : LogContextExitor(enabled ? &log : nullptr, name)
{
}

LogContextExitor::~LogContextExitor()
{
    // The tag keeps its initial value while the object lives; any other value means that its
    // memory was overwritten, and this is reported before m_log is used.
    if (m_tag != 0xCC38A8B8)
        Psdk::corruptObjectHook2(0);
    if (m_log)
        m_log->leaveContext();
    m_log = nullptr;
    m_tag = 0;
}
