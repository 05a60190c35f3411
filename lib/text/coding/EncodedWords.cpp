// RFC 2047 encoded words ("=?charset?Q?text?=", "=?charset?B?text?=") and
// RFC 2231 parameter values.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "core/strings/UrlEncode.h"
#include "text/ZdCharset.h"
#include "text/coding/ContentCoding.h"
#include "core/strings/CStrings.h"

namespace {

// Upper-case digits: a byte such as 0xE9 goes out as =E9, while decoding takes whatever
// hexDigitValue accepts.
const char kHex[] = "0123456789ABCDEF";

// Printable ASCII that may stand for itself in Q text: '!' to '~' except '=', '?' and '_', which
// have a meaning of their own inside an encoded word. The decoder uses the same test to decide
// which characters it lets through.
bool qKeeps(unsigned char c)
{
    return (c >= 0x21 && c <= 0x3C) || c == 0x3E || (c >= 0x40 && c <= 0x5E) || (c >= 0x60 && c <= 0x7E);
}

// Returns a zero-terminated malloc block that the caller frees, or nullptr with *outLen at 0 when
// the input is empty or memory runs out. With escapeComma, "a b," becomes "a_b=2C".
char *qEncode(const void *bytes, uint32_t n, bool escapeComma, uint32_t *outLen)
{
    if (outLen)
        *outLen = 0;
    if (!bytes || !n)
        return nullptr;
    // Worst case is three characters for each byte plus the final zero. The 64-bit factor keeps
    // the product from wrapping for a large 32-bit n.
    auto *block = static_cast<char *>(std::malloc(3ull * n + 1));
    if (!block)
        return nullptr;
    const auto *p = static_cast<const unsigned char *>(bytes);
    char *o = block;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // A space is written as '_', so a real underscore has to go out as =5F; otherwise decoding
        // would turn it into a space.
        if (c == ' ') {
            *o++ = '_';
        } else if (qKeeps(c) && c != '_' && !(escapeComma && c == ',')) {
            *o++ = static_cast<char>(c);
        } else {
            *o++ = '=';
            *o++ = kHex[c >> 4];
            *o++ = kHex[c & 15];
        }
    }
    *o = 0;
    if (outLen)
        *outLen = static_cast<uint32_t>(o - block);
    return block;
}

// An empty range counts as blank too, so callers may pass the zero-length gap between two adjacent
// words.
bool onlyBlanks(const char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\t')
            return false;
    return true;
}

// Decides whether text may stay plain. For code pages 50220 to 50225 non-ASCII characters are made
// of 7-bit bytes, so the high bit alone would miss them and ESC, '[' or '$' counts as a sign as
// well. For the others a bare CR or LF also forces encoding.
bool needsBEncoding(const unsigned char *p, uint32_t n, int32_t codePage)
{
    const bool jis = codePage >= 50220 && codePage <= 50225;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c >= 0x80 || (jis ? (c == 0x1B || c == '[' || c == '$') : (c == '\r' || c == '\n')))
            return true;
    }
    return false;
}

// One encoded word found in text at or after from.
struct Word {
    size_t start = 0;       // the "=?"
    size_t end = 0;         // past the "?="
    std::string charset;
    bool b = false;
    size_t textStart = 0, textEnd = 0;
};

