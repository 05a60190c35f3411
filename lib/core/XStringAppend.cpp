// XString: appending UTF-8 and wide text.
#include "core/XString.h"

#include <cstring>

#include "core/Psdk.h"

namespace {

bool hasUtf8Bom(const char *p, uint32_t n)
{
    return n >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
           static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF;
}

// A leading byte-order mark unit, in either byte order, is not text.
bool isMarkUnit(char16_t u) { return u == 0xFEFF || u == 0xFFFE; }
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
        if (n == 0)
            return true;
    }
    makeUtf8Current(true);
    const bool ok = m_utf8.appendN(utf8, n);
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
    m_wide.shorten(unit);
    const bool ok = m_wide.append(src, bytes);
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
