#include "net/socket/IpAddressText.h"

#include <cstdio>
#include <cstring>

#include "core/strings/CStrings.h"

bool formatIpv4Address(const unsigned char *bytes, StringBuffer &text)
{
    for (int i = 0; i < 4; ++i) {
        if (i)
            text.appendChar('.');
        text.appendUint32(bytes[i]);
    }
    return true;
}

bool isIpv4MappedAddress(const unsigned char *b)
{
    for (int i = 0; i < 10; ++i)
        if (b[i])
            return false;
    return b[10] == 0xFF && b[11] == 0xFF;
}

bool isIpv4CompatibleAddress(const unsigned char *b)
{
    for (int i = 0; i < 12; ++i)
        if (b[i])
            return false;
    const bool zero = !b[12] && !b[13] && !b[14];
    return !(zero && (b[15] == 0 || b[15] == 1));
}

bool formatIpv6Address(const unsigned char *b, StringBuffer &text)
{
    if (!b)
        return false;
    if (isIpv4MappedAddress(b) || isIpv4CompatibleAddress(b)) {
        text.append(isIpv4MappedAddress(b) ? "::ffff:" : "::");
        return formatIpv4Address(b + 12, text);
    }
    uint32_t g[8];
    for (int i = 0; i < 8; ++i)
        g[i] = (static_cast<uint32_t>(b[2 * i]) << 8) | b[2 * i + 1];
    int best = -1, bestLen = 0;
    for (int i = 0; i < 8; ++i) {
        int len = 0;
        while (i + len < 8 && g[i + len] == 0)
            ++len;
        if (len > bestLen) {
            best = i;
            bestLen = len;
        }
    }
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            text.append(i == 0 ? "::" : ":");
            i += bestLen - 1;
            continue;
        }
        text.appendHex(g[i], true, 0);
        if (i != 7)
            text.appendChar(':');
    }
    return true;
}

bool formatIpAddress(int32_t family, const unsigned char *bytes, StringBuffer &text)
{
    if (family == 23)
        return formatIpv6Address(bytes, text);
    if (family == 2)
        return formatIpv4Address(bytes, text);
    return false;
}

bool parseIpv4Text(const char *text, unsigned char *bytes)
{
    if (!text)
        return false;
    unsigned char out[4];
    int parts = 0;
    uint32_t part = 0;
    bool inPart = false;
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (!inPart) {
                if (parts == 4)
                    return false;
                ++parts;
                part = 0;
                inPart = true;
            }
            part = part * 10 + static_cast<uint32_t>(c - '0');
            if (part > 255)
                return false;
            out[parts - 1] = static_cast<unsigned char>(part);
        } else if (c == '.') {
            if (!inPart || parts >= 4)
                return false;
            inPart = false;
        } else {
            return false;
        }
    }
    if (parts < 4 || !inPart)
        return false;
    std::memcpy(bytes, out, 4);
    return true;
}

bool parseIpv6Text(const char *text, unsigned char *bytes)
{
    if (!text)
        return false;
    if (text[0] == ':' && text[1] != ':')
        return false;
    unsigned char out[16] = {};
    int filled = 0, gap = -1;
    uint32_t value = 0;
    bool digits = false;
    const char *groupStart = text;
    const char *p = text;
    for (; *p; ++p) {
        const int h = hexDigitValue(*p);
        if (h >= 0) {
            value = value * 16 + static_cast<uint32_t>(h);
            if (value > 0xFFFF)
                return false;
            digits = true;
            continue;
        }
        if (*p == ':') {
            if (digits) {
                if (filled + 2 > 16)
                    return false;
                out[filled++] = static_cast<unsigned char>(value >> 8);
                out[filled++] = static_cast<unsigned char>(value);
                value = 0;
                digits = false;
            } else if (p != text) {
                if (gap >= 0)
                    return false;
                gap = filled;
            }
            groupStart = p + 1;
            continue;
        }
        if (*p == '.') {
            if (filled + 4 > 16 || !parseIpv4Text(groupStart, out + filled))
                return false;
            filled += 4;
            digits = false;
            break;
        }
        return false;
    }
    if (digits) {
        if (filled + 2 > 16)
            return false;
        out[filled++] = static_cast<unsigned char>(value >> 8);
        out[filled++] = static_cast<unsigned char>(value);
    }
    if (gap >= 0) {
        const int tail = filled - gap;
        std::memmove(out + 16 - tail, out + gap, static_cast<size_t>(tail));
        std::memset(out + gap, 0, static_cast<size_t>(16 - tail - gap));
        filled = 16;
    }
    if (filled != 16)
        return false;
    std::memcpy(bytes, out, 16);
    return true;
}

bool isNumericIpAddress(const char *text, unsigned char *bytes)
{
    unsigned char tmp[16];
    if (parseIpv6Text(text, bytes ? bytes : tmp))
        return true;
    return parseIpv4Text(text, bytes ? bytes : tmp);
}

bool isNumericAddress(int32_t family, const char *text, unsigned char *bytes)
{
    if (family == 2)
        return parseIpv4Text(text, bytes);
    if (family == 23)
        return parseIpv6Text(text, bytes);
    return false;
}

bool scanDottedQuad(const char *text, unsigned char *bytes)
{
    int a, b, c, d;
    if (!text || std::sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4)
        return false;
    bytes[0] = static_cast<unsigned char>(a);
    bytes[1] = static_cast<unsigned char>(b);
    bytes[2] = static_cast<unsigned char>(c);
    bytes[3] = static_cast<unsigned char>(d);
    return true;
}
