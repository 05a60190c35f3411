#include "text/coding/ClsEncode.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "core/platform/Psdk.h"
#include "text/EncodingConvert.h"
#include "text/Uu.h"
#include "core/strings/UrlEncode.h"
#include "text/ZdCharset.h"
#include "text/coding/BigDecimal.h"
#include "text/coding/ContentCoding.h"
#include "text/coding/JsonEscapes.h"
#include "core/strings/CStrings.h"

namespace {

const char kHexUpper[] = "0123456789ABCDEF";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without white space around it.
std::string trimmed(const StringBuffer &text)
{
    const char *s = text.getString();
    size_t n = text.getSize();
    while (n && isSpace(*s)) {
        ++s;
        --n;
    }
    while (n && isSpace(s[n - 1]))
        --n;
    return std::string(s, n);
}

// Hexadecimal pairs; with an odd count the first digit alone is the first byte.
void decodeHex(const std::string &t, DataBuffer &out)
{
    std::string digits;
    for (char c : t)
        if (hexDigitValue(c) >= 0)
            digits += c;
    size_t i = 0;
    if (digits.size() & 1)
        out.appendChar(static_cast<unsigned char>(hexDigitValue(digits[i++])));
    for (; i + 1 < digits.size(); i += 2)
        out.appendChar(
            static_cast<unsigned char>(hexDigitValue(digits[i]) << 4 | hexDigitValue(digits[i + 1])));
}

void encodeHex(const unsigned char *p, uint32_t n, const char *separator, StringBuffer &out)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (i && separator)
            out.append(separator);
        out.appendChar(kHexUpper[p[i] >> 4]);
        out.appendChar(kHexUpper[p[i] & 15]);
    }
}

bool decodeDecList(const std::string &t, DataBuffer &out)
{
    uint32_t value = 0;
    bool inNumber = false;
    for (size_t i = 0; i <= t.size(); ++i) {
        const char c = i < t.size() ? t[i] : ',';
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint32_t>(c - '0');
            if (value > 255)
                return false;
            inNumber = true;
        } else if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            if (inNumber)
                out.appendChar(static_cast<unsigned char>(value));
            value = 0;
            inNumber = false;
        } else {
            return false;
        }
    }
    return true;
}

void urlSafeToStandard(std::string &t)
{
    for (char &c : t)
        c = c == '-' ? '+' : c == '_' ? '/' : c;
}

} // namespace

_clsEncode::_clsEncode()
{
    m_uuFileMode.append("644");
    m_uuFileName.setFromUtf8("file.dat");
    m_charset.setFromUtf8("utf-8");
}

