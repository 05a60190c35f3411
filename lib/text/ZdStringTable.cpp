#include "text/ZdStringTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/platform/Psdk.h"
#include "platform/win32/LastError.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

namespace {

bool containsBytes(const char *hay, uint32_t n, const char *needle, uint32_t m, bool caseSensitive)
{
    if (m == 0)
        return true;
    for (uint32_t i = 0; i + m <= n; ++i)
        if ((caseSensitive ? std::strncmp(hay + i, needle, m) : strncasecmp(hay + i, needle, m)) == 0)
            return true;
    return false;
}

uint32_t withoutLineEnd(const char *s, uint32_t n)
{
    while (n && (s[n - 1] == '\r' || s[n - 1] == '\n'))
        --n;
    return n;
}

// The mark is not part of the first line, so it must not count towards its length.
void skipUtf8Bom(FILE *f)
{
    unsigned char bom[3];
    const size_t got = std::fread(bom, 1, sizeof bom, f);
    if (got != sizeof bom || std::memcmp(bom, "\xEF\xBB\xBF", 3) != 0)
        std::rewind(f);
}

} // namespace

_zdStringTable::~_zdStringTable()
{
    CritSecExitor lock(this);
    clear();
}

_zdStringTable *_zdStringTable::createNew() { return new (std::nothrow) _zdStringTable(); }

void _zdStringTable::clear()
{
    CritSecExitor lock(this);
    m_text.clear();
    m_offsets.removeAll();
    m_lengths.removeAll();
    m_count = 0;
}

bool _zdStringTable::reserve(uint32_t, int32_t growthStep)
{
    // The text grows geometrically on its own; the arrays take the step.
    CritSecExitor lock(this);
    m_offsets.setGrowthStep(growthStep);
    m_lengths.setGrowthStep(growthStep);
    return true;
}

bool _zdStringTable::appendBytes(bool allowEmpty, const char *bytes, uint32_t n)
{
    if (n == 0 && !allowEmpty)
        return false;
    CritSecExitor lock(this);
    const uint32_t before = m_text.getSize();
    if (n && !m_text.appendN(bytes, n))
        return false;
    if (!m_offsets.append(static_cast<int32_t>(before))) {
        m_text.shorten(m_text.getSize() - before);
        return false;
    }
    if (!m_lengths.append(static_cast<int32_t>(n))) {
        m_offsets.pop();
        m_text.shorten(m_text.getSize() - before);
        return false;
    }
    ++m_count;
    return true;
}

bool _zdStringTable::appendString(bool allowEmpty, const StringBuffer &s)
{
    return appendBytes(allowEmpty, s.getString(), s.getSize());
}

bool _zdStringTable::getStringAt(int32_t index, StringBuffer &out)
{
    CritSecExitor lock(this);
    if (index < 0 || index >= m_count)
        return false;
    return out.appendN(m_text.getString() + m_offsets.elementAt(index),
                       static_cast<uint32_t>(m_lengths.elementAt(index)));
}

bool _zdStringTable::findFirstContained(const StringBuffer &text, bool caseSensitive, StringBuffer &out)
{
    CritSecExitor lock(this);
    out.weakClear();
    for (int32_t i = 0; i < m_count; ++i) {
        const char *entry = m_text.getString() + m_offsets.elementAt(i);
        const auto len = static_cast<uint32_t>(m_lengths.elementAt(i));
        if (containsBytes(text.getString(), text.getSize(), entry, len, caseSensitive))
            return out.appendN(entry, len);
    }
    return false;
}

bool _zdStringTable::appendAllCrlf(StringBuffer &out)
{
    CritSecExitor lock(this);
    for (int32_t i = 0; i < m_count; ++i)
        if (!getStringAt(i, out) || !out.append("\r\n"))
            return false;
    return true;
}