// False when there is no "=?" (found stays false) or the word is malformed.
bool nextWord(const char *s, size_t n, size_t from, Word &w, bool &found)
{
    const char *at = nullptr;
    // The bound is written as i + 1 < n, not i < n - 1, so that an empty text doesn't wrap the
    // unsigned length.
    for (size_t i = from; i + 1 < n; ++i)
        if (s[i] == '=' && s[i + 1] == '?') {
            at = s + i;
            break;
        }
    found = at != nullptr;
    if (!at)
        return false;
    w.start = static_cast<size_t>(at - s);
    size_t i = w.start + 2;
    const size_t nameStart = i;
    while (i < n && s[i] != '?')
        ++i;
    // Here i is at the '?' after the charset; the form letter, another '?' and at least one more
    // character must follow. In "=?utf-8?Q?hi?=" the name is at 2 to 6, i is 7, s[9] is '?' and
    // the text starts at 10.
    if (i + 3 >= n || s[i + 2] != '?')
        return false;
    w.charset.assign(s + nameStart, i - nameStart);
    // "8bit" isn't a charset that could be converted from, so its bytes are taken as UTF-8.
    if (strcasecmp(w.charset.c_str(), "8bit") == 0)
        w.charset = "utf-8";
    // Any form letter other than B or b is treated as Q.
    w.b = s[i + 1] == 'B' || s[i + 1] == 'b';
    w.textStart = i + 3;
    // The search begins past the '?' in front of the text. Otherwise a Q text that starts with an
    // escape, as in "?Q?=41?=", would seem to end at once at that "?=".
    for (size_t k = w.textStart; k + 1 < n; ++k)
        if (s[k] == '?' && s[k + 1] == '=') {
            w.textEnd = k;
            w.end = k + 2;
            return true;
        }
    return false;
}

// The decoded bytes of one word's text.
void decodeWordText(const char *text, size_t n, bool b, DataBuffer &out)
{
    // An empty text must stop here: qDecodeAlloc takes length 0 as a request to measure the string
    // and would decode on past the word.
    if (n == 0)
        return;
    if (b) {
        DataBuffer bytes;
        ContentCoding::decodeBase64ToDb(text, static_cast<uint32_t>(n), bytes);
        out.appendDb(bytes);
        return;
    }
    uint32_t len = 0;
    unsigned char *block = ContentCoding::qDecodeAlloc(text, static_cast<uint32_t>(n), &len);
    if (block)
        out.append(block, len);
    std::free(block);
}

// "=?charset?X?text?=" around an encoded text (which is freed); a missing
// charset name means UTF-8.
bool appendWrappedWord(const char *charset, const char *form, char *encoded, uint32_t len, StringBuffer &out)
{
    if (!charset || !*charset)
        charset = "utf-8";
    // With "utf-8", "?Q?" and the text "a_b" this yields "=?utf-8?Q?a_b?=".
    out.append3("=?", charset, form);
    out.appendN(encoded ? encoded : "", len);
    std::free(encoded);
    return out.append("?=");
}

} // namespace

// The block comes from malloc and belongs to the caller; empty input gives nullptr.
char *ContentCoding::qEncodeAlloc(const void *bytes, uint32_t n, uint32_t *outLen)
{
    return qEncode(bytes, n, false, outLen);
}

// Same as qEncodeAlloc, except that a comma becomes =2C, so no bare comma shows inside the word.
char *ContentCoding::qEncodeCommaAlloc(const void *bytes, uint32_t n, uint32_t *outLen)
{
    return qEncode(bytes, n, true, outLen);
}

// Returns a malloc block that the caller frees, or nullptr for null or empty text. The block ends
// in a zero byte, but an escape such as =00 can put one inside as well, so go by *outLen and not
// by strlen.
unsigned char *ContentCoding::qDecodeAlloc(const char *text, uint32_t n, uint32_t *outLen)
{
    if (outLen)
        *outLen = 0;
    if (!text)
        return nullptr;
    // Length 0 means that text is zero-terminated and gets measured here. Callers holding a slice
    // of a longer string must handle the empty slice themselves.
    if (n == 0)
        n = static_cast<uint32_t>(std::strlen(text));
    if (n == 0)
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(n + 1));
    if (!block)
        return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    unsigned char *o = block;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // "=C3=A9" gives the two bytes C3 A9. An '=' without two hex digits after it matches no
        // branch and is dropped, as are '?', control characters and the bytes 0x7F to 0x9F.
        if (c == '=' && i + 2 < n && hexDigitValue(p[i + 1]) >= 0 && hexDigitValue(p[i + 2]) >= 0) {
            *o++ = static_cast<unsigned char>(hexDigitValue(p[i + 1]) * 16 + hexDigitValue(p[i + 2]));
            i += 2;
        } else if (c == '_' || c == ' ') {
            *o++ = ' ';
        } else if (qKeeps(c) || c >= 0xA0) {
            *o++ = c;
        }
    }
    *o = 0;
    if (outLen)
        *outLen = static_cast<uint32_t>(o - block);
    return block;
}

