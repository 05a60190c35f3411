#include "core/strings/CStrings.h"

#include <cstdlib>
#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"

namespace {

const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kHexUpper[] = "0123456789ABCDEF";
const char kHexLower[] = "0123456789abcdef";

inline const char *orEmpty(const char *s) { return s ? s : ""; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The C library's isspace in the "C" locale.
inline bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bounded parsers: blanks and line ends are skipped, then decimal digits
// are read while p stays at or before last.
const char *skipSpaceBounded(const char *p, const char *last)
{
    while (p <= last && (isBlank(*p) || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

template <typename T> const char *readDigitsBounded(const char *p, const char *last, T &value)
{
    value = 0;
    while (p <= last && isDigit(*p))
        value = value * 10 + T(*p++ - '0');
    return p;
}

int digitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    c = toLowerAscii(c);
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return 99;
}

// strtol's reading of text in a radix: the magnitude (saturated just above
// 32 bits, enough to tell every overflow), the sign and the end of what was read.
struct RadixScan {
    uint64_t magnitude = 0;
    bool negative = false;
    const char *end = nullptr;
};

RadixScan scanRadix(const char *text, int radix)
{
    RadixScan r;
    r.end = text;
    const char *p = text;
    while (isCSpace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        r.negative = (*p++ == '-');
    bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16;
    if (radix == 0)
        radix = hexPrefix ? 16 : (p[0] == '0' ? 8 : 10);
    if (radix < 2 || radix > 36)
        return r;
    if (radix == 16 && hexPrefix)
        p += 2;
    const char *digits = p;
    for (int d; (d = digitValue(*p)) < radix; ++p) {
        if (r.magnitude <= 0xFFFFFFFFull)
            r.magnitude = r.magnitude * radix + d;
    }
    if (p != digits)
        r.end = p;
    return r;
}

const char *skipBlanks(const char *p)
{
    while (isBlank(*p))
        ++p;
    return p;
}

enum class SignRule { None, PlusOnly, PlusOrMinus };

// Blanks and tabs, a sign as the rule allows (not counted among the digits),
// then at most maxDigits digits; consumed counts only when a digit was read.
// A '-' negates modulo 2^32.
uint32_t scanDecimal(const char *text, SignRule rule, uint32_t maxDigits, uint32_t *consumed)
{
    if (consumed)
        *consumed = 0;
    if (!text)
        return 0;
    const char *p = skipBlanks(text);
    bool negative = rule == SignRule::PlusOrMinus && *p == '-';
    if ((rule != SignRule::None && *p == '+') || negative)
        ++p;
    const char *digits = p;
    uint32_t value = 0;
    while (maxDigits-- && isDigit(*p))
        value = value * 10 + uint32_t(*p++ - '0');
    if (p != digits && consumed)
        *consumed = uint32_t(p - text);
    return negative ? 0u - value : value;
}

uint32_t hexDigits(uint32_t value, unsigned count, const char *table, char *out)
{
    if (!out)
        return 0;
    for (unsigned i = 0; i < count; ++i)
        out[i] = table[(value >> (4 * (count - 1 - i))) & 0xF];
    out[count] = 0;
    return count;
}

uint32_t hexTrim(uint32_t value, const char *table, char *out)
{
    if (!out)
        return 0;
    unsigned count = 1;
    while (count < 8 && (value >> (4 * count)) != 0)
        ++count;
    return hexDigits(value, count, table, out);
}

// Digits least significant first, the sign, then reversed in place.
uint32_t decimalDigits(uint64_t magnitude, bool negative, char *out)
{
    if (!out)
        return 0;
    uint32_t n = 0;
    do {
        out[n++] = kDigits[magnitude % 10];
        magnitude /= 10;
    } while (magnitude);
    if (negative)
        out[n++] = '-';
    out[n] = 0;
    reverseBytes(out, n);
    return n;
}

bool bytesEqual(const char *a, const char *b, uint32_t n, bool caseSensitive)
{
    if (caseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (uint32_t i = 0; i < n; ++i)
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    return true;
}

const char *findSegment(const char *text, const char *seg, uint32_t segLen, bool caseSensitive)
{
    uint32_t textLen = uint32_t(std::strlen(text));
    for (uint32_t i = 0; i + segLen <= textLen; ++i)
        if (bytesEqual(text + i, seg, segLen, caseSensitive))
            return text + i;
    return nullptr;
}

template <typename T> T *allocArray(uint64_t count, uint64_t limit)
{
    if (count == 0 || count >= limit)
        return nullptr;
    return static_cast<T *>(std::malloc(size_t(count) * sizeof(T)));
}

} // namespace

// --- Case and comparison ---

int compareStrings(const char *a, const char *b)
{
    const unsigned char *x = reinterpret_cast<const unsigned char *>(orEmpty(a));
    const unsigned char *y = reinterpret_cast<const unsigned char *>(orEmpty(b));
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

int compareNoCaseN(const char *a, const char *b, uint32_t n)
{
    a = orEmpty(a);
    b = orEmpty(b);
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char x = uint8_t(toUpperAscii(a[i]));
        unsigned char y = uint8_t(toUpperAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            break;
    }
    return 0;
}

int compareNoCase(const char *a, const char *b) { return compareNoCaseN(a, b, UINT32_MAX); }

bool equalsIgnoreCase(const char *a, const char *b)
{
    return a && b && compareNoCaseN(a, b, UINT32_MAX) == 0;
}

bool equalsIgnoreCaseN(const char *a, const char *b, uint32_t n)
{
    return a && b && compareNoCaseN(a, b, n) == 0;
}

int strnicmpNullSafe(const char *a, const char *b, uint32_t n)
{
    a = orEmpty(a);
    b = orEmpty(b);
    for (uint32_t i = 0; i < n; ++i) {
        int x = uint8_t(toLowerAscii(a[i]));
        int y = uint8_t(toLowerAscii(b[i]));
        if (x != y || !x)
            return x - y;
    }
    return 0;
}

int stricmpNullSafe(const char *a, const char *b) { return strnicmpNullSafe(a, b, UINT32_MAX); }

int strncmpNullSafe(const char *a, const char *b, uint32_t n) { return std::strncmp(orEmpty(a), orEmpty(b), n); }

const char *findSubstringNoCase(const char *text, const char *pattern)
{
    if (!text || !pattern)
        return nullptr;
    return findSegment(text, pattern, uint32_t(std::strlen(pattern)), false);
}

bool wildcardMatch(const char *text, const char *pattern, bool caseSensitive)
{
    if (!text || !pattern)
        return false;
    if (!*text)
        return pattern[std::strspn(pattern, "*")] == 0;
    const char *star = std::strchr(pattern, '*');
    if (!star) {
        size_t len = std::strlen(pattern);
        return std::strlen(text) == len && bytesEqual(text, pattern, uint32_t(len), caseSensitive);
    }
    uint32_t prefix = uint32_t(star - pattern);
    if (std::strlen(text) < prefix || !bytesEqual(text, pattern, prefix, caseSensitive))
        return false;
    const char *t = text + prefix;
    const char *p = star;
    for (;;) {
        while (*p == '*')
            ++p;
        if (!*p)
            return true;
        const char *next = std::strchr(p, '*');
        uint32_t segLen = uint32_t(next ? next - p : std::strlen(p));
        if (!next) {
            uint32_t rest = uint32_t(std::strlen(t));
            return rest >= segLen && bytesEqual(t + rest - segLen, p, segLen, caseSensitive);
        }
        const char *found = findSegment(t, p, segLen, caseSensitive);
        if (!found)
            return false;
        t = found + segLen;
        p = next;
    }
}

bool matchesAnyWildcard(const zandrel::StringBuffer &sb, const ExtPtrArray &patterns, bool caseSensitive)
{
    for (int32_t i = 0; i < patterns.getSize(); ++i) {
        const zandrel::StringBuffer *pattern = patterns.sbAt(i);
        if (pattern && !pattern->isEmpty() && wildcardMatch(sb.getString(), pattern->getString(), caseSensitive))
            return true;
    }
    return false;
}

// --- Searching and copying ---

uint32_t strlenNullSafe(const char *s) { return s ? uint32_t(std::strlen(s)) : 0; }

const char *strchrNullSafe(const char *s, int c) { return s ? std::strchr(s, c) : nullptr; }

const char *strrchrNullSafe(const char *s, int c) { return s ? std::strrchr(s, c) : nullptr; }

const char *strchrEither(const char *s, int c1, int c2)
{
    if (!s)
        return nullptr;
    const char *p = std::strchr(s, c1);
    return p ? p : std::strchr(s, c2);
}

const char *strstrNullSafe(const char *s, const char *sub) { return s ? std::strstr(s, orEmpty(sub)) : nullptr; }

const char *strstrBounded(const char *s, const char *sub, uint32_t n)
{
    const char *p = strstrNullSafe(s, sub);
    return (p && p < s + n) ? p : nullptr;
}

const char *findInBounded(const char *data, uint32_t n, const char *sub)
{
    if (!data || !sub || n == 0)
        return nullptr;
    return static_cast<const char *>(memmem(data, n, sub, std::strlen(sub)));
}

void strcpyNullSafe(char *dst, const char *src)
{
    if (dst && src)
        std::strcpy(dst, src);
}

int strncpyZeroFill(char *dst, const char *src, uint32_t n)
{
    if (!dst || !src)
        return 0;
    size_t len = strnlen(src, n);
    std::memcpy(dst, src, len);
    std::memset(dst + len, 0, n - len);
    return len < n ? 1 : 0;
}

void memcpyNullSafe(void *dst, const void *src, uint32_t n)
{
    if (dst && src && n)
        std::memcpy(dst, src, n);
}

char *strdupNullSafe(const char *s) { return strdup(orEmpty(s)); }

void freeNullSafe(void *p) { std::free(p); }

bool getEnvVar(const char *name, zandrel::StringBuffer &out)
{
    if (!name)
        return false;
    const char *value = std::getenv(name);
    return !value || out.append(value);
}

// --- Decimal parsing ---

uint32_t scanUnsigned(const char *text, uint32_t *consumed)
{
    return scanDecimal(text, SignRule::PlusOnly, UINT32_MAX, consumed);
}

int32_t scanSigned(const char *text, uint32_t *consumed)
{
    return int32_t(scanDecimal(text, SignRule::PlusOrMinus, UINT32_MAX, consumed));
}

uint32_t parseUnsigned(const char *text) { return scanUnsigned(text, nullptr); }

int32_t parseDecimal(const char *text) { return scanSigned(text, nullptr); }

uint32_t parseDecimalN(const char *text, uint32_t maxDigits, uint32_t *consumed)
{
    return scanDecimal(text, SignRule::None, maxDigits, consumed);
}

int32_t scanSignedN(const char *text, uint32_t maxDigits, uint32_t *consumed)
{
    return int32_t(scanDecimal(text, SignRule::PlusOrMinus, maxDigits, consumed));
}

int32_t parseInt(const char *text) { return parseLongRadix(text, nullptr, 10); }

double parseDouble(const char *text) { return text ? std::atof(text) : 0.0; }

const char *parseUint32Bounded(const char *text, const char *last, uint32_t *out)
{
    if (!text || !last || !out)
        return nullptr;
    const char *p = skipSpaceBounded(text, last);
    if (p > last || !isDigit(*p))
        return nullptr;
    uint32_t value;
    p = readDigitsBounded(p, last, value);
    *out = value;
    return p;
}

const char *parseInt64Bounded(const char *text, const char *last, int64_t *out)
{
    if (!text || !last || !out)
        return nullptr;
    const char *p = skipSpaceBounded(text, last);
    if (p > last)
        return nullptr;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        if (p == last)
            return nullptr;
        ++p;
    }
    if (!isDigit(*p))
        return nullptr;
    uint64_t value;
    p = readDigitsBounded(p, last, value);
    *out = int64_t(negative ? 0 - value : value);
    return p;
}

// --- Radix parsing ---

int32_t parseLongRadix(const char *text, const char **end, int radix)
{
    if (!text) {
        if (end)
            *end = text;
        return 0;
    }
    RadixScan r = scanRadix(text, radix);
    if (end)
        *end = r.end;
    if (r.negative)
        return r.magnitude > 0x80000000ull ? INT32_MIN : int32_t(0 - uint32_t(r.magnitude));
    return r.magnitude > 0x7FFFFFFFull ? INT32_MAX : int32_t(r.magnitude);
}

uint32_t scanHex(const char *text, uint32_t *consumed)
{
    if (!text) {
        if (consumed)
            *consumed = 0;
        return 0;
    }
    RadixScan r = scanRadix(text, 16);
    if (consumed)
        *consumed = uint32_t(r.end - text);
    if (r.magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    uint32_t v = uint32_t(r.magnitude);
    return r.negative ? 0u - v : v;
}

uint32_t parseHex(const char *text) { return scanHex(text, nullptr); }

uint32_t scanHexN(const char *text, uint32_t n, uint32_t *consumed)
{
    if (!text) {
        if (consumed)
            *consumed = 0;
        return 0;
    }
    const char *p = skipBlanks(text);
    // The field is min(n, 8) bytes, never past the end of the text.
    uint32_t take = uint32_t(strnlen(p, n < 8 ? n : 8));
    char field[9];
    std::memcpy(field, p, take);
    field[take] = 0;
    if (consumed)
        *consumed = uint32_t(p - text) + take;
    return scanHex(field, nullptr);
}

uint32_t parseHexN(const char *text, uint32_t n) { return scanHexN(text, n, nullptr); }

int32_t scanOctal(const char *text, uint32_t *consumed)
{
    const char *end = text;
    int32_t v = parseLongRadix(text, &end, 8);
    if (consumed)
        *consumed = uint32_t(end - text);
    return v;
}

int32_t parseOctal(const char *text) { return parseLongRadix(text, nullptr, 8); }

// --- Number formatting ---

uint32_t intToDecimal(int32_t value, char *out)
{
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    return decimalDigits(magnitude, value < 0, out);
}

uint32_t uintToDecimal(uint32_t value, char *out) { return decimalDigits(value, false, out); }

uint32_t int64ToDecimal(int64_t value, char *out)
{
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    return decimalDigits(magnitude, value < 0, out);
}

uint32_t hex8Upper(uint32_t value, char *out) { return hexDigits(value, 2, kHexUpper, out); }
uint32_t hex8Lower(uint32_t value, char *out) { return hexDigits(value, 2, kHexLower, out); }
uint32_t hex16Upper(uint32_t value, char *out) { return hexDigits(value, 4, kHexUpper, out); }
uint32_t hex16Lower(uint32_t value, char *out) { return hexDigits(value, 4, kHexLower, out); }
uint32_t hex32Upper(uint32_t value, char *out) { return hexDigits(value, 8, kHexUpper, out); }
uint32_t hex32Lower(uint32_t value, char *out) { return hexDigits(value, 8, kHexLower, out); }
uint32_t hex32UpperTrim(uint32_t value, char *out) { return hexTrim(value, kHexUpper, out); }
uint32_t hex32LowerTrim(uint32_t value, char *out) { return hexTrim(value, kHexLower, out); }

uint32_t octal32(uint32_t value, uint32_t width, char *out)
{
    if (!out)
        return 0;
    char all[11];
    all[0] = char('0' + (value >> 30));
    for (int i = 1; i < 11; ++i)
        all[i] = char('0' + ((value >> (3 * (10 - i))) & 7));
    uint32_t significant = 11;
    while (significant > 1 && all[11 - significant] == '0')
        --significant;
    if (width > 11)
        width = 11;
    uint32_t n = significant < width ? width : significant;
    std::memcpy(out, all + 11 - n, n);
    out[n] = 0;
    return n;
}

void reverseBytes(char *bytes, uint32_t n)
{
    if (!bytes || n < 2)
        return;
    for (uint32_t i = 0, j = n - 1; i < j; ++i, --j) {
        char t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

// --- Byte order ---

namespace {
void storeBytes(bool littleEndian, uint64_t value, unsigned width, unsigned char *out)
{
    if (!out)
        return;
    for (unsigned i = 0; i < width; ++i)
        out[littleEndian ? i : width - 1 - i] = uint8_t(value >> (8 * i));
}

uint64_t loadBytes(bool littleEndian, const unsigned char *bytes, unsigned width)
{
    if (!bytes)
        return 0;
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v |= uint64_t(bytes[littleEndian ? i : width - 1 - i]) << (8 * i);
    return v;
}
} // namespace

void storeUint16(bool le, uint16_t value, unsigned char *out) { storeBytes(le, value, 2, out); }
void storeUint32(bool le, uint32_t value, unsigned char *out) { storeBytes(le, value, 4, out); }
void storeUint64(bool le, uint64_t value, unsigned char *out) { storeBytes(le, value, 8, out); }
uint16_t loadUint16(bool le, const unsigned char *bytes) { return uint16_t(loadBytes(le, bytes, 2)); }
uint32_t loadUint32(bool le, const unsigned char *bytes) { return uint32_t(loadBytes(le, bytes, 4)); }
uint64_t loadUint64(bool le, const unsigned char *bytes) { return loadBytes(le, bytes, 8); }

// --- Allocation ---

unsigned char *allocBytes(uint32_t n) { return allocArray<unsigned char>(n, 0x100000000ull); }
char *allocChars(uint32_t n) { return allocArray<char>(n, 0x100000000ull); }
uint16_t *allocUint16Array(int32_t n) { return n > 0 ? allocArray<uint16_t>(uint32_t(n), 0x80000000ull) : nullptr; }
uint32_t *allocUint32Array(uint32_t n) { return allocArray<uint32_t>(n, 0x40000000ull); }
uint64_t *allocUint64Array(uint32_t n) { return allocArray<uint64_t>(n, 0x20000000ull); }
