// DataBuffer: decoding and encoding by the name of a binary-to-text encoding.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/platform/ZdStdio.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "core/strings/UrlEncode.h"
#include "text/coding/BigDecimal.h"
#include "text/coding/ClsEncode.h"
#include "text/coding/ContentCoding.h"

namespace {

// The text trimmed, with the URL-safe base64 alphabet mapped to the standard
// one; restorePadding adds the '=' that base64url leaves out.
void toStandardBase64(StringBuffer &t, bool restorePadding)
{
    t.trimWhitespace();
    t.urlBase64ToStd();
    if (restorePadding && t.getSize() % 4 == 2)
        t.append("==");
    else if (restorePadding && t.getSize() % 4 == 3)
        t.appendChar('=');
}

// Base64 replaces the content of the buffer it decodes into, so a buffer that
// already holds bytes receives them through a scratch buffer.
bool appendBase64(DataBuffer &db, const StringBuffer &text)
{
    if (db.isEmpty())
        return ContentCoding::decodeBase64ToDb(text.getString(), text.getSize(), db);
    DataBuffer scratch;
    return ContentCoding::decodeBase64ToDb(text.getString(), text.getSize(), scratch) && db.appendDb(scratch);
}

bool nameIs(const char *name, const char *what) { return equalsIgnoreCase(name, what); }

bool beginsWithNoCase(const char *name, const char *prefix)
{
    return compareNoCaseN(name, prefix, uint32_t(std::strlen(prefix))) == 0;
}

} // namespace

bool DataBuffer::appendEncoded(const char *text, const char *encodingName)
{
    if (!text)
        return true;
    if (!encodingName)
        return false;
    if (!*text)
        return true;
    const int32_t id = _clsEncode::encodingIdFromName(encodingName);
    if (id != 0)
        return appendDecodedById(text, id);
    StringBuffer charset;
    if (!charset.append(encodingName))
        return false;
    charset.toLowerCase();
    charset.trimWhitespace();
    return appendDecodedById(text, CharsetNaming::getCodePage(charset));
}

bool DataBuffer::appendDecodedById(const char *text, int32_t idOrCodePage)
{
    if (!text || !*text)
        return true;
    StringBuffer t;
    const uint32_t n = uint32_t(std::strlen(text));
    if (!t.appendN(text, n))
        return false;
    LogNull log;
    switch (idOrCodePage) {
    case _clsEncode::kBase64:
    case _clsEncode::kBase64Mime:
        return appendBase64(*this, t);
    case _clsEncode::kModBase64:
    case _clsEncode::kBase64Url:
        toStandardBase64(t, idOrCodePage == _clsEncode::kBase64Url);
        return appendBase64(*this, t);
    case _clsEncode::kBase32:
        t.trimWhitespace();
        return ContentCoding::decodeBase32(t.getString(), t.getSize(), *this);
    case _clsEncode::kBase58:
        t.trimWhitespace();
        return ContentCoding::decodeBase58(t.getString(), *this, log);
    case _clsEncode::kQp:
        return ContentCoding::decodeQuotedPrintable(text, n, *this);
    case _clsEncode::kFingerprint:
        t.removeChar(':');
        [[fallthrough]];
    case _clsEncode::kHex:
        t.trimWhitespace();
        return t.hexDecodeTo(*this);
    case _clsEncode::kUrl:
        _zdUrlEncode::urlDecode(text, *this);
        return true;
    case _clsEncode::kJson: {
        StringBuffer decoded;
        return StringBuffer::decodeJsonEscapes(text, n, decoded) &&
               append(decoded.getString(), uint32_t(std::strlen(decoded.getString())));
    }
    case _clsEncode::kDecList:
        return appendDecimalList(text);
    case _clsEncode::kDecimal:
        return bigDecimalToBytes(text, *this);
    case _clsEncode::kEda:
        return ContentCoding::decodeBase43(text, n, *this);
    case _clsEncode::kAnsi:
    case 0:
    case 65001:
        return append(text, n);
    default: {
        // A code page: the text is UTF-8. Ids without a decoder land here and
        // fail, as code pages below 100 are refused.
        EncodingConvert conv;
        return conv.EncConvert(65001, idOrCodePage, text, n, *this, log);
    }
    }
}

