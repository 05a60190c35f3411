#include "xml/XmlReferences.h"

#include <cstring>

namespace xmlrefs {

namespace {

struct Named {
    const char *name;
    uint32_t len;
    char c;
};
constexpr Named kNamed[] = {{"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''}};

uint32_t encodeUtf8(uint32_t cp, char *out)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// p points after "&#"; the reference's length from there (through ';'), 0 when it is not one.
uint32_t numericReference(const char *p, const char *end, uint32_t &cp)
{
    const bool hex = p < end && (*p == 'x' || *p == 'X');
    const char *q = hex ? p + 1 : p;
    const char *digits = q;
    uint32_t v = 0;
    for (; q < end; ++q) {
        const int d = hex ? hexValue(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
        if (d < 0)
            break;
        v = v * (hex ? 16 : 10) + uint32_t(d);
        if (v > 0x10FFFF)
            return 0;
    }
    if (q == digits || q >= end || *q != ';')
        return 0;
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    cp = v;
    return uint32_t(q + 1 - p);
}

bool isRawStop(char c, Raw raw) { return c == '\r' || (raw == Raw::Attribute && (c == '\n' || c == '\t')); }

} // namespace

bool appendNormalised(StringBuffer &out, const char *text, uint32_t n, Raw raw)
{
    const char *end = text + n;
    const char *run = text;
    for (const char *p = text; p < end; ++p) {
        if (!isRawStop(*p, raw))
            continue;
        if ((p > run && !out.appendN(run, uint32_t(p - run))) || !out.appendChar(raw == Raw::Text ? '\n' : ' '))
            return false;
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        run = p + 1;
    }
    return run >= end || out.appendN(run, uint32_t(end - run));
}

bool appendDecoded(StringBuffer &out, const char *text, uint32_t n, Raw raw)
{
    const char *end = text + n;
    const char *run = text;
    const char *amp = static_cast<const char *>(std::memchr(text, '&', n));
    while (amp) {
        const char *p = amp + 1;
        const uint32_t left = uint32_t(end - p);
        char decoded[4];
        uint32_t decodedLen = 0;
        uint32_t refLen = 0;
        if (left > 0 && *p == '#') {
            uint32_t cp = 0;
            if (const uint32_t k = numericReference(p + 1, end, cp)) {
                refLen = k + 1;
                decodedLen = encodeUtf8(cp, decoded);
            }
        } else {
            for (const Named &e : kNamed)
                if (left >= e.len && std::memcmp(p, e.name, e.len) == 0) {
                    refLen = e.len;
                    decoded[0] = e.c;
                    decodedLen = 1;
                    break;
                }
        }
        if (refLen) {
            if ((amp > run && !appendNormalised(out, run, uint32_t(amp - run), raw)) ||
                !out.appendN(decoded, decodedLen))
                return false;
            run = p + refLen;
        }
        amp = static_cast<const char *>(std::memchr(p, '&', uint32_t(end - p)));
    }
    return run >= end || appendNormalised(out, run, uint32_t(end - run), raw);
}

} // namespace xmlrefs
