#include "core/log/DataLog.h"

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void appendHexByte(StringBuffer &out, unsigned char b)
{
    out.appendChar3('\\', 'x', kHexDigits[b >> 4]);
    out.appendChar(kHexDigits[b & 15]);
}

// The two-character escape of a control byte both escaped forms share, or 0.
char controlEscape(unsigned char b)
{
    switch (b) {
    case 0x0B: return 'v';
    case 0x08: return 'b';
    case 0x0C: return 'f';
    case 0x07: return 'a';
    case 0x00: return '0';
    default: return 0;
    }
}

bool needsBackslash(unsigned char b) { return b == '\\' || b == '?' || b == '\'' || b == '"'; }

// Appends one byte's escape and returns the columns it takes.
uint32_t appendRenderEscape(StringBuffer &out, unsigned char b)
{
    if (b >= 0x21 && b <= 0x7E) {
        if (!needsBackslash(b)) {
            out.appendChar(char(b));
            return 1;
        }
        out.appendChar2('\\', char(b));
        return 2;
    }
    const char c = b == 0x0A ? 'n' : b == 0x0D ? 'r' : controlEscape(b);
    if (c) {
        out.appendChar2('\\', c);
        return 2;
    }
    appendHexByte(out, b);
    return 4;
}

void appendRawEscape(StringBuffer &out, unsigned char b)
{
    if ((b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n' || b == '\t') {
        out.appendChar(char(b));
    } else if (const char c = controlEscape(b)) {
        out.appendChar2('\\', c);
    } else {
        appendHexByte(out, b);
    }
}

int hexDigitUpper(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte a one-character escape stands for, or -1 for an escape that is dropped.
int simpleEscapeValue(char c)
{
    switch (c) {
    case '0': return 0x00;
    case 'n': return 0x0A;
    case 't': return 0x09;
    case 'v': return 0x0B;
    case 'b': return 0x08;
    case 'r': return 0x0D;
    case 'f': return 0x0C;
    case 'a': return 0x07;
    case '\\':
    case '?':
    case '\'':
    case '"': return c;
    default: return -1;
    }
}

const char *const kLineBreak = "\r\n\t";

} // namespace

DataLog::DataLog() { m_itemBuffers.setOwnsItems(true); }

DataLog::~DataLog() { clearItems(); }

int32_t DataLog::idOfName(const char *name)
{
    if (auto *id = dynamic_cast<ZandrelInt *>(m_idsByName.lookupKey(name)))
        return id->getValue();
    ZandrelInt *id = ZandrelInt::createNew(m_nextId);
    if (!id)
        return -1;
    char decimal[12];
    intToDecimal(m_nextId++, decimal);
    if (!m_idsByName.insertObj(name, id)) {
        delete id;
        return -1;
    }
    m_namesById.insertStr(decimal, name);
    return id->getValue();
}

void DataLog::addItem(const char *name, const unsigned char *bytes, uint32_t n, uint32_t offset)
{
    if (n == 0 || offset >= n || !bytes)
        return;
    CritSecExitor lock(this);
    const int32_t id = idOfName(name ? name : "unnamed");
    if (id < 0)
        return;
    m_itemIds.append(id);
    DataBuffer *copy = DataBuffer::createNew();
    if (!copy || !copy->append(bytes + offset, n - offset) || !m_itemBuffers.appendObject(copy))
        delete copy;
}

void DataLog::addItem(const char *name, const DataBuffer &bytes, uint32_t offset)
{
    addItem(name, bytes.getData(), bytes.getSize(), offset);
}

void DataLog::clearItems()
{
    CritSecExitor lock(this);
    m_itemBuffers.removeAllObjects();
}

void DataLog::render(const char *encodingName, XString &out)
{
    CritSecExitor lock(this);
    const bool hex = equalsIgnoreCase(encodingName ? encodingName : "esc", "hex");
    for (int32_t i = 0; i < m_itemBuffers.getSize(); ++i) {
        const auto *bytes = static_cast<const DataBuffer *>(m_itemBuffers.elementAt(i));
        if (!bytes || bytes->isEmpty())
            continue;
        char decimal[12];
        intToDecimal(m_itemIds.elementAt(i), decimal);
        StringBuffer name;
        m_namesById.lookupStr(decimal, name);
        out.appendUtf8("\r\n");
        out.appendSbUtf8(name);
        out.appendUtf8(": ");
        if (hex)
            hexRender(*bytes, out, kRenderWidth);
        else
            escapeRender(*bytes, out, kRenderWidth);
    }
    out.appendUtf8("\r\n");
}

void DataLog::escapeRender(const DataBuffer &bytes, XString &out, uint32_t width)
{
    StringBuffer text;
    uint32_t columns = 0;
    for (uint32_t i = 0; i < bytes.getSize(); ++i) {
        const unsigned char b = bytes.byteAt(i);
        columns += appendRenderEscape(text, b);
        if (b == 0x0A || columns >= width) {
            text.append(kLineBreak);
            columns = 0;
        }
    }
    out.appendSbUtf8(text);
}

void DataLog::escapeRaw(const DataBuffer &bytes, XString &out)
{
    StringBuffer text;
    for (uint32_t i = 0; i < bytes.getSize(); ++i)
        appendRawEscape(text, bytes.byteAt(i));
    out.appendSbUtf8(text);
}

void DataLog::hexRender(const DataBuffer &bytes, XString &out, uint32_t width)
{
    StringBuffer text;
    uint32_t columns = 0;
    for (uint32_t i = 0; i < bytes.getSize(); ++i) {
        const unsigned char b = bytes.byteAt(i);
        text.appendChar2(kHexDigits[b >> 4], kHexDigits[b & 15]);
        columns += 2;
        if (columns >= width) {
            text.append(kLineBreak);
            columns = 0;
        }
    }
    out.appendSbUtf8(text);
}

void DataLog::parseEscaped(XString &text, DataBuffer &out)
{
    const StringBuffer &sb = text.getAnsiSb();
    const char *p = sb.getString();
    const uint32_t n = sb.getSize();
    DataBuffer bytes;
    for (uint32_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n' || c == ' ' || (c == '\t' && i > 0 && p[i - 1] == '\n'))
            continue;
        if (c != '\\') {
            bytes.appendChar((unsigned char)c);
            continue;
        }
        if (++i >= n)
            break;
        if (p[i] == 'x') {
            if (i + 2 >= n)
                break;
            const int hi = hexDigitUpper(p[i + 1]);
            const int lo = hexDigitUpper(p[i + 2]);
            i += 2;
            if (hi >= 0 && lo >= 0)
                bytes.appendChar((unsigned char)(hi << 4 | lo));
            continue;
        }
        const int value = simpleEscapeValue(p[i]);
        if (value >= 0)
            bytes.appendChar((unsigned char)value);
    }
    out.appendDb(bytes);
}
