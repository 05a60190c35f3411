// Base64 over raw memory: the engine behind ContentCoding's base64 forms and
// the stored code-page tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base64codec {

inline constexpr char kStandardAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char kUrlAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Writes the one-line base64 of n bytes (with '=' padding) to out, which must
// hold encodedSize(n) bytes; returns the characters written.
size_t encode(const unsigned char *in, size_t n, const char *alphabet, char *out);
inline size_t encodedSize(size_t n) { return (n + 2) / 3 * 4; }

// Decodes up to n characters of standard base64 into out (room for
// n / 4 * 3 + 3 bytes): a NUL or '=' ends the text, characters outside the
// alphabet are skipped, bits of an incomplete last byte are dropped.
// Returns the bytes written.
size_t decode(const char *in, size_t n, unsigned char *out);
inline size_t decodedBound(size_t n) { return n / 4 * 3 + 3; }

} // namespace base64codec