// Empty input adds nothing and counts as success, so no empty word is ever written. The block made
// here is freed by appendWrappedWord.
bool ContentCoding::appendQEncodedWord(const void *bytes, uint32_t n, const char *charset, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    uint32_t len = 0;
    char *q = m_escapeCommaInQ ? qEncodeCommaAlloc(bytes, n, &len) : qEncodeAlloc(bytes, n, &len);
    return appendWrappedWord(charset, "?Q?", q, len, out);
}

bool ContentCoding::appendBEncodedWord(const void *bytes, uint32_t n, const char *charset, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    uint32_t len = 0;
    char *b = base64EncodeAlloc(bytes, n, &len);
    return appendWrappedWord(charset, "?B?", b, len, out);
}

// Up to 60 bytes make a single word. Longer input is converted to a wide form, cut into pieces
// there, and each piece is converted back and wrapped as a word of its own. Cutting the original
// bytes instead could split a multi-byte character between two words, leaving neither decodable by
// itself.
bool ContentCoding::encodeWordsFolded(const unsigned char *p, uint32_t n, bool qForm, int32_t codePage,
                                      const char *charset, StringBuffer &out, LogBase &log)
{
    if (n <= 60)
        return qForm ? appendQEncodedWord(p, n, charset, out) : appendBEncodedWord(p, n, charset, out);
    // Cut at character boundaries: 50 UTF-16 units (Q) or 18 characters (B) per word.
    const int32_t wide = qForm ? 1200 : 12000;
    // Counted in bytes of the wide form: 100 bytes are 50 two-byte units, 72 bytes are 18
    // four-byte characters.
    const uint32_t piece = qForm ? 100 : 72;
    EncodingConvert conv;
    LogNull quiet;
    // Conversion messages reach the caller's log only for the B form.
    LogBase &convLog = qForm ? static_cast<LogBase &>(quiet) : log;
    DataBuffer units;
    conv.EncConvert(codePage, wide, p, n, units, convLog);
    const uint32_t total = units.getSize();
    for (uint32_t at = 0; at < total;) {
        uint32_t len = total - at < piece ? total - at : piece;
        // Keep a surrogate pair in one piece.
        if (qForm && len == piece && len >= 2) {
            // Looks at the last little-endian unit of a full piece. If bytes 98 and 99 hold a high
            // surrogate, the piece shrinks to 98 bytes and the next one starts with that unit,
            // next to its low half. The four-byte form of B has no surrogate pairs to protect.
            const unsigned char *u = units.getData() + at + len - 2;
            const uint32_t unit = u[0] | (u[1] << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF)
                len -= 2;
        }
        DataBuffer back;
        conv.EncConvert(wide, codePage, units.getData() + at, len, back, convLog);
        // Each word but the first is preceded by a line break and a space, which makes it a
        // continuation of the same header line.
        if (at)
            out.append("\r\n ");
        if (qForm)
            appendQEncodedWord(back.getData(), back.getSize(), charset, out);
        else
            appendBEncodedWord(back.getData(), back.getSize(), charset, out);
        at += len;
    }
    return true;
}

bool ContentCoding::encodeQWordsFolded(const void *bytes, uint32_t n, bool fold, int32_t codePage,
                                       const char *charset, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    // Code page and charset name belong together: if either is missing, both are replaced, so the
    // label on the words names the same charset as the conversion.
    if (!codePage || !charset) {
        codePage = 65001;
        charset = "utf-8";
    }
    const auto *p = static_cast<const unsigned char *>(bytes);
    // Blanks need no encoding and are appended as they are.
    if (onlyBlanks(static_cast<const char *>(bytes), n))
        return out.appendN(bytes, n);
    if (!fold)
        return appendQEncodedWord(p, n, charset, out);
    LogNull log;
    return encodeWordsFolded(p, n, true, codePage, charset, out, log);
}

