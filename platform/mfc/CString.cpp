/*
 * Keeps wide text in a std::wstring and formats it by translating Windows conversions for the C
 * library's vswprintf. Formatting rewrites the format string, prints into a buffer that grows
 * until the text fits, and then replaces the old text. Slicing and searching pass their signed
 * arguments through one clamp, so positions outside the string shorten the result instead of
 * throwing. Null text pointers are mostly taken as empty text or as nothing to do.
 */
#include "platform/mfc/CString.h"

#include "platform/mfc/Resources.h"
#include "platform/win32/CodePage.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Rewrites one Windows wide format to the C library's: bare s/c take wide
// arguments there, h or upper case narrow ones; I64 is ll.
std::wstring toLibraryFormat(const wchar_t *format)
{
    // For example, "%s %hs %I64d" becomes "%ls %s %lld".
    std::wstring out;
    for (const wchar_t *p = format; *p; ++p) {
        out.push_back(*p);
        if (*p != L'%')
            continue;
        // Both signs are consumed together, or the second would be read as the start of a
        // conversion.
        if (p[1] == L'%') {
            out.push_back(*++p);
            continue;
        }
        // Flags, width and precision pass unchanged. The test of p[1] comes first because wcschr
        // also finds the terminating null.
        while (p[1] && std::wcschr(L"-+ #0123456789.*", p[1]))
            out.push_back(*++p);
        bool narrow = false;
        if (p[1] == L'h' && (p[2] == L's' || p[2] == L'c')) {
            narrow = true;
            ++p;
        } else if (p[1] == L'l' && (p[2] == L's' || p[2] == L'c')) {
            // The l is skipped here because the wide branch below adds it again.
            ++p;
        } else if (p[1] == L'I' && p[2] == L'6' && p[3] == L'4') {
            out += L"ll";
            p += 3;
        }
        // A format ending inside a conversion stops here, before p could step past the terminator.
        wchar_t conversion = p[1];
        if (!conversion)
            break;
        ++p;
        if (conversion == L'S' || conversion == L'C') {
            out.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(conversion))));
        } else if ((conversion == L's' || conversion == L'c') && !narrow) {
            out.push_back(L'l');
            out.push_back(conversion);
        } else {
            // Other length modifiers land here as well: for "%ld" the l is copied now and the d as
            // ordinary text on the next pass.
            out.push_back(conversion);
        }
    }
    return out;
}

// Turns a signed count into one between 0 and limit: -3 gives 0, and 10 with limit 4 gives 4.
size_t clampCount(int count, size_t limit)
{
    return count <= 0 ? 0 : static_cast<size_t>(count) > limit ? limit : static_cast<size_t>(count);
}

} // namespace

std::wstring AfxFormatWide(const wchar_t *format, va_list args)
{
    if (!format)
        return {};
    std::wstring libraryFormat = toLibraryFormat(format);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list copy;
        // vswprintf uses up the list it is given, so each attempt needs its own copy of args.
        va_copy(copy, args);
        int written = std::vswprintf(buffer.data(), buffer.size(), libraryFormat.c_str(), copy);
        va_end(copy);
        if (written >= 0)
            return std::wstring(buffer.data(), static_cast<size_t>(written));
        // vswprintf gives -1 both for a short buffer and for a bad conversion.
        if (buffer.size() >= (1u << 22))
            return {};
        // Grows from 256 to 1024 and on to 4194304 characters, the last size tried before the
        // empty result.
        buffer.resize(buffer.size() * 4);
    }
}

