// ZdString: comparing, searching and editing.
#include "api/ZdString.h"

#include <cstring>

#include "api/ZdStringText.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

// --- Comparing and searching ---

bool ZdString::equals(const char *text)
{
    if (!m_text)
        return false;
    if (m_utf8)
        return m_text->equalsUtf8(text ? text : "");
    return std::strcmp(m_text->getAnsi(), text ? text : "") == 0;
}

bool ZdString::equalsW(const wchar_t *text) { return m_text && m_text->equalsUtf8(_zdUtf8Arg(text).get()); }
bool ZdString::equals(const ZdString &other) { return m_text && other.m_text && m_text->equalsX(*other.m_text); }

bool ZdString::equalsIgnoreCase(const char *text)
{
    if (!m_text)
        return false;
    return m_utf8 ? m_text->equalsIgnoreCaseUtf8(text ? text : "") : m_text->equalsIgnoreCaseAnsi(text ? text : "");
}

bool ZdString::equalsIgnoreCaseW(const wchar_t *text)
{
    return m_text && m_text->equalsIgnoreCaseUtf8(_zdUtf8Arg(text).get());
}

bool ZdString::equalsIgnoreCase(const ZdString &other)
{
    return m_text && other.m_text && m_text->equalsIgnoreCaseX(*other.m_text);
}

int ZdString::compare(const ZdString &other)
{
    return m_text && other.m_text ? m_text->compareUtf16(*other.m_text) : 0;
}

bool ZdString::beginsWith(const char *text)
{
    if (!m_text || !text)
        return false;
    return m_utf8 ? m_text->beginsWithUtf8(text, false) : m_text->beginsWithAnsi(text, false);
}

bool ZdString::beginsWithW(const wchar_t *text) { return m_text && text && m_text->beginsWithUtf8(_zdUtf8Arg(text).get(), false); }
bool ZdString::beginsWith(const ZdString &other) { return m_text && other.m_text && m_text->beginsWithUtf8(_zdUtf8Arg(other).get(), false); }
bool ZdString::endsWith(const char *text) { return m_text && m_text->endsWithUtf8(_zdUtf8Arg(text, m_utf8).get(), false); }
bool ZdString::endsWithW(const wchar_t *text) { return m_text && m_text->endsWithUtf8(_zdUtf8Arg(text).get(), false); }
bool ZdString::endsWith(const ZdString &other) { return m_text && other.m_text && m_text->endsWithUtf8(_zdUtf8Arg(other).get(), false); }
int ZdString::indexOf(const char *text) { return m_text ? m_text->indexOfUtf8(_zdUtf8Arg(text, m_utf8).get()) : -1; }
int ZdString::indexOfW(const wchar_t *text) { return m_text ? m_text->indexOfUtf8(_zdUtf8Arg(text).get()) : -1; }
int ZdString::indexOf(const ZdString &other) { return m_text && other.m_text ? m_text->indexOfUtf8(_zdUtf8Arg(other).get()) : -1; }
bool ZdString::contains(const char *text) { return m_text && m_text->containsSubstringUtf8(_zdUtf8Arg(text, m_utf8).get()); }
bool ZdString::containsW(const wchar_t *text) { return m_text && m_text->containsSubstringUtf8(_zdUtf8Arg(text).get()); }

bool ZdString::containsNoCase(const char *text)
{
    if (!m_text)
        return false;
    return m_utf8 ? m_text->containsSubstringNoCaseUtf8(text ? text : "")
                  : m_text->containsSubstringNoCaseAnsi(text ? text : "");
}

bool ZdString::containsNoCaseW(const wchar_t *text)
{
    return m_text && m_text->containsSubstringNoCaseUtf8(_zdUtf8Arg(text).get());
}

bool ZdString::containsAnyOf(const char *chars)
{
    if (!m_text)
        return false;
    XString set;
    set.setFromUtf8(_zdUtf8Arg(chars, m_utf8).get());
    return m_text->containsAnyCharOf(set);
}

bool ZdString::matches(const char *pattern)
{
    if (!m_text)
        return false;
    return m_utf8 ? m_text->matchesUtf8(pattern ? pattern : "", true)
                  : m_text->getAnsiSb().matchesWildcard(pattern ? pattern : "", true);
}

bool ZdString::matchesW(const wchar_t *pattern) { return m_text && m_text->matchesUtf8(_zdUtf8Arg(pattern).get(), true); }
bool ZdString::matches(const ZdString &pattern) { return m_text && pattern.m_text && m_text->matchesUtf8(_zdUtf8Arg(pattern).get(), true); }
bool ZdString::matchesNoCase(const char *pattern) { return m_text && m_text->matchesUtf8(_zdUtf8Arg(pattern, m_utf8).get(), false); }
bool ZdString::matchesNoCaseW(const wchar_t *pattern) { return m_text && m_text->matchesUtf8(_zdUtf8Arg(pattern).get(), false); }

// --- Editing ---