// Unlike the Q variant, this one leaves text plain when needsBEncoding finds nothing in it, so
// plain ASCII comes out unchanged. The test uses the code page settled just before it.
bool ContentCoding::encodeBWordsFolded(const void *bytes, uint32_t n, bool fold, int32_t codePage,
                                       const char *charset, StringBuffer &out, LogBase &log)
{
    if (!bytes || !n)
        return true;
    if (!codePage || !charset) {
        codePage = 65001;
        charset = "utf-8";
    }
    const auto *p = static_cast<const unsigned char *>(bytes);
    if (onlyBlanks(static_cast<const char *>(bytes), n) || !needsBEncoding(p, n, codePage))
        return out.appendN(bytes, n);
    if (!fold)
        return appendBEncodedWord(p, n, charset, out);
    return encodeWordsFolded(p, n, false, codePage, charset, out, log);
}

// Picks the form by charset name: B for the names in the list, Q for any other name and for a null
// charset, which is then labelled utf-8.
bool ContentCoding::appendEncodedWordAuto(const void *bytes, uint32_t n, const char *charset, StringBuffer &out)
{
    if (!bytes || !n)
        return true;
    const char *s = static_cast<const char *>(bytes);
    const uint32_t head = n < 100 ? n : 100;
    // A "?Q?" or "?B?" within the first 100 bytes marks the text as already encoded, and it is
    // appended unchanged instead of being encoded twice. strchr also matches the terminator of its
    // string, hence the extra test that the letter isn't zero.
    for (uint32_t i = 0; i + 2 < head; ++i)
        if (s[i] == '?' && s[i + 2] == '?' && std::strchr("QBqb", s[i + 1]) && s[i + 1])
            return out.appendN(bytes, n);
    static const char *const kBCharsets[] = {
        "shift_jis", "shift-jis", "Windows-31J", "iso-2022-jp", "euc-jp", "euc-kr", "iso-2022-kr", "gb2312",
        "gbk", "hz-gb-2312", "euc-cn", "cp-936", "euc-tw", "big5", "cp-950", "cp-932", "tis-620", "windows-874",
        "iso-8859-9", "windows-1254", "iso-8859-6", "windows-1256", "cp-1256",
    };
    for (const char *name : kBCharsets)
        if (charset && strcasecmp(charset, name) == 0)
            return appendBEncodedWord(bytes, n, charset, out);
    return appendQEncodedWord(bytes, n, charset, out);
}

// Alternates between plain stretches and encoded words, gathering everything in result. A stretch
// of nothing but blanks is dropped, so "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab"; other stretches
// keep their blanks.
bool ContentCoding::QB_DecodeToUtf8(StringBuffer &text, LogBase &log)
{
    const bool verbose = log.m_verboseLogging;
    if (verbose)
        log.logData("QB_DecodeToUtf8_input", text.getString());
    const char *s = text.getString();
    const size_t n = text.getSize();
    StringBuffer result;
    size_t p = 0;
    for (;;) {
        Word w;
        bool found = false;
        const bool ok = nextWord(s, n, p, w, found);
        if (!found) {
            if (!onlyBlanks(s + p, n - p))
                result.appendN(s + p, static_cast<uint32_t>(n - p));
            break;
        }
        if (!onlyBlanks(s + p, w.start - p))
            result.appendN(s + p, static_cast<uint32_t>(w.start - p));
        if (!ok)
            break; // a malformed word ends the text
        DataBuffer bytes;
        decodeWordText(s + w.textStart, w.textEnd - w.textStart, w.b, bytes);
        if (bytes.getSize()) {
            // UTF-8 bytes need no conversion. Bytes in a charset that isn't known are also passed
            // on as they are, since there is nothing to convert them with.
            if (strcasecmp(w.charset.c_str(), "utf-8") == 0) {
                result.appendN(bytes.getData(), bytes.getSize());
            } else if (CharsetNaming::isKnownCharsetName(w.charset.c_str())) {
                EncodingConvert conv;
                DataBuffer utf8;
                conv.convertFromCharsetName(w.charset.c_str(), 65001, bytes.getData(), bytes.getSize(), utf8, log);
                result.appendN(utf8.getData(), utf8.getSize());
            } else {
                if (verbose)
                    log.logData(w.b ? "invalidBCharset" : "invalidQCharset", w.charset.c_str());
                result.appendN(bytes.getData(), bytes.getSize());
            }
        }
        p = w.end;
    }
    // s was taken from text, so text is replaced only after the last read through s.
    text.setSb(result);
    if (verbose)
        log.logData("QB_DecodeToUtf8_output", text.getString());
    return true;
}

