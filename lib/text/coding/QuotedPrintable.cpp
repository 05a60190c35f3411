// Quoted-printable (RFC 2045): soft breaks at maxLineLen, blanks escaped only
// at a line end, a line-leading '.' and "From " escaped.
#include <cstdlib>
#include <cstring>

#include "os/io/Output.h"
#include "core/strings/CStrings.h"
#include "text/coding/ContentCoding.h"

namespace {

const char kHex[] = "0123456789ABCDEF";

// Digits are read by their low seven bits.
int hexValue(unsigned char c) { return hexDigitValue(c & 0x7F); }

// Staging area of 2000 bytes in front of a writer (a StringBuffer or a sink);
// after a failed write nothing more is written.
template <typename Write>
class QpOut {
public:
    explicit QpOut(Write write) : m_write(write) {}
    // A full area is written out only when the next character arrives, so up to 2000 characters
    // can be waiting after the last put. Each encoder therefore has to finish with flush.
    void put(char c)
    {
        if (m_used == sizeof(m_area))
            flush();
        m_area[m_used++] = c;
    }
    void escape(unsigned char b)
    {
        put('=');
        put(kHex[b >> 4]);
        put(kHex[b & 15]);
    }
    void softBreak()
    {
        put('=');
        put('\r');
        put('\n');
    }
    // The area is emptied even if the write failed, so put always has room. The result covers all
    // writes so far, not just this one.
    bool flush()
    {
        if (m_used && m_ok)
            m_ok = m_write(m_area, m_used);
        m_used = 0;
        return m_ok;
    }

private:
    Write m_write;
    char m_area[2000];
    uint32_t m_used = 0;
    bool m_ok = true;
};

// The returned function holds a reference, so out must outlive the sink built on it.
auto appendTo(StringBuffer &out)
{
    return [&out](const char *text, uint32_t k) { return out.appendN(text, k); };
}

// Also false when fewer than two bytes remain, so callers may pass i + 1 at the end of the input.
bool crlfAt(const unsigned char *p, uint32_t n, uint32_t i) { return i + 1 < n && p[i] == '\r' && p[i + 1] == '\n'; }

} // namespace

// Copies what may stand literally, escapes the rest and tracks the column in col. With maxLineLen
// 76 the limit is 75, which leaves the 76th column for the '=' of a soft break. The caller has to
// flush the sink afterwards.
template <typename Sink>
void ContentCoding::encodeQp(const unsigned char *p, uint32_t n, Sink &sink)
{
    const uint32_t limit = m_maxLineLen - 1;
    uint32_t col = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        // This test comes first because '.' and 'F' would also pass the printable branch below. It
        // applies after soft breaks as well, since col is 0 there too. A leading "From " becomes
        // "=46rom ".
        if (col == 0 && (b == '.' || (b == 'F' && i + 4 < n && std::memcmp(p + i + 1, "rom ", 4) == 0))) {
            sink.escape(b);
            col += 3;
        } else if ((b >= 33 && b <= 60) || (b >= 62 && b <= 126)) {
            sink.put(static_cast<char>(b));
            ++col;
        } else if ((b == ' ' || b == '\t') && i + 1 < n && !crlfAt(p, n, i + 1)) {
            // A blank followed by CRLF, or at the very end, doesn't get here and is escaped
            // further down as =20 or =09, because trailing blanks can be lost in transport.
            sink.put(static_cast<char>(b));
            ++col;
        } else if (crlfAt(p, n, i)) {
            // Only a full CRLF is a line end and is passed through; a lone CR or LF is escaped as
            // =0D or =0A.
            sink.put('\r');
            sink.put('\n');
            ++i;
            col = 0;
            continue;
        } else {
            // An escape must not be torn apart or run past the limit. With limit 75 it still fits
            // at column 72, ending at 75; from 73 on the line is broken first.
            if (col >= limit - 2) {
                sink.softBreak();
                col = 0;
            }
            sink.escape(b);
            col += 3;
        }
        // No soft break is needed where the input's own CRLF ends the line next.
        if (col >= limit && !crlfAt(p, n, i + 1)) {
            sink.softBreak();
            col = 0;
        }
    }
}

bool ContentCoding::encodeQuotedPrintable(const void *bytes, uint32_t n, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    QpOut sink(appendTo(out));
    encodeQp(static_cast<const unsigned char *>(bytes), n, sink);
    return sink.flush();
}

// Same encoding as encodeQuotedPrintable, but the text goes to out in blocks of at most 2000 bytes
// instead of being collected in memory.
bool ContentCoding::encodeQuotedPrintableToOutput(const void *bytes, uint32_t n, _zdOutput &out,
                                                  _zdIoParams &params, LogBase &log)
{
    if (!bytes || !n)
        return true;
    QpOut sink([&](const char *text, uint32_t k) { return out.writeBytes(text, k, params, log); });
    encodeQp(static_cast<const unsigned char *>(bytes), n, sink);
    return sink.flush();
}

// The caller frees the malloc block. nullptr stands for empty input as well as for failure, and
// outLen is required.
char *ContentCoding::encodeQuotedPrintableAlloc(const void *bytes, uint32_t n, uint32_t *outLen)
{
    if (!outLen)
        return nullptr;
    *outLen = 0;
    if (!bytes || !n)
        return nullptr;
    StringBuffer sb;
    if (!encodeQuotedPrintable(bytes, n, sb))
        return nullptr;
    auto *block = static_cast<char *>(std::malloc(sb.getSize() + 1));
    if (!block)
        return nullptr;
    // The extra byte copies the terminating zero, which *outLen doesn't count.
    std::memcpy(block, sb.getString(), sb.getSize() + 1);
    *outLen = sb.getSize();
    return block;
}

