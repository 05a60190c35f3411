#include "devvol/fat/FatTextIo.h"

#include <cstdarg>

namespace {

constexpr int OutputFlushAt = 61;

struct OutputBuffer {
    FatFile *file;
    int index = 0;      // -1 once a write failed
    int count = 0;
    uint8_t bytes[64];

    explicit OutputBuffer(FatFile *f) : file(f) {}

    void put(char16_t c)
    {
        if (c == u'\n')
            put(u'\r');
        if (index < 0)
            return;
        bytes[index++] = uint8_t(c);
        if (index >= OutputFlushAt)
            index = writeOut() ? 0 : -1;
        ++count;
    }

    bool writeOut()
    {
        uint32_t written = 0;
        return fatWrite(file, bytes, uint32_t(index), &written) == FatOk && written == uint32_t(index);
    }

    int finish() { return index >= 0 && writeOut() ? count : -1; }

    void repeat(char16_t c, int times)
    {
        for (int i = 0; i < times; ++i)
            put(c);
    }
};

void putString(OutputBuffer &out, const char16_t *text, int width, bool left)
{
    if (!text)
        text = u"";
    int length = 0;
    while (text[length])
        ++length;
    if (!left)
        out.repeat(u' ', width - length);
    for (int i = 0; i < length; ++i)
        out.put(text[i]);
    if (left)
        out.repeat(u' ', width - length);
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
        out.repeat(u' ', pad);
    if (negative)
        out.put(u'-');
    if (!left && zeroPad)
        out.repeat(u'0', pad);
    while (n)
        out.put(digits[--n]);
    if (left)
        out.repeat(u' ', pad);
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
    out.put(character);
    return out.finish();
}

int fatPutString(const char16_t *text, FatFile *file)
{
    OutputBuffer out(file);
    while (*text)
        out.put(*text++);
    return out.finish();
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
            out.put(c);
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
            out.put(char16_t(va_arg(args, int)));
            continue;
        case u'B': radix = 2; break;
        case u'O': radix = 8; break;
        case u'D':
        case u'U': radix = 10; break;
        case u'X': radix = 16; break;
        default:
            out.put(c);
            continue;
        }
        uint32_t value = va_arg(args, uint32_t);
        bool negative = type == u'D' && int32_t(value) < 0;
        if (negative)
            value = 0u - value;
        putNumber(out, value, radix, negative, c == u'x', width, zeroPad, left);
    }
    va_end(args);
    return out.finish();
}
