// StringBuffer: numbers as text, hexadecimal renderings, reading numbers back,
// hex and named decodings into bytes, and the string obfuscation.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"

namespace zandrel {

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

// Collects output in a stack area and appends it whenever it fills.
template <uint32_t Size>
struct Staged {
    StringBuffer &out;
    char area[Size];
    uint32_t n = 0;
    bool ok = true;

    explicit Staged(StringBuffer &o) : out(o) {}
    void put(char c)
    {
        area[n++] = c;
        if (n == Size)
            flush();
    }
    void putHex(uint8_t b)
    {
        put(kHexUpper[b >> 4]);
        put(kHexUpper[b & 15]);
    }
    bool flush()
    {
        ok = ok && out.appendN(area, n);
        n = 0;
        return ok;
    }
};

} // namespace

// --- Appending numbers ---

bool StringBuffer::appendInt(int32_t value)
{
    char digits[12];
    intToDecimal(value, digits);
    return append(digits);
}

bool StringBuffer::appendUint32(uint32_t value)
{
    char digits[11];
    uintToDecimal(value, digits);
    return append(digits);
}

bool StringBuffer::appendInt64(int64_t value)
{
    char digits[21];
    int64ToDecimal(value, digits);
    return append(digits);
}

bool StringBuffer::appendHex(uint32_t value, bool lowerCase, uint32_t digits)
{
    char text[9];
    switch (digits) {
    case 8: lowerCase ? hex32Lower(value, text) : hex32Upper(value, text); break;
    case 4: lowerCase ? hex16Lower(value & 0xFFFF, text) : hex16Upper(value & 0xFFFF, text); break;
    case 2: lowerCase ? hex8Lower(value & 0xFF, text) : hex8Upper(value & 0xFF, text); break;
    default: lowerCase ? hex32LowerTrim(value, text) : hex32UpperTrim(value, text); break;
    }
    return append(text);
}

// --- Bytes as hexadecimal ---

bool StringBuffer::appendHexData(const void *bytes, uint32_t n, bool spaced)
{
    if (!bytes || n == 0)
        return true;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    Staged<255> out(*this);
    for (uint32_t i = 0; i < n && out.ok; ++i) {
        if (spaced)
            out.put(' ');
        out.putHex(p[i]);
    }
    return out.flush();
}

void StringBuffer::appendHexSpaced(const void *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    Staged<255> out(*this);
    for (uint32_t i = 0; i < n && out.ok; ++i) {
        out.putHex(p[i]);
        out.put(' ');
    }
    out.flush();
}

bool StringBuffer::appendHexDump(const void *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return true;
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    Staged<128> out(*this);
    for (uint32_t k = 0; k < n && out.ok; ++k) {
        const uint32_t i = k % 16;
        out.putHex(p[k]);
        if (i % 2 == 1 && i < 15)
            out.put(' ');
        else if (i == 15)
            out.put('\n');
    }
    return out.flush();
}

// --- Reading numbers ---

int32_t StringBuffer::intValue() const { return m_length ? parseDecimal(m_str) : 0; }

uint32_t StringBuffer::uintValue() const { return m_length ? parseUnsigned(m_str) : 0; }

int64_t StringBuffer::int64Value() const
{
    int64_t value = 0;
    if (!m_length || !parseInt64Bounded(m_str, m_str + m_length - 1, &value))
        return 0;
    return value;
}

double StringBuffer::doubleValue() const { return m_length ? parseDouble(m_str) : 0.0; }

uint32_t StringBuffer::parseHexPrefix(const char *text)
{
    uint32_t value = 0;
    for (int d; text && (d = hexDigitValue(*text)) >= 0; ++text)
        value = (value << 4) | uint32_t(d);
    return value;
}

// --- Hexadecimal and named encodings into bytes ---

bool StringBuffer::decodeHexText(const char *text, uint32_t n, DataBuffer &out)
{
    if (!text || n == 0 || !*text)
        return true;
    for (uint32_t i = 0; i < n; ++i)
        if (hexDigitValue(text[i]) < 0)
            return false;
    uint8_t area[500];
    uint32_t k = 0;
    uint32_t i = 0;
    if (n % 2) {
        area[k++] = uint8_t(hexDigitValue(text[0]));
        i = 1;
    }
    for (; i + 1 < n; i += 2) {
        area[k++] = uint8_t(hexDigitValue(text[i]) << 4 | hexDigitValue(text[i + 1]));
        if (k == sizeof area) {
            if (!out.append(area, k))
                return false;
            k = 0;
        }
    }
    return out.append(area, k);
}

bool StringBuffer::hexDecodeTo(DataBuffer &out) const { return decodeHexText(m_str, m_length, out); }

bool StringBuffer::isHexText() const
{
    for (uint32_t i = 0; i < m_length; ++i)
        if (hexDigitValue(m_str[i]) < 0)
            return false;
    return true;
}

uint32_t StringBuffer::prependZeroIfOdd()
{
    if (m_length % 2)
        return prepend("0") ? 1 : 0;
    return m_length / 2;
}

uint32_t StringBuffer::urlBase64ToStd()
{
    for (uint32_t i = 0; i < m_length && isValidObject(); ++i) {
        if (m_str[i] == '-')
            m_str[i] = '+';
        else if (m_str[i] == '_')
            m_str[i] = '/';
    }
    return m_length;
}

bool StringBuffer::appendDataBuffer(const DataBuffer &db) { return appendN(db.getData(), db.getSize()); }

// --- Memory use ---

uint32_t StringBuffer::getTotalMemory() const { return getHeapSize() + uint32_t(sizeof(StringBuffer)); }

void StringBuffer::sbMemUsage(LogBase &log) const
{
    LogContextExitor ctx(log, "sbMemUsage");
    log.logDataUint32("bufSize", getHeapSize());
    log.logDataUint32("dataSize", m_length);
    log.logData("str", m_str);
}

} // namespace zandrel