bool DataBuffer::appendDecimalList(const char *text)
{
    if (!text)
        return true;
    for (const char *p = text;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return true;
        if (*p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return false; // neither a number nor a separator
        uint32_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + uint32_t(*p - '0');
            if (value > 255)
                return false;
        }
        if (!appendChar(uint8_t(value)))
            return false;
        while (*p && std::strchr(" ,\t\r\n", *p))
            ++p;
    }
}

// --- Encoding ---

void DataBuffer::hexEncode(const void *bytes, uint32_t n, bool withColons, StringBuffer &out)
{
    if (!bytes || n == 0)
        return;
    if (!withColons) {
        out.appendHexData(bytes, n, false);
        return;
    }
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (uint32_t i = 0; i < n; ++i) {
        if (i)
            out.appendChar(':');
        out.appendHex(p[i], false, 2);
    }
}

void DataBuffer::encodeHexTo(StringBuffer &out) const
{
    if (m_data)
        hexEncode(m_data, m_size, false, out);
}

bool DataBuffer::encodeBytes(const char *encodingName, const void *bytes, uint32_t n, StringBuffer &out)
{
    StringBuffer nameSb(encodingName);
    nameSb.trimWhitespace();
    const char *name = nameSb.getString();
    ContentCoding coder;
    LogNull log;
    if (nameIs(name, "base64") || nameIs(name, "base-64"))
        return coder.encodeBase64NoCrlf(bytes, n, out);
    if (nameIs(name, "base58"))
        return ContentCoding::encodeBase58(bytes, n, out, log);
    if (nameIs(name, "modBase64"))
        return coder.encodeBase64Url(bytes, n, out);
    if (nameIs(name, "base64url")) {
        const bool ok = coder.encodeBase64Url(bytes, n, out);
        while (ok && out.lastChar() == '=')
            out.shorten(1);
        return ok;
    }
    if (nameIs(name, "Base32"))
        return ContentCoding::encodeBase32(bytes, n, out);
    if (beginsWithNoCase(name, "qp-")) {
        int32_t lineLen = 0;
        _zdStdio::sscanf1(name, "qp-%d", &lineLen);
        if (lineLen)
            coder.setMaxLineLen(uint32_t(lineLen));
        return coder.encodeQuotedPrintable(bytes, n, out);
    }
    if (nameIs(name, "qp") || nameIs(name, "quoted-printable"))
        return coder.encodeQuotedPrintable(bytes, n, out);
    if (nameIs(name, "hex") || nameIs(name, "hexidecimal")) {
        hexEncode(bytes, n, false, out);
        return true;
    }
    if (nameSb.beginsWith("finger") || nameSb.beginsWith("thumb")) {
        StringBuffer hex;
        hexEncode(bytes, n, true, hex);
        hex.toLowerCase();
        out.appendSb(hex);
        return true;
    }
    if (nameIs(name, "declist")) {
        const unsigned char *p = static_cast<const unsigned char *>(bytes);
        bool ok = true;
        for (uint32_t i = 0; i < n && ok; ++i)
            ok = (i == 0 || out.appendChar(',')) && out.appendUint32(p[i]);
        return ok;
    }
    if (nameIs(name, "asc") || nameIs(name, "ascii") || nameIs(name, "ansi"))
        return out.appendN(bytes, n);
    if (nameIs(name, "url") || nameIs(name, "url_rfc3986") || nameIs(name, "url_oauth")) {
        _zdUrlEncode::percentEncode(bytes, n, out);
        return true;
    }
    if (nameIs(name, "url_rfc1738")) {
        _zdUrlEncode::percentEncodeRfc1738(bytes, n, out);
        return true;
    }
    if (nameIs(name, "url_rfc2396")) {
        _zdUrlEncode::percentEncodeRfc2396(bytes, n, out);
        return true;
    }
    out.weakClear();
    return false;
}

bool DataBuffer::encodeDb(const char *encodingName, StringBuffer &out) const
{
    return encodeBytes(encodingName, m_data, m_size, out);
}

bool DataBuffer::encodeRange(const char *encodingName, uint32_t start, uint32_t n, StringBuffer &out) const
{
    if (start >= m_size)
        return false;
    return encodeBytes(encodingName, m_data + start, clampCount(start, n), out);
}
