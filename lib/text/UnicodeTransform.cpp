#include "text/UnicodeTransform.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "text/TextStage.h"
#include "core/strings/Utf8Codec.h"
#include "text/UtfBlocks.h"

std::atomic<bool> fourByteUtf8Allowed{true};

namespace {

bool fourByteAllowed() { return fourByteUtf8Allowed.load(std::memory_order_relaxed); }

// Bytes a lead byte announces (1 for a stray continuation byte).
uint32_t announcedLength(unsigned char lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    return lead < 0xFC ? 5 : 6;
}

uint32_t packUtf16(uint32_t cp)
{
    if (cp < 0x10000)
        return cp;
    const uint32_t v = cp - 0x10000;
    return (0xD800 | (v >> 10)) | ((0xDC00 | (v & 0x3FF)) << 16);
}

} // namespace

bool isLegalUtf8Sequence(const unsigned char *seq, uint32_t length)
{
    if (!seq || length < 1 || length > 4)
        return false;
    uint32_t cp = 0;
    return utf8codec::decode(seq, length, cp) == length;
}

int utf8SequenceLength(const unsigned char *text, int available)
{
    if (!text || available <= 0)
        return 0;
    const int announced = static_cast<int>(announcedLength(text[0]));
    if (announced > available)
        return available;
    return isLegalUtf8Sequence(text, static_cast<uint32_t>(announced)) ? announced : 1;
}

uint32_t decodeUtf8Char(const char *text, uint32_t &pos)
{
    if (!text)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text) + pos;
    if (p[0] == 0)
        return 0;
    // Never look past the terminating NUL.
    size_t avail = 1;
    while (avail < 6 && p[avail] != 0)
        ++avail;
    uint32_t cp = 0;
    const uint32_t n = utf8codec::decode(p, avail, cp);
    if (n) {
        pos += n;
        return packUtf16(cp);
    }
    // A NUL that cuts an otherwise sound sequence ends the text.
    const uint32_t want = announcedLength(p[0]);
    if (want > 1 && want <= 4 && avail < want) {
        size_t i = 1;
        while (i < avail && (p[i] & 0xC0) == 0x80)
            ++i;
        if (i == avail) {
            pos += static_cast<uint32_t>(avail);
            return 0;
        }
    }
    pos += 1;
    return 0xFFFD;
}

bool encodeUtf8Char(uint32_t codePoint, unsigned char *out, uint32_t &outLen)
{
    outLen = 0;
    if (!out)
        return false;
    outLen = static_cast<uint32_t>(utf8codec::encode(codePoint, fourByteAllowed(), out) - out);
    return true;
}

namespace {

template <class Units>
bool decodeToUtf32(const unsigned char *p, size_t n, DataBuffer &out)
{
    bool ok = true;
    const bool room = convertInChunks(
        out, n, [](size_t k) { return 4 * k + 24; },
        [=](size_t i, size_t end, unsigned char *&o) { return utfblocks::decodeUtf8<Units>(p, i, end, n, o); },
        [&](size_t i) {
            ok = false; // the bad byte is skipped, what follows is read again
            return i + 1;
        });
    return room && ok;
}

} // namespace

bool utf8ToUtf32(bool bigEndian, const char *utf8, uint32_t byteCount, DataBuffer &out)
{
    if (!utf8 || byteCount == 0)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    return bigEndian ? decodeToUtf32<utfblocks::Utf32<true>>(p, byteCount, out)
                     : decodeToUtf32<utfblocks::Utf32<false>>(p, byteCount, out);
}

bool utf8ToUtf32Db(bool bigEndian, const DataBuffer &in, DataBuffer &out)
{
    return utf8ToUtf32(bigEndian, reinterpret_cast<const char *>(in.getData()), in.getSize(), out);
}

bool utf32ToUtf8(const unsigned char *utf32le, uint32_t unitCount, DataBuffer &out)
{
    if (!utf32le)
        return true;
    const bool fourByte = fourByteAllowed();
    const auto encode = [=](size_t i, size_t end, unsigned char *&out8) {
        unsigned char *o = out8;
        for (; i < end; i += 4) {
            const uint32_t cp = utf8codec::load32le(utf32le + i);
            if (cp < 0x80)
                *o++ = static_cast<unsigned char>(cp);
            else
                o = utf8codec::encode(cp, fourByte, o);
        }
        out8 = o;
        return i;
    };
    return convertInChunks(
        out, 4 * size_t(unitCount), [](size_t k) { return k / 4 * 6; }, encode, [](size_t i) { return i; });
}

bool utf32ToUtf8Db(const DataBuffer &in, DataBuffer &out)
{
    const uint32_t n = in.getSize();
    if (n == 0)
        return true;
    if (n < 4)
        return false;
    return utf32ToUtf8(in.getData(), n / 4, out);
}

bool utf8ToSurrogateForm(StringBuffer &text, bool &converted)
{
    converted = false;
    const auto *p = reinterpret_cast<const unsigned char *>(text.getString());
    const uint32_t n = text.getSize();
    uint32_t first = 0;
    while (first < n && p[first] < 0xF0)
        ++first;
    if (first == n)
        return true;
    DataBuffer rewritten;
    TextStage<256> stage(rewritten);
    stage.putBytes(p, first);
    for (uint32_t i = first; i < n;) {
        if (p[i] < 0xF0) {
            stage.put(p[i++]);
            continue;
        }
        uint32_t cp = 0;
        const uint32_t len = utf8codec::decode(p + i, n - i, cp);
        if (len == 4)
            stage.advanceTo(utf8codec::encode(cp, false, stage.room(6)));
        i += len ? len : 1; // a lead byte that starts no character is dropped
    }
    if (!stage.flush())
        return false;
    converted = true;
    text.weakClear();
    return text.appendN(rewritten.getData(), rewritten.getSize());
}

char *copyWellFormedUtf8(const unsigned char *src, uint32_t n, char *dst)
{
    if (!dst)
        return nullptr;
    char *o = dst;
    for (uint32_t i = 0; src && i < n;) {
        uint32_t cp = 0;
        const uint32_t len = utf8codec::decode(src + i, n - i, cp);
        if (!len) {
            ++i;
            continue;
        }
        for (uint32_t k = 0; k < len; ++k)
            *o++ = static_cast<char>(src[i + k]);
        i += len;
    }
    *o = 0;
    return o;
}