int ZdString::replaceAll(const char *find, const char *replacement)
{
    return m_text ? static_cast<int>(m_text->replaceAllUtf8(_zdUtf8Arg(find, m_utf8).get(), _zdUtf8Arg(replacement, m_utf8).get())) : 0;
}

int ZdString::replaceAllW(const wchar_t *find, const wchar_t *replacement)
{
    return m_text ? static_cast<int>(m_text->replaceAllUtf8(_zdUtf8Arg(find).get(), _zdUtf8Arg(replacement).get())) : 0;
}

int ZdString::replaceAll(const ZdString &find, const ZdString &replacement)
{
    return m_text ? static_cast<int>(m_text->replaceAllUtf8(_zdUtf8Arg(find).get(), _zdUtf8Arg(replacement).get())) : 0;
}

bool ZdString::replaceFirst(const char *find, const char *replacement)
{
    return m_text && m_text->replaceFirstUtf8(_zdUtf8Arg(find, m_utf8).get(), _zdUtf8Arg(replacement, m_utf8).get());
}

bool ZdString::replaceFirstW(const wchar_t *find, const wchar_t *replacement)
{
    return m_text && m_text->replaceFirstUtf8(_zdUtf8Arg(find).get(), _zdUtf8Arg(replacement).get());
}

bool ZdString::replaceFirst(const ZdString &find, const ZdString &replacement)
{
    return m_text && m_text->replaceFirstUtf8(_zdUtf8Arg(find).get(), _zdUtf8Arg(replacement).get());
}

int ZdString::replaceAllBetween(const char *begin, const char *end, const char *find, const char *replacement)
{
    if (!m_text)
        return 0;
    const _zdUtf8Arg b(begin, m_utf8), e(end, m_utf8), f(find, m_utf8), r(replacement, m_utf8);
    return static_cast<int>(m_text->replaceAllBetween(b.get(), e.get(), f.get(), r.get()));
}

int ZdString::replaceAllBetweenW(const wchar_t *begin, const wchar_t *end, const wchar_t *find,
                                 const wchar_t *replacement)
{
    if (!m_text)
        return 0;
    const _zdUtf8Arg b(begin), e(end), f(find), r(replacement);
    return static_cast<int>(m_text->replaceAllBetween(b.get(), e.get(), f.get(), r.get()));
}

int ZdString::removeAll(const ZdString &find) { return m_text ? static_cast<int>(m_text->replaceAllUtf8(_zdUtf8Arg(find).get(), "")) : 0; }
bool ZdString::removeFirst(const ZdString &find) { return m_text && m_text->replaceFirstUtf8(_zdUtf8Arg(find).get(), ""); }

void ZdString::removeDelimited(const char *begin, const char *end, bool caseSensitive)
{
    if (!begin || !end || !*begin || !*end)
        return;
    if (m_text)
        m_text->getUtf8SbForWrite().removeBetween(begin, end, caseSensitive);
}

void ZdString::removeCharOccurrences(char c, int)
{
    const char one[2] = {c, 0};
    if (m_text)
        m_text->replaceAllUtf8(_zdUtf8Arg(one, false).get(), "");
}

void ZdString::removeChar(char c) { onText(&XString::removeChar, c); }

void ZdString::removeCharW(wchar_t c)
{
    if (m_text && c <= 0xFFFF)
        m_text->removeWideChar(static_cast<char16_t>(c));
}

void ZdString::removeChunk(int start, int n) { onText(&XString::removeChunk, start, n); }

void ZdString::replaceChar(char c, char replacement) { onText(&XString::replaceChar, c, replacement); }

void ZdString::replaceCharW(wchar_t c, wchar_t replacement)
{
    if (m_text && c <= 0xFFFF && replacement <= 0xFFFF)
        m_text->replaceWideChar(static_cast<char16_t>(c), static_cast<char16_t>(replacement));
}

void ZdString::chopAtFirstChar(char c) { onText(&XString::chopAtFirstChar, c); }

void ZdString::chopAtStr(const char *find)
{
    if (m_text && find)
        m_text->chopAtSubstrUtf8(_zdUtf8Arg(find, m_utf8).get(), false);
}

void ZdString::chopAtStr(const ZdString &find)
{
    if (m_text && find.m_text)
        m_text->chopAtSubstrUtf8(_zdUtf8Arg(find).get(), false);
}

void ZdString::shorten(int n) { onText(&XString::shorten, n); }

void ZdString::trim() { onText(&XString::trim); }

bool ZdString::trimSpacesTabs() { return m_text && m_text->trimSpacesTabs() != 0; }

void ZdString::collapseWhitespace() { onText(&XString::collapseWhitespace); }

void ZdString::toCRLF() { onText(&XString::toCRLF); }

void ZdString::toLF() { onText(&XString::toLF); }

void ZdString::toLowerCase() { onText(&XString::toLowerCase); }

void ZdString::toUpperCase() { onText(&XString::toUpperCase); }
