// XString: making a stale form current, the getters, output in a code page
// and the size queries.
#include "core/strings/XString.h"

#include <bit>
#include <cstring>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/XStringBlockCache.h"
#include "text/EncodingConvert.h"
#include "text/UnicodeTransform.h"

namespace {

constexpr int32_t kUtf8 = 65001;
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

void swapUnitBytes16(DataBuffer &db)
{
    unsigned char *p = db.getData();
    for (uint32_t i = 0; p && i + 1 < db.getSize(); i += 2) {
        const unsigned char t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

const unsigned char *bytesOf(const StringBuffer &sb)
{
    return reinterpret_cast<const unsigned char *>(sb.getString());
}

} // namespace

int32_t XString::utf16CodePage() { return kLittleEndianHost ? 1200 : 1201; }
int32_t XString::utf32CodePage() { return kLittleEndianHost ? 12000 : 12001; }

uint32_t XString::wideTextBytes() const
{
    const uint32_t size = m_wide.getSize();
    const uint32_t unit = wideUnitSize();
    return size >= 2 * unit ? size - unit : 0;
}

void XString::markOnlyWideValid(bool utf16)
{
    m_wideValid = true;
    m_wideIsUtf16 = utf16;
    m_utf8Valid = false;
    m_ansiValid = false;
}

// Every conversion runs a fresh converter with a discarding log.
bool XString::convertInto(int32_t fromCp, int32_t toCp, const unsigned char *bytes, uint32_t n,
                          DataBuffer &out, bool combineSurrogates) const
{
    EncodingConvert conv;
    conv.setCombineSurrogates(combineSurrogates);
    conv.setKeepEveryUnit(true);
    LogNull log;
    return conv.EncConvert(fromCp, toCp, bytes, n, out, log);
}

bool XString::convertWideToUtf8(bool combineSurrogates)
{
    const uint32_t n = wideTextBytes();
    if (n == 0) {
        m_utf8.weakClear();
        return true;
    }
    // The stale UTF-8 block is written over. The converter makes room for
    // UTF-16 and the NUL that takeDataBuffer adds; a UTF-32 unit gives at most 4 bytes.
    DataBuffer tmp;
    if (tmp.takeString(m_utf8))
        tmp.clearData();
    // Three bytes at most a UTF-16 unit, four a UTF-32 one, one at least; and the NUL.
    XStringBlockCache::roomFor(tmp, (m_wideIsUtf16 ? n / 2 * 3 : n) + 4, n / wideUnitSize() + 4);
    if (!m_wideIsUtf16)
        tmp.ensureBuffer(n + 4);
    convertInto(m_wideIsUtf16 ? utf16CodePage() : utf32CodePage(), kUtf8, m_wide.getData(), n, tmp,
                combineSurrogates);
    return m_utf8.takeDataBuffer(tmp);
}

void XString::makeUtf8Current(bool combineSurrogates)
{
    if (m_utf8Valid)
        return;
    if (m_ansiValid) {
        const uint32_t len = m_ansi.getSize();
        DataBuffer tmp;
        tmp.ensureBuffer(len + len / 16 + 4);
        convertInto(PsdkWin32::ansiCodePage(), kUtf8, bytesOf(m_ansi), len, tmp);
        m_utf8.takeDataBuffer(tmp);
        m_utf8Valid = true;
        return;
    }
    if (m_wideValid) {
        convertWideToUtf8(combineSurrogates);
        m_utf8Valid = true;
        // Room within a quarter of the text stays, for the next conversion to reuse.
        if (m_utf8.getHeapSize() > m_utf8.getSize() + m_utf8.getSize() / 4 + 256)
            m_utf8.minimizeMemoryUsage();
        return;
    }
    weakClear();
}

void XString::makeAnsiCurrent()
{
    if (m_ansiValid)
        return;
    const int32_t ansiCp = PsdkWin32::ansiCodePage();
    DataBuffer tmp;
    bool ok = true;
    if (m_utf8Valid) {
        ok = convertInto(kUtf8, ansiCp, bytesOf(m_utf8), m_utf8.getSize(), tmp);
    } else if (m_wideValid) {
        const uint32_t n = wideTextBytes();
        if (n > 0)
            ok = convertInto(m_wideIsUtf16 ? utf16CodePage() : utf32CodePage(), ansiCp,
                             m_wide.getData(), n, tmp);
    } else {
        return;
    }
    // A lossy conversion leaves the flag down, so the ANSI form is never
    // taken as the truth and the next request converts again.
    m_ansi.takeDataBuffer(tmp);
    m_ansiValid = ok;
}

// The UTF-32 form is made from the UTF-16 one, so that both keep the same units.
void XString::makeWideCurrent(bool utf16)
{
    if (m_wideValid && m_wideIsUtf16 == utf16)
        return;
    if (!m_wideValid) {
        narrowToUtf16();
        if (utf16)
            return;
    }
    switchWideForm();
}

void XString::narrowToUtf16()
{
    m_wide.clearData();
    // Each UTF-8 or ANSI byte gives at most one unit; the terminator follows.
    // The converter sizes UTF-16 from UTF-8 itself (one UTF-16 byte for each
    // byte of a three-byte character at least), with room for the terminator.
    const uint32_t narrow = m_utf8Valid ? m_utf8.getSize() : m_ansi.getSize();
    XStringBlockCache::roomFor(m_wide, (narrow + 1) * 2, m_utf8Valid ? narrow / 3 * 2 + 2 : (narrow + 1) * 2);
    if (!m_utf8Valid)
        m_wide.ensureBuffer((narrow + 1) * 2);
    if (m_utf8Valid)
        convertInto(kUtf8, utf16CodePage(), bytesOf(m_utf8), m_utf8.getSize(), m_wide);
    else if (m_ansiValid)
        convertInto(PsdkWin32::ansiCodePage(), utf16CodePage(), bytesOf(m_ansi), m_ansi.getSize(), m_wide);
    m_wide.appendCharN(0, 2);
    m_wideValid = true;
    m_wideIsUtf16 = true;
}

// UTF-16 to UTF-32 or back, unit for unit: a pair becomes one character and
// back, while an unpaired surrogate and U+0000 stay as they are, so reading
// one form never changes the text.
void XString::switchWideForm()
{
    const uint32_t n = wideTextBytes();
    const unsigned char *src = m_wide.getData();
    DataBuffer tmp;
    if (m_wideIsUtf16) {
        const uint32_t units = n / 2;
        if (!tmp.ensureBuffer((units + 1) * 4))
            return;
        unsigned char *o = tmp.getData();
        for (uint32_t i = 0; i < units; ++i) {
            char16_t u, low = 0;
            std::memcpy(&u, src + 2 * i, 2);
            if (i + 1 < units)
                std::memcpy(&low, src + 2 * i + 2, 2);
            char32_t c = u;
            if (u >= 0xD800 && u <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
            std::memcpy(o, &c, 4);
            o += 4;
        }
        std::memset(o, 0, 4);
        tmp.setSize(uint32_t(o + 4 - tmp.getData()));
    } else {
        const uint32_t chars = n / 4;
        if (!tmp.ensureBuffer((chars + 1) * 4))
            return;
        unsigned char *o = tmp.getData();
        for (uint32_t i = 0; i < chars; ++i) {
            char32_t c;
            std::memcpy(&c, src + 4 * i, 4);
            if (c > 0x10FFFF)
                c = 0xFFFD;
            char16_t units[2] = {char16_t(c), 0};
            uint32_t count = 1;
            if (c >= 0x10000) {
                units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
                units[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
                count = 2;
            }
            std::memcpy(o, units, 2 * count);
            o += 2 * count;
        }
        std::memset(o, 0, 2);
        tmp.setSize(uint32_t(o + 2 - tmp.getData()));
    }
    m_wide.takeDb(tmp);
    m_wideIsUtf16 = !m_wideIsUtf16;
}

const char *XString::getUtf8()
{
    makeUtf8Current(true);
    return m_utf8.getString();
}

const StringBuffer &XString::getUtf8Sb()
{
    makeUtf8Current(true);
    return m_utf8;
}

StringBuffer &XString::getUtf8SbForWrite()
{
    makeUtf8Current(true);
    markOnlyUtf8Valid(true);
    return m_utf8;
}

const char *XString::getUtf8Cesu8()
{
    if (!m_utf8Valid) {
        makeUtf8Current(false);
        return m_utf8.getString();
    }
    bool changed = false;
    utf8ToSurrogateForm(m_utf8, changed);
    if (changed) {
        m_wideValid = false;
        m_ansiValid = false;
    }
    return m_utf8.getString();
}

const char *XString::getAnsi()
{
    makeAnsiCurrent();
    return m_ansi.getString();
}

const StringBuffer &XString::getAnsiSb()
{
    makeAnsiCurrent();
    return m_ansi;
}

const char16_t *XString::getUtf16()
{
    makeWideCurrent(true);
    const unsigned char *p = m_wide.getData();
    return p ? reinterpret_cast<const char16_t *>(p) : u"";
}

const DataBuffer &XString::getUtf16Buffer()
{
    makeWideCurrent(true);
    return m_wide;
}

const wchar_t *XString::getUtf32()
{
    makeWideCurrent(false);
    const unsigned char *p = m_wide.getData();
    return p ? reinterpret_cast<const wchar_t *>(p) : L"";
}

bool XString::getUtf16Db(bool includeNul, DataBuffer &out)
{
    out.clearData();
    makeWideCurrent(true);
    const uint32_t n = includeNul ? m_wide.getSize() : wideTextBytes();
    return out.append(m_wide.getData(), n);
}

bool XString::getUtf16Le(bool includeNul, DataBuffer &out)
{
    const bool ok = getUtf16Db(includeNul, out);
    if (!kLittleEndianHost)
        swapUnitBytes16(out);
    return ok;
}

bool XString::getUtf16Be(bool includeNul, DataBuffer &out)
{
    const bool ok = getUtf16Db(includeNul, out);
    if (kLittleEndianHost)
        swapUnitBytes16(out);
    return ok;
}

const char *XString::getCurrentStrAndSize(uint32_t &outSize)
{
    const StringBuffer &sb = getSbAnsiOrUtf8();
    outSize = sb.getSize();
    return sb.getString();
}

const StringBuffer &XString::getSbAnsiOrUtf8()
{
    if (m_ansiValid)
        return m_ansi;
    return getUtf8Sb();
}

bool XString::getConvertedCp(int32_t codePage, DataBuffer &out)
{
    if (codePage == kUtf8 && m_utf8Valid)
        return out.append(bytesOf(m_utf8), m_utf8.getSize());
    if (m_wideValid && codePage == (m_wideIsUtf16 ? utf16CodePage() : utf32CodePage()))
        return out.append(m_wide.getData(), wideTextBytes());
    if (codePage >= 1 && codePage <= 99)
        return appendBinaryEncoded(codePage, out);
    if (m_wideValid) {
        const uint32_t n = wideTextBytes();
        if (n == 0)
            return true;
        return convertInto(m_wideIsUtf16 ? utf16CodePage() : utf32CodePage(), codePage,
                           m_wide.getData(), n, out);
    }
    makeUtf8Current(true);
    return convertInto(kUtf8, codePage, bytesOf(m_utf8), m_utf8.getSize(), out);
}

bool XString::getConvertedCpWithBom(int32_t codePage, DataBuffer &out)
{
    if (codePage >= 1 && codePage <= 99)
        return getConvertedCp(codePage, out);
    EncodingConvert conv;
    LogNull log;
    if (m_wideValid) {
        return conv.convertWithBom(m_wideIsUtf16 ? utf16CodePage() : utf32CodePage(), codePage,
                                   m_wide.getData(), wideTextBytes(), out, log);
    }
    makeUtf8Current(true);
    return conv.convertWithBom(kUtf8, codePage, bytesOf(m_utf8), m_utf8.getSize(), out, log);
}

uint32_t XString::getNumChars()
{
    if (m_ansiValid)
        return m_ansi.getSize();
    if (!m_wideValid)
        makeWideCurrent(true);
    if (m_wideIsUtf16)
        return unitCountOfWide();
    // Counted in UTF-16 units as every index of the text is, without
    // converting: a caller may still hold the UTF-32 form.
    const auto *units = reinterpret_cast<const wchar_t *>(m_wide.getData());
    const uint32_t n = unitCountOfWide();
    uint32_t count = n;
    for (uint32_t i = 0; i < n; ++i)
        count += uint32_t(units[i]) > 0xFFFF;
    return count;
}

uint32_t XString::getSizeUtf8()
{
    makeUtf8Current(true);
    return m_utf8.getSize();
}

uint32_t XString::getSizeAnsi()
{
    makeAnsiCurrent();
    return m_ansi.getSize();
}

uint32_t XString::getSizeUtf16()
{
    makeWideCurrent(true);
    return wideTextBytes();
}

uint32_t XString::getSizeCurrent() const
{
    if (m_utf8Valid)
        return m_utf8.getSize();
    if (m_ansiValid)
        return m_ansi.getSize();
    return m_wideValid ? wideTextBytes() : 0;
}

bool XString::isEmpty() const
{
    return getSizeCurrent() == 0;
}
