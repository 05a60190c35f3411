// XString: text in named charsets and moving bytes in and out.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

namespace {

// Moves text between the string and bytes in a charset given by name, object or code page. Input
// is brought to UTF-8 first, except ANSI bytes, which are handed on as they are, and is then taken
// over or appended. Output resolves the charset to a code page and leaves the conversion to
// getConvertedCp or its variant with a mark. The entry points differ in what they do when a name
// yields code page 0, so they are not interchangeable.
constexpr int32_t kUtf8 = 65001;

// A charset name copied and trimmed; "utf-8" for a null or empty one.
StringBuffer charsetName(const char *name)
{
    StringBuffer sb(name);
    sb.trimWhitespace();
    if (sb.isEmpty())
        sb.append("utf-8");
    return sb;
}

// The bytes of the named charset converted to UTF-8 into out (nothing for an unknown name).
bool charsetToUtf8(const StringBuffer &name, const void *bytes, uint32_t n, DataBuffer &out)
{
    EncodingConvert conv;
    // The conversion needs a log, but these callers have none to offer, so its messages are
    // dropped.
    LogNull log;
    return conv.convertFromCharsetName(name, kUtf8, static_cast<const unsigned char *>(bytes), n, out, log);
}

bool convertBytes(int32_t from, int32_t to, const void *bytes, uint32_t n, DataBuffer &out, LogBase &log)
{
    EncodingConvert conv;
    return conv.EncConvert(from, to, static_cast<const unsigned char *>(bytes), n, out, log);
}

} // namespace

// --- Output in a charset ---

bool XString::getConvertedCs(const _zdCharset &charset, DataBuffer &out)
{
    return getConvertedCp(charset.getCodePage(), out);
}

bool XString::getConvertedCsWithBom(const _zdCharset &charset, DataBuffer &out)
{
    return getConvertedCpWithBom(charset.getCodePage(), out);
}

bool XString::getConverted(const char *charsetName, bool withBom, DataBuffer &out)
{
    _zdCharset cs;
    cs.setByName(charsetName);
    // Code page 0 is passed on unchanged here, while the ByName variants replace it with UTF-8.
    return withBom ? getConvertedCpWithBom(cs.getCodePage(), out) : getConvertedCp(cs.getCodePage(), out);
}

bool XString::getConvertedByName(const char *charsetName, DataBuffer &out)
{
    _zdCharset cs;
    cs.setByName(charsetName);
    return getConvertedCp(cs.getCodePage() ? cs.getCodePage() : kUtf8, out);
}

bool XString::getConvertedByNameWithBom(const char *charsetName, DataBuffer &out)
{
    _zdCharset cs;
    cs.setByName(charsetName);
    return getConvertedCpWithBom(cs.getCodePage() ? cs.getCodePage() : kUtf8, out);
}

// --- Bytes in a named charset ---

bool XString::setFromDb(DataBuffer &db, const char *charset)
{
    // An empty buffer leaves the string's present text in place; it does not clear it.
    if (db.isEmpty())
        return true;
    const StringBuffer name = charsetName(charset);
    // This match is exact, so "UTF-8" in capitals takes the conversion path below instead of the
    // direct one.
    if (name.equals("utf-8"))
        return takeUtf8Db(db);
    if (name.equals("ansi"))
        return takeAnsiDb(db);
    DataBuffer utf8;
    charsetToUtf8(name, db.getData(), db.getSize(), utf8);
    return takeUtf8Db(utf8);
}

bool XString::appendFromDb(const DataBuffer &db, const char *charset)
{
    return appendFromBytes(db.getData(), db.getSize(), charset);
}

bool XString::appendFromBytes(const void *bytes, uint32_t n, const char *charset)
{
    if (!bytes || n == 0)
        return true;
    const StringBuffer name = charsetName(charset);
    const char *text = static_cast<const char *>(bytes);
    if (name.equals("utf-8"))
        return appendUtf8N(text, n);
    if (name.equals("ansi"))
        return appendAnsiN(text, n);
    DataBuffer utf8;
    charsetToUtf8(name, bytes, n, utf8);
    return appendUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}

bool XString::appendFromCharset(const char *text, const char *charset)
{
    if (!text)
        return true;
    const StringBuffer name = charsetName(charset);
    if (name.equalsIgnoreCase("utf-8"))
        return appendUtf8(text);
    if (name.equalsIgnoreCase("ansi"))
        return appendAnsi(text);
    // The trimmed name is passed on, and it is never empty because charsetName supplies "utf-8"
    // for a blank one.
    return appendFromBytes(text, static_cast<uint32_t>(strlen(text)), name.getString());
}

bool XString::setFromDbCharset(const char *charsetName, DataBuffer &db)
{
    const int32_t cp = codePageOfCharset(charsetName);
    // The zero byte ends the text before the buffer is taken over. It is added to the caller's own
    // buffer, so db is changed on this path.
    if (cp == kUtf8)
        return db.appendChar(0) && takeUtf8Db(db);
    DataBuffer utf8;
    LogNull log;
    convertBytes(cp, kUtf8, db.getData(), db.getSize(), utf8, log);
    utf8.appendChar(0);
    return takeUtf8Db(utf8);
}

bool XString::moveConvertedToDb(const char *charsetName, DataBuffer &out)
{
    out.clearData();
    const int32_t cp = codePageOfCharset(charsetName);
    // When the string already holds current UTF-8 and that is what is wanted, its buffer is handed
    // over without a conversion.
    if (m_utf8Valid && cp == kUtf8)
        out.takeString(m_utf8);
    else
        getConvertedCp(cp, out);
    // Has to come last, since the conversion above still reads the string's text.
    clearForReuse();
    return true;
}

int32_t XString::codePageOfCharset(const char *name)
{
    _zdCharset cs;
    cs.setByName(name);
    // A name without a code page means the ANSI one here, not UTF-8 as in getConvertedByName.
    return cs.getCodePage() ? cs.getCodePage() : int32_t(PsdkWin32::ansiCodePage());
}

void XString::ansiBytesToUtf8(const void *bytes, uint32_t n, DataBuffer &out)
{
    // Cleared before the input check, so null or empty input gives an empty result and not
    // leftovers from an earlier use.
    out.clearData();
    if (!bytes || n == 0)
        return;
    // Reserves a little more than the input for characters that grow in UTF-8: 1600 bytes reserve
    // 1600 + 100 + 4 = 1704. This is only a starting size, as text with many non-ASCII characters
    // can need more.
    out.ensureBuffer(n + n / 16 + 4);
    LogNull log;
    convertBytes(int32_t(PsdkWin32::ansiCodePage()), kUtf8, bytes, n, out, log);
}

void XString::ansiStrToUtf8(const char *text, DataBuffer &out)
{
    ansiBytesToUtf8(text, text ? static_cast<uint32_t>(strlen(text)) : 0, out);
}
