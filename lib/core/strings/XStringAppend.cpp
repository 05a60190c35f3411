// XString: appending UTF-8 and wide text.
#include "core/strings/XString.h"

#include <cstring>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/XStringBlockCache.h"

namespace {

// Adds text to a string that can hold its content as UTF-8, ANSI and wide units, each with its own
// validity flag. An edit brings one form up to date, changes it and marks the others stale, so a
// later reader has to rebuild them from the edited one. UTF-8 input goes through appendUtf8N and
// wide input through appendWideUnits, after a leading byte-order mark is dropped. Text whose bytes
// are the same in both narrow forms is written straight into whichever is current, between
// narrowForEdit and narrowEdited, which must be called in that order.
bool hasUtf8Bom(const char *p, uint32_t n)
{
    return n >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
           static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF;
}

// A leading byte-order mark unit, in either byte order, is not text.
bool isMarkUnit(char16_t u) { return u == 0xFEFF || u == 0xFFFE; }
// U+FEFF stored as the four bytes 00 00 FE FF reads as 0xFFFE0000 on a little-endian host, hence
// the second value.
bool isMarkUnit(wchar_t u) { return static_cast<uint32_t>(u) == 0xFEFF || static_cast<uint32_t>(u) == 0xFFFE0000u; }

template <typename Unit>
uint32_t unitLength(const Unit *units)
{
    uint32_t n = 0;
    while (units[n] != 0)
        ++n;
    return n;
}

} // namespace

bool XString::appendUtf8(const char *utf8)
{
    // An object whose tag does not match is reported and left alone, before any of its other
    // members is read.
    if (m_tag != kTag) {
        Psdk::corruptObjectHook(0);
        return false;
    }
    if (!utf8)
        return true;
    return appendUtf8N(utf8, static_cast<uint32_t>(strlen(utf8)));
}

bool XString::appendUtf8N(const char *utf8, uint32_t n)
{
    if (!utf8 || n == 0)
        return true;
    if (hasUtf8Bom(utf8, n)) {
        utf8 += 3;
        n -= 3;
        // Input that was only a mark ends here, before the conversion, so the other forms stay
        // valid.
        if (n == 0)
            return true;
    }
    makeUtf8Current(true);
    const bool ok = m_utf8.appendN(utf8, n);
    // UTF-8 is now the only current form. The flags are cleared even when the append failed.
    m_wideValid = false;
    m_ansiValid = false;
    return ok;
}

bool XString::appendSbUtf8(const StringBuffer &sb)
{
    return appendUtf8N(sb.getString(), sb.getSize());
}

// Appends n units (2 or 4 bytes each) to the wide form, made current in
// that width, keeping its zero terminator.
bool XString::appendWideUnits(const void *units, uint32_t n, bool utf16)
{
    const uint32_t unit = utf16 ? 2 : 4;
    // Keeps bytes plus one terminator unit within 32 bits. For UTF-16 the largest n let through is
    // 2147483645, which gives 4294967290 bytes and 4294967292 with the terminator.
    if (n >= (UINT32_MAX / unit) - 1)
        return false;
    const uint32_t bytes = n * unit;
    // The source may be this object's own wide form, which the steps below rewrite.
    DataBuffer copy;
    const unsigned char *src = static_cast<const unsigned char *>(units);
    const unsigned char *own = m_wide.getData();
    if (own && src >= own && src < own + m_wide.getCapacity()) {
        if (!copy.append(src, bytes))
            return false;
        src = copy.getData();
    }
    makeWideCurrent(utf16);
    // The old terminator has to go first, or it would end the text in the middle. "ab" takes 6
    // bytes in UTF-16; this leaves 4, "cd" makes 8 and the new terminator 10.
    m_wide.shorten(unit);
    // One allocation for the units and their terminator instead of stepwise
    // growth, into a kept block when the text is large.
    XStringBlockCache::roomFor(m_wide, m_wide.getSize() + bytes + unit);
    m_wide.ensureBuffer(m_wide.getSize() + bytes + unit);
    const bool ok = m_wide.append(src, bytes);
    // Written whether or not the append succeeded, so the wide form always ends in a zero unit.
    m_wide.appendCharN(0, unit);
    markOnlyWideValid(utf16);
    return ok;
}

template <typename Unit>
bool XString::appendUnitsStr(const Unit *units)
{
    if (!units)
        return true;
    if (isMarkUnit(units[0]))
        ++units;
    const uint32_t n = unitLength(units);
    return n == 0 ? true : appendWideUnits(units, n, sizeof(Unit) == 2);
}

template <typename Unit>
bool XString::appendUnitsN(const Unit *units, uint32_t n)
{
    if (!units || n == 0)
        return true;
    if (isMarkUnit(units[0])) {
        ++units;
        --n;
    }
    // A zero first unit means no text, but zeros further on are kept, because the count and not a
    // terminator sets the length here.
    if (n == 0 || units[0] == 0)
        return true;
    return appendWideUnits(units, n, sizeof(Unit) == 2);
}

bool XString::appendUtf16Str(const char16_t *units) { return appendUnitsStr(units); }
bool XString::appendUtf16N(const char16_t *units, uint32_t n) { return appendUnitsN(units, n); }
bool XString::appendUtf32Str(const wchar_t *units) { return appendUnitsStr(units); }
bool XString::appendUtf32N(const wchar_t *units, uint32_t n) { return appendUnitsN(units, n); }

bool XString::appendWide(const wchar_t *units)
{
    if (m_tag != kTag) {
        Psdk::corruptObjectHook(0);
        return false;
    }
    return appendWideStr(units);
}

