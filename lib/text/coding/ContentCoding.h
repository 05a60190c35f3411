// The coder between bytes and the binary-to-text encodings: base64 (line
// broken, one-line, URL-safe), base32, base-43 ("eda"), base58,
// quoted-printable, and the RFC 2047 / RFC 2231 encoded words. Encoders
// append to their output; decoders never read past the length they are given.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"

class _zdOutput;
class _zdIoParams;

class ContentCoding {
public:
    ContentCoding() = default;
    virtual ~ContentCoding() = default;

    // Values of 10 or less give 10.
    void setMaxLineLen(uint32_t n) { m_maxLineLen = n <= 10 ? 10 : n; }
    uint32_t getMaxLineLen() const { return m_maxLineLen; }
    void setEscapeCommaInQ(bool on) { m_escapeCommaInQ = on; }

    // --- base64 ---
    // Line-broken: CR LF after each line of maxLineLen (rounded up to a group) and at the end.
    bool encodeBase64ToSb(const void *bytes, uint32_t n, StringBuffer &out);
    // The same text through the sink's monitored write; false at the first failed write.
    bool encodeBase64ToOutput(const void *bytes, uint32_t n, _zdOutput &out, _zdIoParams &params, LogBase &log);
    bool encodeBase64NoCrlf(const void *bytes, uint32_t n, StringBuffer &out);
    // URL-safe alphabet, '=' padding kept.
    bool encodeBase64Url(const void *bytes, uint32_t n, StringBuffer &out);
    bool encodeBase64WithAlphabet(const void *bytes, uint32_t n, const char *alphabet, StringBuffer &out);
    // New NUL-terminated block the caller frees; null for empty input or no memory.
    static char *base64EncodeAlloc(const void *bytes, uint32_t n, uint32_t *outLen);
    // Replaces out's content with the decoded bytes.
    static bool decodeBase64ToDb(const char *text, uint32_t n, DataBuffer &out);
    static bool decodeBase64ToSb(StringBuffer &out, const char *text);
    static unsigned char *decodeBase64Alloc(const char *text, uint32_t n, uint32_t *outLen);
    static unsigned char *decodeBase64Block(const char *text, uint32_t n, uint32_t *outLen, bool *success);
    static bool isBase64Text(const char *text, uint32_t n);
    static bool isBase64Utf16Le(const unsigned char *bytes, uint32_t n);
    static bool looksLikeBase64(const char *text, uint32_t n);
    static uint32_t base64ReserveSize(uint32_t n, uint32_t lineLen);

    // --- base32, base-43, base58 ---
    static uint32_t base32ReserveSize(uint32_t n) { return (n + 4) / 5 * 8; }
    static bool encodeBase32(const void *bytes, uint32_t n, StringBuffer &out);
    static bool decodeBase32(const char *text, uint32_t n, DataBuffer &out);
    static bool encodeBase43(const void *bytes, uint32_t n, StringBuffer &out);
    static bool decodeBase43(const char *text, uint32_t n, DataBuffer &out);
    static bool encodeBase58(const void *bytes, uint32_t n, StringBuffer &out, LogBase &log);
    static bool binToBase58(const void *bytes, uint32_t n, StringBuffer &out, LogBase &log);
    static bool decodeBase58(const char *text, DataBuffer &out, LogBase &log);

    // One SSH-style field: a 4-byte big-endian length and that many bytes.
    // field stays null when the length bytes or the field are cut off.
    static void readLengthPrefixed(const unsigned char **cursor, uint32_t *remaining,
                                   const unsigned char **field, uint32_t *fieldLen);

    // --- quoted-printable ---
    bool encodeQuotedPrintable(const void *bytes, uint32_t n, StringBuffer &out);
    // The same text through the sink's monitored write, in pieces of 2000
    // bytes; false at the first failed write.
    bool encodeQuotedPrintableToOutput(const void *bytes, uint32_t n, _zdOutput &out, _zdIoParams &params,
                                       LogBase &log);
    char *encodeQuotedPrintableAlloc(const void *bytes, uint32_t n, uint32_t *outLen);
    bool encodeQuotedPrintableStrict(const void *bytes, uint32_t n, StringBuffer &out);
    static bool decodeQuotedPrintable(const char *text, uint32_t n, DataBuffer &out);
    static bool decodeQuotedPrintableSimple(const char *text, uint32_t n, DataBuffer &out);

    // --- RFC 2047 encoded words and RFC 2231 values ---
    static char *qEncodeAlloc(const void *bytes, uint32_t n, uint32_t *outLen);
    static char *qEncodeCommaAlloc(const void *bytes, uint32_t n, uint32_t *outLen);
    // n 0: up to the first NUL.
    static unsigned char *qDecodeAlloc(const char *text, uint32_t n, uint32_t *outLen);
    bool appendQEncodedWord(const void *bytes, uint32_t n, const char *charset, StringBuffer &out);
    bool appendBEncodedWord(const void *bytes, uint32_t n, const char *charset, StringBuffer &out);
    bool encodeQWordsFolded(const void *bytes, uint32_t n, bool fold, int32_t codePage, const char *charset,
                            StringBuffer &out);
    bool encodeBWordsFolded(const void *bytes, uint32_t n, bool fold, int32_t codePage, const char *charset,
                            StringBuffer &out, LogBase &log);
    bool appendEncodedWordAuto(const void *bytes, uint32_t n, const char *charset, StringBuffer &out);
    static bool QB_DecodeToUtf8(StringBuffer &text, LogBase &log);
    static bool QB_DecodeToDb(const StringBuffer &text, DataBuffer &out);
    // charset'language'text (RFC 2231) decoded to UTF-8 and appended.
    static bool decodeStarEncoded(const StringBuffer &value, const char *defaultCharset, StringBuffer &out,
                                  StringBuffer &outCharset, LogBase &log);

private:
    bool encodeWordsFolded(const unsigned char *bytes, uint32_t n, bool qForm, int32_t codePage,
                           const char *charset, StringBuffer &out, LogBase &log);
    template <typename Write>
    bool encodeBase64Lines(const unsigned char *p, uint32_t n, Write write) const;
    template <typename Sink>
    void encodeQp(const unsigned char *p, uint32_t n, Sink &sink);

    uint32_t m_maxLineLen = 76;
    bool m_escapeCommaInQ = false;
};
