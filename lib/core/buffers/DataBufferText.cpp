// DataBuffer: the character set of XML bytes and the small charset conversions.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

namespace {

// 65001 is the code page number of UTF-8; 1200 and 1201 below are UTF-16 little-endian and
// big-endian.
constexpr int32_t kUtf8 = 65001;

bool convert(int32_t from, int32_t to, const DataBuffer &in, DataBuffer &out)
{
    EncodingConvert conv;
    LogNull log;
    return conv.EncConvert(from, to, in.getData(), in.getSize(), out, log);
}

// The declared encoding of "<?xml ... ?>" at the start of text, lower-cased; empty when none.
void declaredEncoding(const char *text, StringBuffer &out)
{
    const char *decl = findSubstringNoCase(text, "<?xml");
    const char *close = decl ? std::strchr(decl, '>') : nullptr;
    if (!close)
        return;
    StringBuffer d;
    d.appendN(decl, uint32_t(close - decl));
    // Blanks go so that encoding = "UTF-8" matches the searches below; after lower-casing it reads
    // encoding="utf-8".
    d.removeChar(' ');
    d.toLowerCase();
    const char *value = std::strstr(d.getString(), "encoding=\"");
    if (!value)
        value = std::strstr(d.getString(), "encoding='");
    if (!value)
        return;
    // Both search strings are 10 characters long, the quote included, so value now points at the
    // first character of the name.
    value += 10;
    const char *end = std::strchr(value, '"');
    if (!end)
        end = std::strchr(value, '\'');
    if (end)
        out.appendN(value, uint32_t(end - value));
}

} // namespace

bool DataBuffer::convertXmlToUtf8(LogBase &log)
{
    if (!m_data)
        return false;
    // UTF-16 by its byte-order mark, or without one by the "<?" it starts
    // with (XML 1.0 Appendix F), as a document declared UTF-16 is saved.
    const bool littleEndian = m_size >= 2 && m_data[0] == 0xFF && m_data[1] == 0xFE;
    const bool bigEndian = m_size >= 2 && m_data[0] == 0xFE && m_data[1] == 0xFF;
    const bool bareLittle = m_size >= 4 && std::memcmp(m_data, "<\0?\0", 4) == 0;
    const bool bareBig = m_size >= 4 && std::memcmp(m_data, "\0<\0?", 4) == 0;
    if (littleEndian || bigEndian || bareLittle || bareBig) {
        DataBuffer utf8;
        // A byte-order mark or a bare "<?" selects the same code page: FF FE and 3C 00 3F 00 both
        // give 1200, the big-endian forms 1201.
        convert(littleEndian || bareLittle ? 1200 : 1201, kUtf8, *this, utf8);
        takeDb(utf8);
        return true;
    }
    if (m_size >= 3 && m_data[0] == 0xEF && m_data[1] == 0xBB && m_data[2] == 0xBF) {
        removeFront(3);
        return true;
    }
    // The declaration is searched as a C string, so a terminator is added for the search and taken
    // off by shorten before m_size is used for the conversion. When there is no memory for it, the
    // content stays as it was.
    if (!appendChar(0))
        return true;
    StringBuffer name;
    declaredEncoding(reinterpret_cast<const char *>(m_data), name);
    shorten(1);
    // Without a declared name, with utf-8 or with a charset that is not known, the bytes stay
    // unconverted and this still counts as success.
    if (name.isEmpty() || name.equals("utf-8") || !CharsetNaming::isKnownCharset(name))
        return true;
    DataBuffer utf8;
    EncodingConvert conv;
    conv.convertFromCharsetName(name, kUtf8, m_data, m_size, utf8, log);
    takeDb(utf8);
    return true;
}

bool DataBuffer::findXmlEncoding(const char *text, StringBuffer &out)
{
    out.weakClear();
    const char *p = text ? findSubstringNoCase(text, "encoding") : nullptr;
    p = p ? std::strchr(p, '=') : nullptr;
    if (!p)
        return false;
    // Steps over the equals sign, then over blanks and line ends before the value.
    for (++p; *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';)
        ++p;
    if (*p == '"')
        ++p;
    if (*p == '\'')
        ++p;
    // The value ends at the next quote of either kind. Reaching the terminator instead, or finding
    // nothing before the quote, gives false. For encoding = "UTF-8" the span is 5 characters,
    // copied in their original case.
    const char *end = p + std::strcspn(p, "\"'");
    if (!*end || end == p)
        return false;
    return out.appendN(p, uint32_t(end - p));
}

bool DataBuffer::getXmlEncoding(StringBuffer &out)
{
    // The terminator makes the content a C string for findXmlEncoding and is removed again
    // afterwards; this is why the method is not const.
    if (m_size == 0 || !appendChar(0))
        return false;
    const bool found = findXmlEncoding(reinterpret_cast<const char *>(m_data), out);
    shorten(1);
    return found;
}

bool DataBuffer::charsetToXString(const char *charset, XString &out) const
{
    out.weakClear();
    _zdCharset cs;
    cs.setByName(charset);
    DataBuffer units;
    // The target is UTF-16 in the host's byte order, because the result is read as char16_t units
    // below.
    const bool ok = convert(cs.getCodePage(), isLittleEndianHost() ? 1200 : 1201, *this, units);
    if (units.getSize() >= 2)
        out.setFromUtf16N(reinterpret_cast<const char16_t *>(units.getData()), units.getSize() / 2);
    return ok;
}

void DataBuffer::utf16LeToUtf8Sb(StringBuffer &out) const
{
    out.weakClear();
    if (m_size == 0)
        return;
    DataBuffer utf8;
    convert(1200, kUtf8, *this, utf8);
    out.appendN(utf8.getData(), utf8.getSize());
}

void DataBuffer::utf16LeToUtf8Db(DataBuffer &out) const
{
    // out must be a different buffer: clearing it first would otherwise empty the source.
    out.clearData();
    if (m_size)
        convert(1200, kUtf8, *this, out);
}

bool DataBuffer::hasUtf8Latin1NotInCodePage(int32_t codePage) const
{
    bool candidate = false;
    // Looks for a UTF-8 lead byte of U+0080 to U+00FF followed by a byte with the high bit set,
    // such as C3 A9. Without such a pair the conversion below is skipped.
    for (uint32_t i = 0; i + 1 < m_size && !candidate; ++i)
        candidate = (m_data[i] == 0xC2 || m_data[i] == 0xC3) && m_data[i + 1] >= 0x80;
    if (!candidate)
        return false;
    DataBuffer scratch;
    return !convert(codePage, kUtf8, *this, scratch);
}
