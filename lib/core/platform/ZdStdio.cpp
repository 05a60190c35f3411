// The formatting and scanning cores of _zdStdio.
#include "core/platform/ZdStdio.h"

#include <cstring>

#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"

namespace {

// A zero-padded field is built in a work area of this many characters.
const uint32_t kMaxPaddedWidth = 75;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isFormatSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Width digits after '%': the width, and whether they began with '0'.
uint32_t readWidth(const char *&cursor, bool &zeroPad)
{
    zeroPad = *cursor == '0';
    uint32_t width = 0;
    while (isDigit(*cursor)) {
        if (width < 100000)
            width = width * 10 + uint32_t(*cursor - '0');
        ++cursor;
    }
    return width;
}

// The digits of a numeric conversion into text; 0 for a letter that is not one.
uint32_t numberText(char letter, const void *arg, char *text)
{
    switch (letter) {
    case 'd': return intToDecimal(*static_cast<const int32_t *>(arg), text);
    case 'u': return uintToDecimal(*static_cast<const uint32_t *>(arg), text);
    case 'b': return uintToDecimal(*static_cast<const uint8_t *>(arg), text);
    case 'w': return uintToDecimal(*static_cast<const uint16_t *>(arg), text);
    case 'x': return hex32LowerTrim(*static_cast<const uint32_t *>(arg), text);
    case 'X': return hex32UpperTrim(*static_cast<const uint32_t *>(arg), text);
    default: return 0;
    }
}

// Zeros go after the sign, so "%05d" of -5 is "-0005".
uint32_t zeroPad(char *text, uint32_t len, uint32_t width)
{
    if (width > kMaxPaddedWidth)
        width = kMaxPaddedWidth;
    if (len >= width)
        return len;
    uint32_t sign = text[0] == '-' ? 1 : 0;
    uint32_t pad = width - len;
    std::memmove(text + sign + pad, text + sign, len - sign + 1);
    std::memset(text + sign, '0', pad);
    return width;
}

} // namespace

uint32_t _zdStdio::formatField(char *out, uint32_t room, const char *&cursor, const void *arg)
{
    if (!out || !cursor || !arg || room == 0)
        return 0;
    const char *p = cursor;
    bool pad = false;
    uint32_t width = readWidth(p, pad);
    char letter = *p;
    const char *text;
    uint32_t len;
    char number[kMaxPaddedWidth + 1];
    if (letter == 's') {
        text = static_cast<const char *>(arg);
        len = uint32_t(std::strlen(text));
        // For strings the width is a maximum that callers rely on to cut.
        if (width > 0 && width < len)
            len = width;
    } else {
        len = numberText(letter, arg, number);
        if (len == 0)
            return 0;
        if (pad)
            len = zeroPad(number, len, width);
        text = number;
    }
    if (len > room - 1)
        len = room - 1;
    std::memcpy(out, text, len);
    out[len] = 0;
    cursor = p + 1;
    return len;
}

void _zdStdio::vsnprintf(char *buffer, uint32_t size, const char *format, uint32_t count, const void *const *args)
{
    if (!args || !buffer || !format || size == 0 || count == 0)
        return;
    uint32_t pos = 0;
    uint32_t room = size;
    uint32_t argIndex = 0;
    const char *f = format;
    while (*f) {
        if (room == 0) {
            buffer[size - 1] = 0;
            return;
        }
        if (*f != '%') {
            buffer[pos++] = *f++;
            --room;
            continue;
        }
        // A trailing '%' is dropped; a field beyond the arguments ends the output there.
        if (!f[1] || argIndex >= count)
            break;
        ++f;
        uint32_t n = formatField(buffer + pos, room, f, args[argIndex++]);
        pos += n;
        room -= n;
    }
    if (pos >= size)
        pos = size - 1;
    buffer[pos] = 0;
}

bool _zdStdio::scanField(const char *&input, const char *&format, void *arg)
{
    if (!input || !format || !arg)
        return false;
    const char *f = format;
    bool unusedZeroFlag = false;
    uint32_t width = readWidth(f, unusedZeroFlag);
    uint32_t consumed = 0;
    switch (*f) {
    case 's': {
        StringBuffer *sb = static_cast<StringBuffer *>(arg);
        sb->clear();
        if (width)
            consumed = uint32_t(strnlen(input, width));
        else
            while (input[consumed] && !isFormatSpace(input[consumed]))
                ++consumed;
        if (consumed)
            sb->appendN(input, consumed);
        break;
    }
    case 'u':
        *static_cast<uint32_t *>(arg) = width ? parseDecimalN(input, width, &consumed) : scanUnsigned(input, &consumed);
        break;
    case 'd':
        *static_cast<int32_t *>(arg) = width ? scanSignedN(input, width, &consumed) : scanSigned(input, &consumed);
        break;
    case 'b':
        *static_cast<uint8_t *>(arg) =
            uint8_t(width ? parseDecimalN(input, width, &consumed) : scanUnsigned(input, &consumed));
        break;
    case 'x':
    case 'X':
        *static_cast<uint32_t *>(arg) = width ? scanHexN(input, width, &consumed) : scanHex(input, &consumed);
        break;
    case 'o':
        if (width)
            return false;
        *static_cast<int32_t *>(arg) = scanOctal(input, &consumed);
        break;
    default: return false;
    }
    if (consumed == 0)
        return false;
    input += consumed;
    format = f + 1;
    return true;
}

uint32_t _zdStdio::vsscanf(const char *input, const char *format, uint32_t count, void *const *args)
{
    if (!args || !input || !format || count == 0)
        return 0;
    const char *in = input;
    const char *f = format;
    uint32_t fields = 0;
    while (*f) {
        if (isFormatSpace(*f)) {
            while (isFormatSpace(*in))
                ++in;
            ++f;
        } else if (*f == '%') {
            if (!f[1])
                break;
            ++f;
            if (!scanField(in, f, args[fields]))
                break;
            ++fields;
        } else {
            if (*in != *f)
                break;
            ++in;
            ++f;
        }
        if (fields == count || !*in)
            break;
    }
    return fields;
}
