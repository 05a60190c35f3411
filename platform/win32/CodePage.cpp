#include "platform/win32/CodePage.h"

#include "platform/win32/LastError.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace win32 {

namespace {

constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr wchar_t kReplacement = 0xFFFD;

// 0x80..0x9F of Windows-1252; the five holes map to themselves as Windows does.
constexpr wchar_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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

wchar_t decode1252(unsigned char c)
{
    return (c >= 0x80 && c < 0xA0) ? k1252High[c - 0x80] : c;
}

int encode1252(wchar_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int k = 0; k < 32; ++k)
        if (k1252High[k] == c)
            return 0x80 + k;
    return -1;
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
    if (!source || sourceLength < -1 || destSize < 0 || (page != CP_UTF8 && page != CP_WINDOWS_1252)) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return 0;
    }
    size_t n = sourceLength < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
    const auto *bytes = reinterpret_cast<const unsigned char *>(source);
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n;)
        out.push_back(page == CP_UTF8 ? decodeUtf8(bytes, n, i) : decode1252(bytes[i++]));
    return deliver(out, dest, destSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t *source, int sourceLength, char *dest,
                        int destSize, const char *defaultChar, BOOL *usedDefault)
{
    UINT page = resolvePage(codePage);
    if (!source || sourceLength < -1 || destSize < 0 || (page != CP_UTF8 && page != CP_WINDOWS_1252)) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return 0;
    }
    size_t n = sourceLength < 0 ? std::wcslen(source) + 1 : static_cast<size_t>(sourceLength);
    std::string out;
    out.reserve(n);
    bool defaulted = false;
    for (size_t i = 0; i < n; ++i) {
        if (page == CP_UTF8) {
            encodeUtf8(static_cast<uint32_t>(source[i]), out);
            continue;
        }
        int byte = encode1252(source[i]);
        defaulted = defaulted || byte < 0;
        out.push_back(byte < 0 ? (defaultChar ? *defaultChar : '?') : static_cast<char>(byte));
    }
    if (usedDefault)
        *usedDefault = defaulted ? TRUE : FALSE;
    return deliver(out, dest, destSize);
}

} // namespace win32
