// XString: replacing, trimming, case, character edits, substrings and numbers.
// Narrow edits change the UTF-8 form when it is valid, else the ANSI form;
// character-level edits without a valid ANSI form go through UTF-16.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "text/EncodingConvert.h"

namespace {

constexpr int32_t kUtf8 = 65001;

// A character of the ANSI code page as its UTF-16 unit (0 when it has none).
char16_t ansiCharToUnit(char c)
{
    DataBuffer unit;
    EncodingConvert conv;
    LogNull log;
    conv.EncConvert(int32_t(PsdkWin32::ansiCodePage()), 1200, &c, 1, unit, log);
    return unit.getSize() >= 2 ? char16_t(unit.byteAt(0) | unit.byteAt(1) << 8) : 0;
}

void convertSb(int32_t from, int32_t to, const char *text, StringBuffer &out)
{
    DataBuffer bytes;
    EncodingConvert conv;
    LogNull log;
    conv.EncConvert(from, to, text, text ? uint32_t(strlen(text)) : 0, bytes, log);
    out.appendDataBuffer(bytes);
}

// Code pages whose upper and lower case letters of 0xC0..0xFF differ by 0x20.
bool latinCasePage(uint32_t cp) { return cp == 1250 || cp == 1252 || cp == 28591 || cp == 28592; }

} // namespace

// --- Replacing ---

bool XString::replaceFirstUtf8(const char *from, const char *to)
{
    makeUtf8Current(true);
    const bool changed = m_utf8.replaceFirst(from, to);
    narrowEdited(m_utf8, changed);
    return changed;
}

bool XString::replaceLastUtf8(const char *from, const char *to)
{
    makeUtf8Current(true);
    const bool changed = m_utf8.replaceLast(from, to);
    narrowEdited(m_utf8, changed);
    return changed;
}

uint32_t XString::replaceAllUtf8(const char *from, const char *to)
{
    makeUtf8Current(true);
    const uint32_t count = m_utf8.replaceAll(from, to);
    narrowEdited(m_utf8, count != 0);
    return count;
}

bool XString::replaceFirstBetween(const char *begin, const char *end, const char *replacement, bool dropMarkers)
{
    makeUtf8Current(true);
    const bool changed = m_utf8.replaceBetween(begin, end, replacement, dropMarkers);
    narrowEdited(m_utf8, changed);
    return changed;
}

uint32_t XString::replaceAllBetween(const char *begin, const char *end, const char *from, const char *to)
{
    makeUtf8Current(true);
    const uint32_t regions = m_utf8.replaceAllBetween(begin, end, from, to);
    narrowEdited(m_utf8, regions != 0);
    return regions;
}

uint32_t XString::replaceAllWordsInCodePage(const char *from, const char *to, int32_t codePage)
{
    StringBuffer text, f, t;
    convertSb(kUtf8, codePage, getUtf8(), text);
    convertSb(kUtf8, codePage, from, f);
    convertSb(kUtf8, codePage, to, t);
    const uint32_t count = text.replaceAllWholeWord(f.getString(), t.getString(), false);
    if (count) {
        m_utf8.weakClear();
        convertSb(codePage, kUtf8, text.getString(), m_utf8);
        narrowEdited(m_utf8, true);
    }
    return count;
}

// --- Trimming, line endings and markup ---

uint32_t XString::trim()
{
    StringBuffer &form = narrowForEdit();
    const uint32_t n = form.trimWhitespace();
    narrowEdited(form, n != 0);
    return n;
}

uint32_t XString::trimSpacesTabs()
{
    StringBuffer &form = narrowForEdit();
    const uint32_t n = form.trimSpacesTabs();
    narrowEdited(form, n != 0);
    return n;
}

uint32_t XString::collapseWhitespace()
{
    StringBuffer &form = narrowForEdit();
    const uint32_t n = form.collapseWhitespace();
    narrowEdited(form, n != 0);
    return n;
}

uint32_t XString::toCRLF()
{
    StringBuffer &form = narrowForEdit();
    const uint32_t n = form.toCRLF();
    narrowEdited(form, n != 0);
    return n;
}

uint32_t XString::toLF()
{
    StringBuffer &form = narrowForEdit();
    const uint32_t n = form.toLF();
    narrowEdited(form, n != 0);
    return n;
}

uint32_t XString::escapeMarkupKeepEntities()
{
    StringBuffer &form = m_ansiValid ? m_ansi : narrowForEdit();
    const uint32_t n = form.escapeMarkupKeepEntities();
    narrowEdited(form, n != 0);
    return n;
}

uint32_t XString::decodeBasicEntities()
{
    StringBuffer &form = m_ansiValid ? m_ansi : narrowForEdit();
    const uint32_t n = form.decodeBasicEntities();
    narrowEdited(form, n != 0);
    return n;
}

// --- Case ---

void XString::toLowerCase()
{
    if (m_ansiValid && latinCasePage(PsdkWin32::ansiCodePage())) {
        m_ansi.toLowerCase();
        narrowEdited(m_ansi, true);
        return;
    }
    utf16ForEdit().toLowerUtf16();
}

void XString::toUpperCase()
{
    if (m_ansiValid && latinCasePage(PsdkWin32::ansiCodePage())) {
        m_ansi.toUpperCase();
        narrowEdited(m_ansi, true);
        return;
    }
    utf16ForEdit().toUpperUtf16();
}

// --- Characters ---

void XString::removeChar(char c)
{
    if (m_ansiValid) {
        m_ansi.removeChar(c);
        markOnlyAnsiValid();
        return;
    }
    removeWideChar(ansiCharToUnit(c));
}