// Appends the raw decoded bytes of every word without converting charsets, so words in different
// charsets leave mixed bytes in out. Plain stretches lose their leading blanks but keep trailing
// ones, and a malformed word ends the text here too.
bool ContentCoding::QB_DecodeToDb(const StringBuffer &text, DataBuffer &out)
{
    const char *s = text.getString();
    const size_t n = text.getSize();
    size_t p = 0;
    auto appendTrimmed = [&](size_t from, size_t to) {
        while (from < to && (s[from] == ' ' || s[from] == '\t'))
            ++from;
        out.append(s + from, static_cast<uint32_t>(to - from));
    };
    for (;;) {
        Word w;
        bool found = false;
        const bool ok = nextWord(s, n, p, w, found);
        if (!found) {
            appendTrimmed(p, n);
            return true;
        }
        appendTrimmed(p, w.start);
        if (!ok)
            return true;
        decodeWordText(s + w.textStart, w.textEnd - w.textStart, w.b, out);
        p = w.end;
    }
}

// With "ISO-8859-1'en'caf%E9", outCharset becomes "iso-8859-1", the text "caf%E9" decodes to a
// byte E9 at its end, and out receives it as UTF-8, C3 A9. outCharset stays empty when the value
// names no charset, even though defaultCharset is then used.
bool ContentCoding::decodeStarEncoded(const StringBuffer &value, const char *defaultCharset, StringBuffer &out,
                                      StringBuffer &outCharset, LogBase &log)
{
    LogContextExitor ctx(log, "decodeStarEncoded");
    outCharset.weakClear();
    if (!defaultCharset)
        defaultCharset = "utf-8";
    const char *s = value.getString();
    const char *text = s;
    int32_t codePage = 0;
    // charset'language'text: the charset ends at the first apostrophe and the
    // text starts after the second (the language part may be empty).
    const char *first = std::strchr(s, '\'');
    // Both apostrophes are required. With only one, as in "it's", the whole value is text.
    const char *second = first ? std::strchr(first + 1, '\'') : nullptr;
    _zdCharset charset;
    if (second) {
        for (const char *c = s; c < first; ++c)
            outCharset.appendChar(static_cast<char>((*c >= 'A' && *c <= 'Z') ? *c + 32 : *c));
        // A name that setByName rejects, or one without a code page, falls back to UTF-8.
        codePage = charset.setByName(outCharset.getString()) && charset.getCodePage() ? charset.getCodePage() : 65001;
        text = second + 1;
    } else {
        codePage = charset.setByName(defaultCharset) && charset.getCodePage() ? charset.getCodePage() : 65001;
    }
    StringBuffer decoded;
    decoded.append(text);
    // Escapes stand for bytes in the source charset, so they have to be resolved before the
    // conversion to UTF-8.
    if (std::strchr(text, '%'))
        _zdUrlEncode::urlDecodeSb(decoded);
    if (codePage == 65001)
        return out.appendSb(decoded);
    EncodingConvert conv;
    DataBuffer utf8;
    conv.EncConvert(codePage, 65001, reinterpret_cast<const unsigned char *>(decoded.getString()), decoded.getSize(),
                    utf8, log);
    return out.appendN(utf8.getData(), utf8.getSize());
}
