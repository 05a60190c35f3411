#include "platform/win32/CodePage.h"

#include "platform/win32/LastError.h"
#include "platform/win32/PageTable.h"
#include "platform/codepages/StoredList.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace win32 {

namespace {

constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr wchar_t kReplacement = 0xFFFD;

UINT pageSetting(const char *variable, UINT fallback)
{
    const char *value = std::getenv(variable);
    if (!value || !*value)
        return fallback;
    char *end = nullptr;
    unsigned long page = std::strtoul(value, &end, 10);
    return (*end == 0 && page > 0 && page <= 0xFFFF) ? static_cast<UINT>(page) : fallback;
}

UINT resolvePage(UINT codePage)
{
    if (codePage == CP_ACP)
        return GetACP();
    if (codePage == CP_OEMCP)
        return GetOEMCP();
    return codePage;
}

// Decodes one UTF-8 sequence at s[i..n); advances i.
wchar_t decodeUtf8(const unsigned char *s, size_t n, size_t &i)
{
    unsigned char lead = s[i++];
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0)
        return kReplacement;
    uint32_t cp = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= n || (s[i] & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (s[i++] & 0x3F);
    }
    bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return static_cast<wchar_t>(cp);
}

void encodeUtf8(uint32_t cp, std::string &out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Windows reads the five holes of 1252 as the C1 controls of the same value.
bool is1252Hole(uint32_t c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

void decodeWithTable(UINT page, const PageTable &t, const unsigned char *s, size_t n, std::wstring &out)
{
    const auto cp = static_cast<int32_t>(page);
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b == 0 || (t.identity && b < 0x80)) {
            out.push_back(b);
            ++i;
        } else if (t.lead[b] && i + 1 < n && t.toUnit[b << 8 | s[i + 1]]) {
            out.push_back(t.toUnit[b << 8 | s[i + 1]]);
            i += 2;
        } else if (const uint32_t bad = codepagedata::unstoredSequenceLength(cp, s + i, n - i)) {
            out.push_back(kReplacement);
            i += bad;
        } else {
            const uint16_t unit = t.toUnit[b];
            out.push_back(unit ? unit : (page == CP_WINDOWS_1252 && is1252Hole(b)) ? b : kReplacement);
            ++i;
        }
    }
}

// -1 when the page cannot hold the character.
int32_t encodeWithTable(UINT page, const PageTable &t, wchar_t c)
{
    const auto u = static_cast<uint32_t>(c);
    if (u == 0 || (t.identity && u < 0x80))
        return static_cast<int32_t>(u);
    if (u <= 0xFFFF && t.toCode[u])
        return t.toCode[u];
    return page == CP_WINDOWS_1252 && is1252Hole(u) ? static_cast<int32_t>(u) : -1;
}

template <typename T>
int deliver(const std::basic_string<T> &text, T *dest, int destSize)
{
    int needed = static_cast<int>(text.size());
    if (destSize == 0)
        return needed;
    if (destSize < needed || !dest) {
        SetLastError(kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(dest, text.data(), text.size() * sizeof(T));
    return needed;
}

} // namespace

UINT GetACP() { return pageSetting("ZANDREL_ANSI_CODEPAGE", CP_UTF8); }

UINT GetOEMCP() { return pageSetting("ZANDREL_OEM_CODEPAGE", 437); }

int MultiByteToWideChar(UINT codePage, DWORD, const char *source, int sourceLength, wchar_t *dest,
                        int destSize)
{
    UINT page = resolvePage(codePage);
    const PageTable *table = page == CP_UTF8 ? nullptr : pageTableOf(page);
    if (!source || sourceLength < -1 || destSize < 0 || (page != CP_UTF8 && !table)) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return 0;
    }
    size_t n = sourceLength < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
    const auto *bytes = reinterpret_cast<const unsigned char *>(source);
    std::wstring out;
    out.reserve(n);
    if (table)
        decodeWithTable(page, *table, bytes, n, out);
    else
        for (size_t i = 0; i < n;)
            out.push_back(decodeUtf8(bytes, n, i));
    return deliver(out, dest, destSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t *source, int sourceLength, char *dest,
                        int destSize, const char *defaultChar, BOOL *usedDefault)
{
    UINT page = resolvePage(codePage);
    const PageTable *table = page == CP_UTF8 ? nullptr : pageTableOf(page);
    if (!source || sourceLength < -1 || destSize < 0 || (page != CP_UTF8 && !table)) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return 0;
    }
    size_t n = sourceLength < 0 ? std::wcslen(source) + 1 : static_cast<size_t>(sourceLength);
    std::string out;
    out.reserve(n);
    bool defaulted = false;
    for (size_t i = 0; i < n; ++i) {
        if (!table) {
            encodeUtf8(static_cast<uint32_t>(source[i]), out);
            continue;
        }
        const int32_t code = encodeWithTable(page, *table, source[i]);
        defaulted = defaulted || code < 0;
        if (code < 0)
            out.push_back(defaultChar ? *defaultChar : '?');
        else if (code > 0xFF)
            out.push_back(static_cast<char>(code >> 8));
        if (code >= 0)
            out.push_back(static_cast<char>(code & 0xFF));
    }
    if (usedDefault)
        *usedDefault = defaulted ? TRUE : FALSE;
    return deliver(out, dest, destSize);
}

} // namespace win32
