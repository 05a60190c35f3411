// Free functions over NUL-terminated byte strings and small byte arrays: ASCII
// case folding, comparisons, the '*' wildcard matcher, number parsing and
// formatting, byte order, null-tolerant string routines and allocators that
// return null instead of failing. None keeps state or takes a lock.
//
// Numbers are 32-bit unless a name says otherwise; arithmetic wraps. "consumed"
// outputs may be null.
#pragma once

#include <cstdint>

namespace zandrel { class StringBuffer; }
class ExtPtrArray;

// --- Byte classes (ASCII only) ---
inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiAlnum(char c) { return isAsciiDigit(c) || isAsciiLetter(c); }
// Blank, tab, CR or LF.
inline bool isWhitespaceByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// --- Case and comparison (ASCII folding only) ---
inline char toUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char toLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
// Byte-wise as unsigned bytes, null as empty: the difference of the first differing bytes.
int compareStrings(const char *a, const char *b);
// -1, 0 or 1.
int compareNoCase(const char *a, const char *b);
int compareNoCaseN(const char *a, const char *b, uint32_t n);
// False when either is null.
bool equalsIgnoreCase(const char *a, const char *b);
bool equalsIgnoreCaseN(const char *a, const char *b, uint32_t n);
// Null taken as empty.
int stricmpNullSafe(const char *a, const char *b);
int strncmpNullSafe(const char *a, const char *b, uint32_t n);
int strnicmpNullSafe(const char *a, const char *b, uint32_t n);
// The first case-insensitive occurrence, or null.
const char *findSubstringNoCase(const char *text, const char *pattern);
// Whole-text match where '*' matches any run of bytes ('?' is plain); false for null.
bool wildcardMatch(const char *text, const char *pattern, bool caseSensitive);
// True when the text matches one of the array's non-empty StringBuffer patterns.
bool matchesAnyWildcard(const zandrel::StringBuffer &sb, const ExtPtrArray &patterns, bool caseSensitive);

// --- Searching and copying (null-safe) ---
uint32_t strlenNullSafe(const char *s);
const char *strchrNullSafe(const char *s, int c);
// The last occurrence (byte 0 gives the terminator); null when absent.
const char *strrchrNullSafe(const char *s, int c);
// The first c1, else the first c2.
const char *strchrEither(const char *s, int c1, int c2);
const char *strstrNullSafe(const char *s, const char *sub);
// The first occurrence of sub that starts before s + n.
const char *strstrBounded(const char *s, const char *sub, uint32_t n);
// The first whole occurrence of sub within the first n bytes of data (NULs in
// data do not stop it; an empty sub gives data); null for null pointers or n = 0.
const char *findInBounded(const char *data, uint32_t n, const char *sub);
void strcpyNullSafe(char *dst, const char *src);
// strncpy: 1 when src ended within n bytes (no NUL is added otherwise), else 0.
int strncpyZeroFill(char *dst, const char *src, uint32_t n);
void memcpyNullSafe(void *dst, const void *src, uint32_t n);
// A heap copy (of "" for null), released with freeNullSafe; null when memory runs out.
char *strdupNullSafe(const char *s);
void freeNullSafe(void *p);
// Appends the variable's value (nothing when it is absent); false when the append fails.
bool getEnvVar(const char *name, zandrel::StringBuffer &out);

// --- Decimal parsing; consumed counts the bytes up to the end of the digits ---
// Blanks and tabs, an optional '+', digits.
uint32_t scanUnsigned(const char *text, uint32_t *consumed);
// The same, also accepting '-'.
int32_t scanSigned(const char *text, uint32_t *consumed);
uint32_t parseUnsigned(const char *text);
int32_t parseDecimal(const char *text);
// Blanks and tabs, then at most maxDigits digit characters (leading zeros count).
uint32_t parseDecimalN(const char *text, uint32_t maxDigits, uint32_t *consumed);
// As parseDecimalN after an optional sign, which does not count among the digits.
int32_t scanSignedN(const char *text, uint32_t maxDigits, uint32_t *consumed);
// atoi and atof (the decimal forms saturate to 32 bits).
int32_t parseInt(const char *text);
double parseDouble(const char *text);
// Blanks, tabs, CR and LF, then digits, never past last (the last byte that may
// be read). Returns the position after the digits, or null when no digit comes first.
const char *parseUint32Bounded(const char *text, const char *last, uint32_t *out);
const char *parseInt64Bounded(const char *text, const char *last, int64_t *out);

// --- Radix parsing ---
// The value of a hex digit of either case, or -1.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
// strtol over 32 bits: white space, a sign, "0x" in base 16; out-of-range
// values give 0x7FFFFFFF or -0x80000000. Null text gives 0.
int32_t parseLongRadix(const char *text, const char **end, int radix);
// Hexadecimal as an unsigned 32-bit value (so "FFFFFFFF" is 0xFFFFFFFF);
// values above it give 0xFFFFFFFF, a '-' negates modulo 2^32. Null gives 0.
uint32_t parseHex(const char *text);
uint32_t scanHex(const char *text, uint32_t *consumed);
// Blanks and tabs, then min(n, 8) bytes read as hex; consumed counts them all.
uint32_t scanHexN(const char *text, uint32_t n, uint32_t *consumed);
uint32_t parseHexN(const char *text, uint32_t n);
// Octal through parseLongRadix.
int32_t parseOctal(const char *text);
int32_t scanOctal(const char *text, uint32_t *consumed);

// --- Number formatting into a caller's array, NUL-terminated; returns the
// length written (0 and nothing written for a null array) ---
uint32_t intToDecimal(int32_t value, char *out);   // 12 bytes suffice
uint32_t uintToDecimal(uint32_t value, char *out); // 11 bytes suffice
uint32_t int64ToDecimal(int64_t value, char *out); // 21 bytes suffice
uint32_t hex8Upper(uint32_t value, char *out);
uint32_t hex8Lower(uint32_t value, char *out);
uint32_t hex16Upper(uint32_t value, char *out);
uint32_t hex16Lower(uint32_t value, char *out);
uint32_t hex32Upper(uint32_t value, char *out);
uint32_t hex32Lower(uint32_t value, char *out);
// Without leading zeros, at least one digit.
uint32_t hex32UpperTrim(uint32_t value, char *out);
uint32_t hex32LowerTrim(uint32_t value, char *out);
// Octal without leading zeros, zero-padded to width (at most 11).
uint32_t octal32(uint32_t value, uint32_t width, char *out);
void reverseBytes(char *bytes, uint32_t n);

// --- Byte order ---
constexpr bool isLittleEndianHost() { return true; }
constexpr bool isBigEndianHost() { return false; }
// Nothing for a null out; loads give 0 for null.
void storeUint16(bool littleEndian, uint16_t value, unsigned char *out);
void storeUint32(bool littleEndian, uint32_t value, unsigned char *out);
void storeUint64(bool littleEndian, uint64_t value, unsigned char *out);
uint16_t loadUint16(bool littleEndian, const unsigned char *bytes);
uint32_t loadUint32(bool littleEndian, const unsigned char *bytes);
uint64_t loadUint64(bool littleEndian, const unsigned char *bytes);

// --- Allocation: null for a zero count, a count too large, or no memory;
// released with freeNullSafe ---
unsigned char *allocBytes(uint32_t n);
char *allocChars(uint32_t n);
uint16_t *allocUint16Array(int32_t n);
uint32_t *allocUint32Array(uint32_t n);
uint64_t *allocUint64Array(uint32_t n);
