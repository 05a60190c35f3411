#include "devvol/fat/FatTextIo.h"

#include <cstdarg>

namespace {

constexpr int OutputFlushAt = 61;
constexpr int MaxWidth = 1 << 20;

struct OutputBuffer {
    FatFile *file;
    int index = 0;      // -1 once a write failed
    int count = 0;
    uint8_t bytes[64];

    explicit OutputBuffer(FatFile *f) : file(f) {}
};

bool writeOut(OutputBuffer &out)
{
    uint32_t written = 0;
    return fatWrite(out.file, out.bytes, uint32_t(out.index), &written) == FatOk && written == uint32_t(out.index);
}

// Stores one character (a line feed as CR LF), writing the buffer out when it fills.
void fatBufferChar(OutputBuffer &out, char16_t c)
{
    if (c == u'\n')
        fatBufferChar(out, u'\r');
    if (out.index < 0)
        return;
    out.bytes[out.index++] = uint8_t(c);
    if (out.index >= OutputFlushAt)
        out.index = writeOut(out) ? 0 : -1;
    ++out.count;
}

int finish(OutputBuffer &out) { return out.index >= 0 && writeOut(out) ? out.count : -1; }

void repeat(OutputBuffer &out, char16_t c, int times)
{
    for (int i = 0; i < times; ++i)
        fatBufferChar(out, c);
}

void putString(OutputBuffer &out, const char16_t *text, int width, bool left)
{
    if (!text)
        text = u"";
    int length = 0;
    while (text[length])
        ++length;
    if (!left)
        repeat(out, u' ', width - length);
    for (int i = 0; i < length; ++i)
        fatBufferChar(out, text[i]);
    if (left)
        repeat(out, u' ', width - length);
}

// The sign goes before zero padding and after space padding: "-0005", "   -5".
void putNumber(OutputBuffer &out, uint32_t value, uint32_t radix, bool negative, bool lowerHex,
               int width, bool zeroPad, bool left)
{
    char16_t digits[16];
    int n = 0;
    do {
        uint32_t d = value % radix;
        value /= radix;
        digits[n++] = char16_t(d < 10 ? '0' + d : (lowerHex ? 'a' : 'A') + d - 10);
    } while (value && n < 16);
    int pad = width - n - (negative ? 1 : 0);
    if (!left && !zeroPad)
        repeat(out, u' ', pad);
    if (negative)
        fatBufferChar(out, u'-');
    if (!left && zeroPad)
        repeat(out, u'0', pad);
    while (n)
        fatBufferChar(out, digits[--n]);
    if (left)
        repeat(out, u' ', pad);
}

} // namespace

char16_t *fatGetLine(char16_t *buffer, int size, FatFile *file)
{
    if (size < 1)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        uint8_t c;
        uint32_t got = 0;
        fatRead(file, &c, 1, &got);
        if (got != 1)
            break;
        if (c == '\r')
            continue;
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return n ? buffer : nullptr;
}

int fatPutChar(char16_t character, FatFile *file)
{
    OutputBuffer out(file);
    fatBufferChar(out, character);
    return finish(out);
}

int fatPutString(const char16_t *text, FatFile *file)
{
    OutputBuffer out(file);
    while (*text)
        fatBufferChar(out, *text++);
    return finish(out);
}

int fatPrintf(FatFile *file, const char16_t *format, ...)
{
    OutputBuffer out(file);
    va_list args;
    va_start(args, format);
    for (;;) {
        char16_t c = *format++;
        if (!c)
            break;
        if (c != u'%') {
            fatBufferChar(out, c);
            continue;
        }
        bool zeroPad = false, left = false;
        c = *format++;
        if (c == u'0') {
            zeroPad = true;
            c = *format++;
        } else if (c == u'-') {
            left = true;
            c = *format++;
        }
        int width = 0;
        for (; c >= u'0' && c <= u'9'; c = *format++)
            if (width < MaxWidth)   // more digits than that would overflow the count
                width = width * 10 + (c - u'0');
        if (c == u'l' || c == u'L')
            c = *format++;
        if (!c)
            break;
        char16_t type = (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
        uint32_t radix;
        switch (type) {
        case u'S':
            putString(out, va_arg(args, const char16_t *), width, left);
            continue;
        case u'C':
            fatBufferChar(out, char16_t(va_arg(args, int)));
            continue;
        case u'B': radix = 2; break;
        case u'O': radix = 8; break;
        case u'D':
        case u'U': radix = 10; break;
        case u'X': radix = 16; break;
        default:
            fatBufferChar(out, c);
            continue;
        }
        uint32_t value = va_arg(args, uint32_t);
        bool negative = type == u'D' && int32_t(value) < 0;
        if (negative)
            value = 0u - value;
        putNumber(out, value, radix, negative, c == u'x', width, zeroPad, left);
    }
    va_end(args);
    return finish(out);
}
