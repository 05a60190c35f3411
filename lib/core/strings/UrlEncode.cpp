#include "core/strings/UrlEncode.h"

#include <cstring>

namespace {

bool isAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void encodeKeeping(const void *bytes, uint32_t n, const char *kept, bool blankAsPlus, StringBuffer &out)
{
    if (!bytes || !n)
        return;
    static const char kHex[] = "0123456789ABCDEF";
    const auto *p = static_cast<const unsigned char *>(bytes);
    char area[50];
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (used + 3 > sizeof(area)) {
            out.appendN(area, used);
            used = 0;
        }
        const unsigned char c = p[i];
        if (isAlnum(c) || (c && std::strchr(kept, c))) {
            area[used++] = static_cast<char>(c);
        } else if (blankAsPlus && c == ' ') {
            area[used++] = '+';
        } else {
            area[used++] = '%';
            area[used++] = kHex[c >> 4];
            area[used++] = kHex[c & 15];
        }
    }
    out.appendN(area, used);
}

unsigned hexish(unsigned char c)
{
    return static_cast<signed char>(c) < 0x41 ? c - 0x30u : (c & 0x4Fu) - 55u;
}

} // namespace

void _zdUrlEncode::percentEncode(const void *bytes, uint32_t n, StringBuffer &out)
{
    encodeKeeping(bytes, n, "-.,_~", false, out);
}

void _zdUrlEncode::percentEncodeRfc3986(const void *bytes, uint32_t n, StringBuffer &out)
{
    encodeKeeping(bytes, n, "-._~", false, out);
}

void _zdUrlEncode::percentEncodeRfc1738(const void *bytes, uint32_t n, StringBuffer &out)
{
    encodeKeeping(bytes, n, "$-_.+!*'(),", false, out);
}

void _zdUrlEncode::percentEncodeRfc2396(const void *bytes, uint32_t n, StringBuffer &out)
{
    encodeKeeping(bytes, n, "-_.!~*'()", false, out);
}

void _zdUrlEncode::formEncodeQuery(const void *bytes, uint32_t n, StringBuffer &out)
{
    encodeKeeping(bytes, n, "=&", true, out);
}

void _zdUrlEncode::percentEncodeDb(const DataBuffer &in, StringBuffer &out)
{
    percentEncode(in.getData(), in.getSize(), out);
}

void _zdUrlEncode::urlEncodeSb(StringBuffer &text)
{
    DataBuffer bytes;
    if (!bytes.append(text.getString(), text.getSize()))
        return;
    text.weakClear();
    percentEncode(bytes.getData(), bytes.getSize(), text);
}

void _zdUrlEncode::urlDecode(const char *text, DataBuffer &out)
{
    if (!text)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    unsigned char area[50];
    uint32_t used = 0;
    while (*p) {
        if (used == sizeof(area)) {
            out.append(area, used);
            used = 0;
        }
        if (*p == '%') {
            // Never look past the terminating NUL.
            if (!p[1] || !p[2])
                break;
            area[used++] = static_cast<unsigned char>(hexish(p[1]) * 16 + hexish(p[2]));
            p += 3;
            continue;
        }
        area[used++] = *p == '+' ? ' ' : *p;
        ++p;
    }
    out.append(area, used);
}

void _zdUrlEncode::urlDecodeSb(StringBuffer &text)
{
    DataBuffer decoded;
    urlDecode(text.getString(), decoded);
    text.weakClear();
    text.appendN(decoded.getData(), decoded.getSize());
}
