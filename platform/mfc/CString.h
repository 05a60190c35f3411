#pragma once
// MFC's wide string: wchar_t text with value semantics. Format follows the
// Windows rules for wide formats: %s and %c take wide arguments, %hs/%S and
// %hc/%C narrow ones.
#include "platform/win32/WinTypes.h"

#include <compare>
#include <string>

class CString {
public:
    CString() = default;
    CString(const wchar_t *text) : m_text(text ? text : L"") {}
    CString(const wchar_t *text, int length);
    CString(wchar_t ch, int repeat = 1);
    // Narrow text is taken in the ANSI code page, as MFC's CStringW does.
    explicit CString(const char *ansiText);
    CString(const std::wstring &text) : m_text(text) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const wchar_t *GetString() const { return m_text.c_str(); }
    operator const wchar_t *() const { return m_text.c_str(); }
    const std::wstring &str() const { return m_text; }

    // Out-of-range positions read as 0 and are not written.
    wchar_t GetAt(int index) const;
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }

    int Compare(const wchar_t *other) const;
    friend bool operator==(const CString &a, const CString &b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString &a, const wchar_t *b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString &a, const CString &b) { return a.m_text <=> b.m_text; }

    CString &operator+=(const CString &other);
    CString &operator+=(const wchar_t *other);
    CString &operator+=(wchar_t ch);
    friend CString operator+(const CString &a, const CString &b);
    friend CString operator+(const CString &a, const wchar_t *b);
    friend CString operator+(const wchar_t *a, const CString &b);
    friend CString operator+(const CString &a, wchar_t b);

    void Format(const wchar_t *format, ...);
    void FormatV(const wchar_t *format, va_list args);

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t *sub, int start = 0) const;
    int Replace(wchar_t from, wchar_t to);
    int Replace(const wchar_t *from, const wchar_t *to);
    int Remove(wchar_t ch);
    CString &MakeUpper();

    // The string resource of the application; FALSE (text unchanged) when missing.
    BOOL LoadString(UINT id);

private:
    std::wstring m_text;
};

// Windows-style wide format to a std::wstring (the engine behind Format).
std::wstring AfxFormatWide(const wchar_t *format, va_list args);
