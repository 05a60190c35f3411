#include "text/Zd64.h"

#include <algorithm>
#include <cstring>

#include "core/strings/CStrings.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The value of the leading hexadecimal digits of [p, end).
uint64_t parseHex(const char *p, const char *end)
{
    uint64_t v = 0;
    for (; p < end && hexDigitValue(*p) >= 0; ++p)
        v = (v << 4) | static_cast<uint64_t>(hexDigitValue(*p));
    return v;
}

} // namespace

int64_t zd64::decimalToInt64(const char *text)
{
    if (!text)
        return 0;
    while (isSpace(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    uint64_t v = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + static_cast<uint64_t>(*text - '0');
        if (v > limit) {
            v = limit;
            while (text[1] >= '0' && text[1] <= '9')
                ++text;
        }
    }
    return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

void zd64::decimalToHalves(const char *text, uint32_t &low, uint32_t &high)
{
    splitHalves(decimalToInt64(text), low, high);
}

int64_t zd64::hexToInt64(const char *text)
{
    if (!text)
        return 0;
    const char *begin = text;
    const char *end = text + std::strlen(text);
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    if (end - begin > 8) {
        const uint64_t high = parseHex(begin, end - 8);
        const uint64_t low = parseHex(end - 8, end);
        return static_cast<int64_t>((high << 32) | (low & 0xFFFFFFFFu));
    }
    return static_cast<int64_t>(parseHex(begin, end) & 0xFFFFFFFFu);
}

int64_t zd64::octalToInt64(const char *text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    const char *end = text;
    while (*end && *end != ' ' && *end != '\t')
        ++end;
    uint64_t v = 0, scale = 1;
    for (const char *p = end; p > text; scale *= 8)
        v += static_cast<uint64_t>(static_cast<int64_t>(*--p - '0')) * scale;
    return static_cast<int64_t>(v);
}

void zd64::formatRadix(int64_t v, char *out, uint32_t radix, bool negative)
{
    if (radix < 2 || radix > 36)
        radix = 10;
    char *p = out;
    uint64_t magnitude = static_cast<uint64_t>(v);
    if (negative) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    char *digits = p;
    do {
        const uint32_t d = static_cast<uint32_t>(magnitude % radix);
        *p++ = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= radix;
    } while (magnitude);
    *p = 0;
    std::reverse(digits, p);
}

char *zd64::toText(int64_t v, char *out, uint32_t radix)
{
    formatRadix(v, out, radix, radix == 10 && v < 0);
    return out;
}

bool zd64::appendDecimal(int64_t v, StringBuffer &out)
{
    char text[24];
    return out.append(toText(v, text, 10));
}