bool ContentCoding::encodeQuotedPrintableStrict(const void *bytes, uint32_t n, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    const auto *p = static_cast<const unsigned char *>(bytes);
    const uint32_t limit = m_maxLineLen - 1;
    QpOut sink(appendTo(out));
    uint32_t col = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        // Blanks, CR and LF are escaped here too, so the input's line ends become =0D=0A and the
        // only real line breaks in the output are soft ones.
        if (b < '!' || b > '~' || b == ';' || b == '=') {
            sink.escape(b);
            col += 3;
        } else {
            sink.put(static_cast<char>(b));
            ++col;
        }
        if (col >= limit && !crlfAt(p, n, i + 1)) {
            sink.softBreak();
            col = 0;
        }
    }
    return sink.flush();
}

// Works line by line: trailing blanks are trimmed, escapes decoded, and CRLF is written after each
// line that had an LF, unless it ended in '='. So "a=3Db \r\nc=\r\nd" gives "a=b", CRLF, "cd", and
// a lone LF becomes CRLF. The text stops at its first zero byte; null or empty text returns false.
bool ContentCoding::decodeQuotedPrintable(const char *text, uint32_t n, DataBuffer &out)
{
    if (!text)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const void *nul = std::memchr(p, 0, n);
    if (nul)
        n = static_cast<uint32_t>(static_cast<const unsigned char *>(nul) - p);
    if (n == 0)
        return false;
    unsigned char area[2000];
    uint32_t used = 0;
    bool ok = true;
    auto put = [&](unsigned char b) {
        if (used == sizeof(area)) {
            ok = out.append(area, used) && ok;
            used = 0;
        }
        area[used++] = b;
    };
    // Line ends, blanks and '=' are recognized by their low seven bits, so 0xBD acts as '='. Other
    // bytes are stored with all eight bits.
    auto low = [](unsigned char b) { return static_cast<unsigned char>(b & 0x7F); };
    for (uint32_t start = 0; start < n;) {
        uint32_t end = start;
        while (end < n && low(p[end]) != '\n')
            ++end;
        const bool hadLf = end < n;
        const uint32_t next = hadLf ? end + 1 : end;
        uint32_t stop = next;
        while (stop > start && (low(p[stop - 1]) == '\r' || low(p[stop - 1]) == '\n' || low(p[stop - 1]) == ' '
                                || low(p[stop - 1]) == '\t'))
            --stop;
        if (stop == start) {
            // A line of blanks keeps them; only its line end goes.
            stop = next;
            while (stop > start && (low(p[stop - 1]) == '\r' || low(p[stop - 1]) == '\n'))
                --stop;
        }
        bool soft = false;
        for (uint32_t i = start; i < stop; ++i) {
            const unsigned char b = p[i];
            if (low(b) != '=') {
                put(b);
                continue;
            }
            // An '=' that is last after trimming is a soft break, so blanks between it and the
            // line end do no harm.
            if (i + 1 == stop) {
                soft = true;
                break;
            }
            // "=FFFFFF" followed by two digits is one nine-character escape.
            if (i + 6 < stop && std::memcmp(p + i + 1, "FFFFFF", 6) == 0) {
                // "=FFFFFFE9" yields the single byte E9, and a missing digit counts as 0. Skipping
                // 8 may move i past stop, which just ends the loop.
                const int hi = i + 7 < stop ? hexValue(p[i + 7]) : -1;
                const int lo = i + 8 < stop ? hexValue(p[i + 8]) : -1;
                put(static_cast<unsigned char>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo)));
                i += 8;
                continue;
            }
            const int hi = i + 1 < stop ? hexValue(p[i + 1]) : -1;
            const int lo = i + 2 < stop ? hexValue(p[i + 2]) : -1;
            // Without two hex digits the '=' is kept, and what follows is read as ordinary text.
            if (hi < 0 || lo < 0) {
                put(b);
                continue;
            }
            put(static_cast<unsigned char>((hi << 4) | lo));
            i += 2;
        }
        if (hadLf && !soft) {
            put('\r');
            put('\n');
        }
        start = next;
    }
    return (used == 0 || out.append(area, used)) && ok;
}

// Ignores line structure: blanks and line ends are skipped wherever they stand, so "a b" gives
// "ab" and a space survives only as =20. Unlike decodeQuotedPrintable, null or empty text is a
// success.
bool ContentCoding::decodeQuotedPrintableSimple(const char *text, uint32_t n, DataBuffer &out)
{
    if (!text || !n)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    unsigned char area[2000];
    uint32_t used = 0;
    bool ok = true;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n')
            continue;
        unsigned char v = b;
        if (b == '=' && i + 2 < n && hexValue(p[i + 1]) >= 0 && hexValue(p[i + 2]) >= 0) {
            v = static_cast<unsigned char>((hexValue(p[i + 1]) << 4) | hexValue(p[i + 2]));
            i += 2;
        }
        area[used++] = v;
        // Emptying the area as soon as it is full keeps the store above within bounds.
        if (used == sizeof(area)) {
            ok = out.append(area, used) && ok;
            used = 0;
        }
    }
    return (used == 0 || out.append(area, used)) && ok;
}