void XString::removeWideChar(char16_t u) { utf16ForEdit().removeUtf16Char(u); }

void XString::replaceChar(char c, char replacement)
{
    if (m_ansiValid) {
        m_ansi.replaceChar(c, replacement);
        markOnlyAnsiValid();
        return;
    }
    replaceWideChar(ansiCharToUnit(c), ansiCharToUnit(replacement));
}

void XString::replaceWideChar(char16_t u, char16_t replacement) { utf16ForEdit().replaceUtf16Char(u, replacement); }

bool XString::chopAtFirstChar(char c)
{
    if (m_ansiValid) {
        const bool found = m_ansi.chopAtFirstChar(c);
        narrowEdited(m_ansi, found);
        return found;
    }
    return chopAtFirstWideChar(ansiCharToUnit(c));
}

bool XString::chopAtLastChar(char c)
{
    if (m_ansiValid) {
        const bool found = m_ansi.chopAtLastChar(c);
        narrowEdited(m_ansi, found);
        return found;
    }
    return utf16ForEdit().chopAtLastUtf16Char(ansiCharToUnit(c));
}

bool XString::chopAtFirstWideChar(char16_t u) { return utf16ForEdit().chopAtFirstUtf16Char(u); }

bool XString::chopAtSubstrUtf8(const char *utf8, bool keep)
{
    makeUtf8Current(true);
    const bool cut = m_utf8.chopAtStr(utf8, keep);
    narrowEdited(m_utf8, cut);
    return cut;
}

char XString::ansiCharAt(int32_t i)
{
    if (i < 0)
        return 0;
    makeAnsiCurrent();
    return m_ansi.charAt(uint32_t(i));
}

char16_t XString::charAtUtf16(int32_t i)
{
    if (i < 0 || uint32_t(i) >= getNumChars())
        return 0;
    makeWideCurrent(true);
    return uint32_t(i) < unitCountOfWide() ? getUtf16()[i] : 0;
}

uint32_t XString::charAtUtf32(int32_t i)
{
    if (i < 0 || uint32_t(i) >= getNumChars())
        return 0;
    makeWideCurrent(false);
    return uint32_t(i) < unitCountOfWide() ? uint32_t(getUtf32()[i]) : 0;
}

char16_t XString::lastCharUtf16()
{
    const uint32_t n = getNumChars();
    return n ? charAtUtf16(int32_t(n - 1)) : 0;
}

const char *XString::findLastCharUtf8(char c)
{
    makeUtf8Current(true);
    return m_utf8.findLastChar(c);
}

void XString::appendLastErrorAnsi()
{
    makeAnsiCurrent();
    m_ansi.appendLastError();
    markOnlyAnsiValid();
}

// --- Substrings and shortening ---

void XString::substring(int32_t start, int32_t count, XString &out)
{
    if (start < 0)
        start = 0;
    makeWideCurrent(true);
    const uint32_t units = unitCountOfWide();
    if (uint32_t(start) >= units) {
        out.weakClear();
        return;
    }
    const uint32_t left = units - uint32_t(start);
    const uint32_t n = count < 0 || uint32_t(count) > left ? left : uint32_t(count);
    out.setFromUtf16N(getUtf16() + start, n);
}

void XString::removeChunk(int32_t start, int32_t count)
{
    // The terminator stays out of reach of a range that runs past the end.
    DataBuffer &wide = utf16ForEdit();
    wide.shorten(2);
    wide.removeChunk(start * 2, count * 2);
    wide.appendCharN(0, 2);
}

void XString::removeChunkCopy(int32_t start, int32_t count)
{
    const char16_t *units = getUtf16();
    DataBuffer copy;
    copy.append(units, unitCountOfWide() * 2);
    weakClear();
    copy.removeChunk(start * 2, count * 2);
    if (copy.getSize() >= 2)
        setFromUtf16N(reinterpret_cast<const char16_t *>(copy.getData()), copy.getSize() / 2);
}

void XString::shorten(int32_t n)
{
    if (n < 0)
        return;
    makeWideCurrent(true);
    const uint32_t units = unitCountOfWide();
    if (uint32_t(n) >= units) {
        weakClear();
        return;
    }
    DataBuffer &wide = utf16ForEdit();
    wide.shorten(uint32_t(n + 1) * 2);
    wide.appendCharN(0, 2);
}

void XString::shortenUtf8Bytes(uint32_t n)
{
    makeUtf8Current(true);
    m_utf8.shorten(n);
    narrowEdited(m_utf8, true);
}

bool XString::extractAfterMarkers(const char *marker1, const char *marker2, const char *endMarker, XString &out)
{
    out.weakClear();
    const char *p = getUtf8();
    for (const char *marker : {marker1, marker2}) {
        if (!marker || !*marker)
            continue;
        p = strstr(p, marker);
        if (!p)
            return false;
        p += strlen(marker);
    }
    if (!endMarker || !*endMarker)
        return out.setFromUtf8(p);
    const char *end = strstr(p, endMarker);
    return end && out.setFromUtf8N(p, uint32_t(end - p));
}

// --- Numbers and dates ---

int32_t XString::intValue() { return getUtf8Sb().intValue(); }

double XString::doubleValue() { return getUtf8Sb().doubleValue(); }

uint32_t XString::hexToUint32()
{
    uint32_t size = 0;
    const char *text = getCurrentStrAndSize(size);
    if (size != 8)
        return 0;
    StringBuffer hex;
    DataBuffer bytes;
    if (!hex.appendN(text, size) || !hex.hexDecodeTo(bytes) || bytes.getSize() != 4)
        return 0;
    uint32_t value;
    memcpy(&value, bytes.getData(), 4);
    return value;
}
