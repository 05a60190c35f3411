/*
 * Turns bytes into the body of a JSON string and back. Escaping handles one byte at a time, passes
 * bytes from 0x80 up unchanged and reports whether all appends worked. Unescaping walks the text
 * once, and an escape it can't read stays as written. Both add to what the output already holds
 * and leave the surrounding quotes to the caller.
 */
#include "text/coding/JsonEscapes.h"

#include <cstring>

#include "core/strings/Utf8Codec.h"
#include "core/strings/CStrings.h"

namespace {

// The value of four hex digits at p, or -1.
int32_t hex4(const char *p, uint32_t left)
{
    if (left < 4)
        return -1;
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigitValue(p[i]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

} // namespace

bool jsonEscape(const unsigned char *p, uint32_t n, StringBuffer &out)
{
    static const char kHex[] = "0123456789abcdef";
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        const char *esc = c == '\b' ? "\\b" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\f' ? "\\f"
                          : c == '\r' ? "\\r" : c == '"' ? "\\\"" : c == '\\' ? "\\\\" : nullptr;
        if (esc) {
            ok = out.append(esc) && ok;
        } else if (c < 0x20) {
            const char u[7] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15], 0};
            ok = out.append(u) && ok;
        } else {
            ok = out.appendChar(static_cast<char>(c)) && ok;
        }
    }
    return ok;
}

void jsonUnescape(const char *text, uint32_t n, DataBuffer &out)
{
    // Only bytes added from here on are searched for a zero at the end.
    const uint32_t start = out.getSize();
    for (uint32_t i = 0; i < n; ++i) {
        if (text[i] != '\\' || i + 1 >= n) {
            out.appendChar(static_cast<unsigned char>(text[i]));
            continue;
        }
        const char c = text[++i];
        // strchr also finds the terminator, so a zero byte after the backslash needs the separate
        // test of c.
        const char *simple = std::strchr("\"\\/nrtfb", c);
        if (simple && c) {
            static const char kValues[] = "\"\\/\n\r\t\f\b";
            out.appendChar(static_cast<unsigned char>(kValues[simple - "\"\\/nrtfb"]));
            continue;
        }
        int32_t unit = c == 'u' ? hex4(text + i + 1, n - i - 1) : -1;
        if (unit < 0) {
            out.appendChar('\\');
            out.appendChar(static_cast<unsigned char>(c));
            continue;
        }
        i += 4;
        uint32_t cp = static_cast<uint32_t>(unit);
        const int32_t low = (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < n && text[i + 1] == '\\' && text[i + 2] == 'u')
                                ? hex4(text + i + 3, n - i - 3) : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp & 0x3FF) << 10) + (static_cast<uint32_t>(low) & 0x3FF);
            i += 6;
        }
        unsigned char utf8[6];
        out.append(utf8, static_cast<uint32_t>(utf8codec::encode(cp, true, utf8) - utf8));
    }
    // The decoded text ends at its first zero byte.
    const unsigned char *d = out.getData();
    for (uint32_t k = start; k < out.getSize(); ++k)
        if (d[k] == 0) {
            out.setSize(k);
            break;
        }
}