// Little-endian units swapped into host order when the host differs.
bool XString::appendUtf16LeN(const char16_t *units, uint32_t n)
{
    if (isLittleEndianHost() || !units || n == 0)
        return appendUtf16N(units, n);
    // The caller's units are const, so the swap is done on a private copy.
    DataBuffer swapped;
    if (!swapped.append(units, n * 2))
        return false;
    swapped.byteSwap21();
    return appendUtf16N(reinterpret_cast<const char16_t *>(swapped.getData()), n);
}

bool XString::appendUtf16LeStr(const char16_t *units)
{
    if (isLittleEndianHost() || !units)
        return appendUtf16Str(units);
    // Counting before the swap works because a zero unit is zero in either byte order.
    return appendUtf16LeN(units, unitLength(units));
}

bool XString::appendUsAscii(const char *text)
{
    if (!text || !*text)
        return true;
    // ASCII bytes are the same in UTF-8 and in the ANSI form, so either one can take them without
    // a conversion.
    StringBuffer &form = narrowForEdit();
    const bool ok = form.append(text);
    narrowEdited(form, true);
    return ok;
}

bool XString::appendAnsi(const char *ansi)
{
    return !ansi || appendAnsiN(ansi, static_cast<uint32_t>(strlen(ansi)));
}

bool XString::appendAnsiN(const char *ansi, uint32_t n)
{
    if (!ansi || n == 0 || !ansi[0])
        return true;
    // A current ANSI form takes the bytes as they are, even if UTF-8 is current too; UTF-8 then
    // becomes stale. Otherwise the input is converted and joins the UTF-8 form.
    if (m_ansiValid) {
        const bool ok = m_ansi.appendN(ansi, n);
        narrowEdited(m_ansi, true);
        return ok;
    }
    DataBuffer utf8;
    ansiBytesToUtf8(ansi, n, utf8);
    return appendUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}

bool XString::appendX(const XString &other)
{
    // The source is read in a form it already holds, so it is never converted and can stay const.
    // UTF-8 comes first, then wide, with ANSI as the last resort.
    if (other.m_utf8Valid)
        return appendUtf8N(other.m_utf8.getString(), other.m_utf8.getSize());
    if (other.m_wideValid) {
        // The counted calls want units, not bytes: 12 bytes of UTF-32 text are 3 units.
        const uint32_t units = other.wideTextBytes() / other.wideUnitSize();
        const unsigned char *p = other.m_wide.getData();
        return other.m_wideIsUtf16 ? appendUtf16N(reinterpret_cast<const char16_t *>(p), units)
                                   : appendUtf32N(reinterpret_cast<const wchar_t *>(p), units);
    }
    return appendAnsiN(other.m_ansi.getString(), other.m_ansi.getSize());
}

bool XString::appendInt(int32_t value)
{
    makeUtf8Current(true);
    const bool ok = m_utf8.appendInt(value);
    narrowEdited(m_utf8, true);
    return ok;
}

bool XString::appendInt64(int64_t value)
{
    makeUtf8Current(true);
    const bool ok = m_utf8.appendInt64(value);
    narrowEdited(m_utf8, true);
    return ok;
}

bool XString::appendHexData(const void *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return true;
    StringBuffer &form = narrowForEdit();
    const bool ok = form.appendHexData(bytes, n, false);
    narrowEdited(form, true);
    return ok;
}

bool XString::appendHexDump(const void *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return true;
    StringBuffer &form = narrowForEdit();
    const bool ok = form.appendHexDump(bytes, n);
    narrowEdited(form, true);
    return ok;
}

// The digits follow the value's bytes as they lie in memory, so their order depends on the host.
bool XString::appendHexInt32(uint32_t value) { return appendHexData(&value, sizeof value); }

bool XString::prependUtf8(const char *utf8)
{
    if (!utf8)
        return true;
    // A mark in the argument would otherwise end up at the very start of this string's text.
    if (hasUtf8Bom(utf8, static_cast<uint32_t>(strlen(utf8))))
        utf8 += 3;
    makeUtf8Current(true);
    const bool ok = m_utf8.prepend(utf8);
    narrowEdited(m_utf8, true);
    return ok;
}

bool XString::prependAnsi(const char *ansi)
{
    StringBuffer text(ansi);
    // Pure 7-bit text is already valid UTF-8 and needs no conversion.
    if (!text.is7bit(0))
        text.ansiToUtf8();
    return prependUtf8(text.getString());
}

bool XString::prependZeroIfOdd()
{
    uint32_t size = 0;
    getCurrentStrAndSize(size);
    // A size of 3, as for "ABC", gives "0ABC"; an even size, zero included, changes nothing.
    return size % 2 == 0 || prependUtf8("0");
}

// --- Editing a narrow form ---

StringBuffer &XString::narrowForEdit()
{
    if (m_utf8Valid)
        return m_utf8;
    if (m_ansiValid)
        return m_ansi;
    makeUtf8Current(true);
    return m_utf8;
}

void XString::narrowEdited(const StringBuffer &edited, bool changed)
{
    if (!changed)
        return;
    m_wideValid = false;
    // The edited form is recognised by address, so callers must pass the very reference
    // narrowForEdit returned, or m_utf8 or m_ansi itself, and not a copy.
    if (&edited == &m_utf8)
        m_ansiValid = false;
    else
        m_utf8Valid = false;
}

DataBuffer &XString::utf16ForEdit()
{
    makeWideCurrent(true);
    // The narrow forms are marked stale before the caller has edited anything, so no call is
    // needed after the edit.
    m_utf8Valid = false;
    m_ansiValid = false;
    return m_wide;
}