bool _zdStringTable::appendLines(const char *text)
{
    if (!text)
        return true;
    CritSecExitor lock(this);
    while (*text) {
        const char *lf = std::strchr(text, '\n');
        const auto n = static_cast<uint32_t>(lf ? lf - text : std::strlen(text));
        if (!appendBytes(true, text, withoutLineEnd(text, n)))
            return false;
        if (!lf)
            break;
        text = lf + 1;
    }
    return true;
}

bool _zdStringTable::splitAndAppend(const char *text, char separator, bool honourQuotes, bool honourBackslash)
{
    if (!text)
        return true;
    CritSecExitor lock(this);
    StringBuffer piece;
    bool inQuotes = false, escaped = false;
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (escaped || (honourBackslash && c == '\\')) {
            escaped = !escaped;
        } else if (honourQuotes && c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && c == separator) {
            if (!appendString(true, piece))
                return false;
            piece.weakClear();
            continue;
        }
        if (!piece.appendChar(c))
            return false;
    }
    return appendString(true, piece);
}

bool _zdStringTable::appendFromFile(int32_t maxLineLen, const char *charset, XString &path, LogBase &log)
{
    _zdCharset cs;
    if (!cs.setByName(charset)) {
        log.logError("invalidCharsetName");
        log.logData("charset", charset ? charset : "");
        return false;
    }
    FILE *f = PsdkWin32::openFileWithFallbacks(path.getUtf8(), "rb");
    if (!f) {
        log.logLastWindowsError();
        return false;
    }
    const uint32_t size = maxLineLen > 0 ? static_cast<uint32_t>(maxLineLen) + 2 : 3;
    char *line = static_cast<char *>(std::malloc(size));
    if (!line) {
        log.logError("Memory allocate failed.");
        log.logDataLong("maxLineLen", maxLineLen);
        std::fclose(f);
        return false;
    }
    const int32_t codePage = cs.getCodePage();
    CritSecExitor lock(this);
    if (codePage == 65001)
        skipUtf8Bom(f);
    bool ok = true;
    while (ok && std::fgets(line, maxLineLen > 1 ? maxLineLen : 2, f)) {
        const char *p = line;
        const uint32_t n = withoutLineEnd(p, static_cast<uint32_t>(std::strlen(p)));
        if (codePage == 65001 || codePage == 0) {
            ok = appendBytes(true, p, n);
        } else {
            EncodingConvert conv;
            DataBuffer utf8;
            conv.EncConvert(codePage, 65001, reinterpret_cast<const unsigned char *>(p), n, utf8, log);
            ok = appendBytes(true, reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
        }
    }
    std::free(line);
    std::fclose(f);
    return true;
}

bool _zdStringTable::saveToFile(const char *charset, bool, XString &path, LogBase &log)
{
    _zdCharset cs;
    if (!cs.setByName(charset)) {
        log.logError("invalidCharsetName");
        log.logData("charset", charset ? charset : "");
        return false;
    }
    FILE *f = PsdkWin32::openFileWithFallbacks(path.getUtf8(), "wb");
    if (!f) {
        win32::setLastErrorFromErrno();
        log.logLastWindowsError();
        return false;
    }
    CritSecExitor lock(this);
    const int32_t codePage = cs.getCodePage();
    for (int32_t i = 0; i < m_count; ++i) {
        StringBuffer entry;
        getStringAt(i, entry);
        DataBuffer bytes;
        if (codePage == 65001 || codePage == 0) {
            bytes.append(entry.getString(), entry.getSize());
        } else {
            EncodingConvert conv;
            conv.EncConvert(65001, codePage, reinterpret_cast<const unsigned char *>(entry.getString()),
                            entry.getSize(), bytes, log);
        }
        // Up to the first zero byte, then the Windows text-mode line end.
        if (bytes.getSize()) {
            const void *nul = std::memchr(bytes.getData(), 0, bytes.getSize());
            const size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char *>(nul) - bytes.getData())
                                 : bytes.getSize();
            std::fwrite(bytes.getData(), 1, n, f);
        }
        std::fwrite("\r\n", 1, 2, f);
    }
    std::fclose(f);
    return true;
}