const char *_clsEncode::encodingModeName(int mode)
{
    static const char *const kNames[] = {
        "base64", "base64", "qp", "hex", "url", "base64", "ansi", "base32", "uu", "base64",
        "modBase64", "url_rfc1738", "url_rfc2396", "url_rfc3986", "url_oauth", "q", "b", "base58",
        "fingerprint", "decimal", "base64url", "eda", "json", "declist", "base64_mime",
    };
    if (mode < 1 || mode >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return "base64";
    return kNames[mode];
}

int _clsEncode::encodingModeFromName(const char *name)
{
    if (!name)
        return kBase64;
    std::string n;
    for (const char *c = name; *c; ++c)
        if (*c != '-' && *c != ' ')
            n += static_cast<char>((*c >= 'A' && *c <= 'Z') ? *c + 32 : *c);
    while (!n.empty() && isSpace(n.back()))
        n.pop_back();
    while (!n.empty() && isSpace(n.front()))
        n.erase(0, 1);
    auto begins = [&](const char *p) { return n.compare(0, std::strlen(p), p) == 0; };
    auto has = [&](const char *p) { return n.find(p) != std::string::npos; };
    if (begins("base"))
        return has("32") ? kBase32 : has("58") ? kBase58 : has("url") ? kBase64Url : has("mime") ? kBase64Mime : kBase64;
    if (n == "q")
        return kQ;
    if (n == "b")
        return kB;
    if (n == "qp" || begins("quoted"))
        return kQp;
    if (begins("hex"))
        return kHex;
    if (begins("url"))
        return n == "url_rfc1738" ? kUrlRfc1738 : n == "url_rfc2396" ? kUrlRfc2396
               : n == "url_rfc3986" ? kUrlRfc3986 : n == "url_oauth" ? kUrlOauth : kUrl;
    if (begins("ansi") || begins("asc") || begins("usasc"))
        return kAnsi;
    if (begins("modbase"))
        return kModBase64;
    if (begins("finger") || begins("thumb"))
        return kFingerprint;
    if (has("json"))
        return kJson;
    if (has("declist"))
        return kDecList;
    if (has("uu"))
        return kUu;
    if (begins("dec"))
        return kDecimal;
    return begins("eda") ? kEda : 0;
}

bool _clsEncode::setEncodingModeByName(XString &name)
{
    const int mode = encodingModeFromName(name.getUtf8());
    if (mode == 0)
        return false;
    m_encodingMode = mode;
    return true;
}

bool _clsEncode::encodeToSb(const unsigned char *p, uint32_t n, StringBuffer &out, LogBase &log)
{
    ContentCoding coder;
    switch (m_encodingMode) {
    case kBase64:
        return coder.encodeBase64NoCrlf(p, n, out);
    case kBase64Mime:
        return coder.encodeBase64ToSb(p, n, out);
    case kQp:
        return coder.encodeQuotedPrintable(p, n, out);
    case kHex:
        encodeHex(p, n, nullptr, out);
        return true;
    case kFingerprint: {
        StringBuffer hex;
        encodeHex(p, n, ":", hex);
        for (uint32_t i = 0; i < hex.getSize(); ++i) {
            const char c = hex.getString()[i];
            out.appendChar((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
        }
        return true;
    }
    case kUrl:
        _zdUrlEncode::percentEncode(p, n, out);
        return true;
    case kUrlRfc3986:
    case kUrlOauth:
        // RFC 3986 unreserved characters; OAuth 1.0a percent-encodes the same way.
        _zdUrlEncode::percentEncodeRfc3986(p, n, out);
        return true;
    case kUrlRfc1738:
        _zdUrlEncode::percentEncodeRfc1738(p, n, out);
        return true;
    case kUrlRfc2396:
        _zdUrlEncode::percentEncodeRfc2396(p, n, out);
        return true;
    case kAnsi:
        if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
            p += 3;
            n -= 3;
        }
        return out.appendN(p, n);
    case kBase32:
        return ContentCoding::encodeBase32(p, n, out);
    case kUu: {
        DataBuffer data;
        data.append(p, n);
        Uu().uuEncode(data, m_uuFileMode.getString(), const_cast<XString &>(m_uuFileName).getAnsi(), out);
        return true;
    }
    case kModBase64:
        return coder.encodeBase64Url(p, n, out);
    case kBase64Url: {
        StringBuffer text;
        const bool ok = coder.encodeBase64Url(p, n, text);
        uint32_t len = text.getSize();
        while (len && text.getString()[len - 1] == '=')
            --len;
        return out.appendN(text.getString(), len) && ok;
    }
    case kQ:
    case kB:
        coder.setEscapeCommaInQ(true);
        return m_encodingMode == kQ ? coder.appendQEncodedWord(p, n, m_charset.getUtf8(), out)
                                    : coder.appendBEncodedWord(p, n, m_charset.getUtf8(), out);
    case kBase58:
        return ContentCoding::encodeBase58(p, n, out, log);
    case kDecimal:
        return bigDecimalFromBytes(p, n, out);
    case kEda:
        return ContentCoding::encodeBase43(p, n, out);
    case kJson:
        out.weakClear();
        return jsonEscape(p, n, out);
    case kDecList:
        out.weakClear();
        for (uint32_t i = 0; i < n; ++i) {
            if (i)
                out.appendChar(',');
            out.append(std::to_string(p[i]).c_str());
        }
        return true;
    default:
        return false;
    }
}

bool _clsEncode::encodeBinary(const DataBuffer &bytes, XString &out, bool append, LogBase &log)
{
    if (!append)
        out.clear();
    StringBuffer &text = out.getUtf8SbForWrite();
    return encodeToSb(bytes.getData(), bytes.getSize(), text, log);
}

bool _clsEncode::decodeByMode(int32_t mode, const StringBuffer &text, DataBuffer &out, bool append, LogBase &log)
{
    if (!append)
        out.clearData();
    std::string t;
    switch (mode) {
    case kBase64:
    case kBase64Mime: {
        t = trimmed(text);
        DataBuffer bytes;
        const bool ok = ContentCoding::decodeBase64ToDb(t.data(), static_cast<uint32_t>(t.size()), bytes);
        return out.appendDb(bytes) && ok;
    }
    case kModBase64:
    case kBase64Url: {
        t = trimmed(text);
        urlSafeToStandard(t);
        DataBuffer bytes;
        const bool ok = ContentCoding::decodeBase64ToDb(t.data(), static_cast<uint32_t>(t.size()), bytes);
        return out.appendDb(bytes) && ok;
    }
    case kQp:
        return ContentCoding::decodeQuotedPrintable(text.getString(), text.getSize(), out);
    case kHex:
        decodeHex(trimmed(text), out);
        return true;
    case kFingerprint: {
        StringBuffer plain;
        for (uint32_t i = 0; i < text.getSize(); ++i)
            if (text.getString()[i] != ':')
                plain.appendChar(text.getString()[i]);
        decodeHex(trimmed(plain), out);
        return true;
    }
    case kUrl:
    case kUrlRfc1738:
    case kUrlRfc2396:
    case kUrlRfc3986:
    case kUrlOauth:
        _zdUrlEncode::urlDecode(text.getString(), out);
        return true;
    case kAnsi:
        return out.append(text.getString(), text.getSize());
    case kBase32:
        t = trimmed(text);
        return ContentCoding::decodeBase32(t.data(), static_cast<uint32_t>(t.size()), out);
    case kUu: {
        Uu uu;
        StringBuffer modeText, name;
        return uu.decodeOneFile(text.getString(), out, modeText, name, log);
    }
    case kQ:
    case kB: {
        StringBuffer words;
        words.setSb(text);
        log.pushQuiet(true);
        ContentCoding::QB_DecodeToUtf8(words, log);
        log.popQuiet();
        return out.append(words.getString(), words.getSize());
    }
    case kBase58:
        t = trimmed(text);
        return ContentCoding::decodeBase58(t.c_str(), out, log);
    case kDecimal:
        return bigDecimalToBytes(text.getString(), out);
    case kEda:
        return ContentCoding::decodeBase43(text.getString(), text.getSize(), out);
    case kJson:
        jsonUnescape(text.getString(), text.getSize(), out);
        return true;
    case kDecList:
        return decodeDecList(std::string(text.getString(), text.getSize()), out);
    default:
        return false;
    }
}

bool _clsEncode::decodeString(XString &text, DataBuffer &out, bool append, LogBase &log)
{
    if (m_encodingMode == kAnsi) {
        if (!append)
            out.clearData();
        const StringBuffer &ansi = text.getAnsiSb();
        return out.append(ansi.getString(), ansi.getSize());
    }
    if (m_encodingMode == kUu) {
        if (!append)
            out.clearData();
        Uu uu;
        StringBuffer mode, name;
        const bool ok = uu.decodeOneFile(text.getUtf8(), out, mode, name, log);
        m_uuFileMode.setSb(mode);
        m_uuFileName.setFromAnsi(name.getString());
        return ok;
    }
    const StringBuffer &narrow = text.isAnsiValid() && !text.isUtf8Valid() ? text.getAnsiSb() : text.getUtf8Sb();
    return decodeByMode(m_encodingMode, narrow, out, append, log);
}

bool _clsEncode::encodeString(XString &text, XString &charset, bool append, XString &out, LogBase &log)
{
    _zdCharset cs;
    cs.setByName(charset.getUtf8());
    DataBuffer bytes;
    const StringBuffer &utf8 = text.getUtf8Sb();
    EncodingConvert conv;
    if (cs.getCodePage() == 0 || cs.getCodePage() == 65001)
        bytes.append(utf8.getString(), utf8.getSize());
    else
        conv.EncConvert(65001, cs.getCodePage(), reinterpret_cast<const unsigned char *>(utf8.getString()),
                        utf8.getSize(), bytes, log);
    return encodeBinary(bytes, out, append, log);
}

bool _clsEncode::decodeToString(XString &encoded, XString &charset, bool append, XString &out, LogBase &log)
{
    DataBuffer bytes;
    if (!decodeString(encoded, bytes, false, log))
        return false;
    if (!append)
        out.clear();
    const char *name = charset.getUtf8();
    if (!*name)
        name = "utf-8";
    if (strcasecmp(name, "utf-8") == 0)
        return out.appendUtf8N(reinterpret_cast<const char *>(bytes.getData()), bytes.getSize());
    EncodingConvert conv;
    DataBuffer utf8;
    if (strcasecmp(name, "ansi") == 0)
        conv.ansiToCodePage(65001, bytes.getData(), bytes.getSize(), utf8, log);
    else
        conv.convertFromCharsetName(name, 65001, bytes.getData(), bytes.getSize(), utf8, log);
    return out.appendUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}