// Takes exactly length characters, embedded nulls included, so text must hold at least that many.
CString::CString(const wchar_t *text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(wchar_t ch, int repeat) : m_text(clampCount(repeat, 1u << 30), ch) {}

CString::CString(const char *ansiText)
{
    if (!ansiText || !*ansiText)
        return;
    int length = static_cast<int>(std::strlen(ansiText));
    // The first call only measures. The length leaves out the terminator, so none ends up counted
    // in m_text.
    int units = win32::MultiByteToWideChar(win32::CP_ACP, 0, ansiText, length, nullptr, 0);
    m_text.resize(static_cast<size_t>(units));
    if (units > 0)
        win32::MultiByteToWideChar(win32::CP_ACP, 0, ansiText, length, m_text.data(), units);
}

wchar_t CString::GetAt(int index) const
{
    return index >= 0 && index < GetLength() ? m_text[static_cast<size_t>(index)] : 0;
}

void CString::SetAt(int index, wchar_t ch)
{
    if (index >= 0 && index < GetLength())
        m_text[static_cast<size_t>(index)] = ch;
}

// Compares up to the first null character, with a null pointer taken as empty text; equality of
// two CStrings compares their full lengths.
int CString::Compare(const wchar_t *other) const { return std::wcscmp(m_text.c_str(), other ? other : L""); }

CString &CString::operator+=(const CString &other)
{
    m_text += other.m_text;
    return *this;
}

CString &CString::operator+=(const wchar_t *other)
{
    if (other)
        m_text += other;
    return *this;
}

CString &CString::operator+=(wchar_t ch)
{
    m_text.push_back(ch);
    return *this;
}

CString operator+(const CString &a, const CString &b) { return CString(a.m_text + b.m_text); }
CString operator+(const CString &a, const wchar_t *b) { return CString(a) += b; }
CString operator+(const wchar_t *a, const CString &b) { return CString(a) += b; }
CString operator+(const CString &a, wchar_t b) { return CString(a) += b; }

// The result is complete before m_text is replaced, so an argument may point into this string's
// own text.
void CString::FormatV(const wchar_t *format, va_list args) { m_text = AfxFormatWide(format, args); }

void CString::Format(const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

CString CString::Left(int count) const { return CString(m_text.substr(0, clampCount(count, m_text.size()))); }

CString CString::Right(int count) const
{
    // n never exceeds the size, so the subtraction below cannot wrap.
    size_t n = clampCount(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // The start is clamped first, which keeps substr in range and the remainder from wrapping:
    // Mid(3, 5) of "abcde" gives "de".
    size_t start = clampCount(first, m_text.size());
    return CString(m_text.substr(start, clampCount(count, m_text.size() - start)));
}

int CString::Find(wchar_t ch, int start) const
{
    size_t at = m_text.find(ch, clampCount(start, m_text.size()));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t *sub, int start) const
{
    // A start equal to the length is allowed, and an empty sub is then found there.
    if (!sub || start > GetLength())
        return -1;
    size_t at = m_text.find(sub, clampCount(start, m_text.size()));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(wchar_t from, wchar_t to)
{
    int count = 0;
    for (wchar_t &c : m_text)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CString::Replace(const wchar_t *from, const wchar_t *to)
{
    // An empty search text would match at every position and the loop would not end.
    if (!from || !*from)
        return 0;
    // Copies are taken because either pointer may refer to m_text, which the loop changes.
    std::wstring what(from), with(to ? to : L"");
    int count = 0;
    // The search resumes behind the inserted text, so replacing "a" with "aa" in "aa" gives "aaaa"
    // and 2, not an endless loop.
    for (size_t at = m_text.find(what); at != std::wstring::npos; at = m_text.find(what, at + with.size())) {
        m_text.replace(at, what.size(), with);
        ++count;
    }
    return count;
}

int CString::Remove(wchar_t ch)
{
    size_t before = m_text.size();
    std::erase(m_text, ch);
    return static_cast<int>(before - m_text.size());
}

CString &CString::MakeUpper()
{
    // Maps one character to one character under the current C locale, so the length stays the
    // same.
    for (wchar_t &c : m_text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}

BOOL CString::LoadString(UINT id)
{
    const wchar_t *text = AfxFindStringResource(id);
    if (!text)
        return FALSE;
    m_text = text;
    return TRUE;
}
