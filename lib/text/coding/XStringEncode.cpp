// XString: encoding the text's bytes in a charset and decoding them back,
// MIME words and numeric entities.
#include "core/log/LogBase.h"
#include "core/strings/UrlEncode.h"
#include "core/strings/XString.h"
#include "text/HtmlHelp.h"
#include "text/coding/ContentCoding.h"

namespace {

// The hex coder has no case of its own in the switches below; it is what their default branch
// handles.
enum Coder { kUrlCoder, kBase64Coder, kQpCoder, kHexCoder };

} // namespace

// The text's bytes in the charset, encoded into the UTF-8 form, which is then the only valid one.
bool XString::encodeInCharset(const char *charset, int encoder)
{
    // The bytes are taken out first, because m_utf8 is then cleared to receive the encoded text.
    // The charset decides the result: a lone U+00E9 in base64 is "6Q==" from iso-8859-1 but "w6k="
    // from utf-8.
    DataBuffer bytes;
    moveConvertedToDb(charset, bytes);
    markOnlyUtf8Valid(true);
    m_utf8.weakClear();
    ContentCoding coder;
    switch (encoder) {
    case kUrlCoder:
        _zdUrlEncode::percentEncode(bytes.getData(), bytes.getSize(), m_utf8);
        return true;
    case kBase64Coder:
        return coder.encodeBase64NoCrlf(bytes.getData(), bytes.getSize(), m_utf8);
    case kQpCoder:
        return coder.encodeQuotedPrintable(bytes.getData(), bytes.getSize(), m_utf8);
    default:
        bytes.encodeHexTo(m_utf8);
        return true;
    }
}

// The current narrow text decoded into bytes, taken as text in the charset.
bool XString::decodeIntoCharset(const char *charset, int decoder)
{
    // A valid ANSI form is read as it is; only without one is the UTF-8 form brought up to date
    // and used.
    if (!m_ansiValid)
        makeUtf8Current(true);
    const StringBuffer &text = m_ansiValid ? m_ansi : m_utf8;
    DataBuffer bytes;
    switch (decoder) {
    case kUrlCoder:
        _zdUrlEncode::urlDecode(text.getString(), bytes);
        break;
    case kBase64Coder:
        ContentCoding::decodeBase64ToDb(text.getString(), text.getSize(), bytes);
        break;
    case kQpCoder:
        // The decoder's own result isn't looked at; empty text simply leaves bytes empty, and
        // success is judged by setFromDbCharset.
        ContentCoding::decodeQuotedPrintable(text.getString(), text.getSize(), bytes);
        break;
    default:
        text.hexDecodeTo(bytes);
        break;
    }
    const bool ok = setFromDbCharset(charset, bytes);
    // URL decoding reports success even if the bytes could not be set as text in the charset; the
    // other decoders pass that failure on.
    return decoder == kUrlCoder || ok;
}

bool XString::urlEncode(const char *charset) { return encodeInCharset(charset, kUrlCoder); }
bool XString::base64Encode(const char *charset) { return encodeInCharset(charset, kBase64Coder); }
bool XString::qpEncode(const char *charset) { return encodeInCharset(charset, kQpCoder); }
bool XString::hexEncode(const char *charset) { return encodeInCharset(charset, kHexCoder); }
bool XString::urlDecode(const char *charset) { return decodeIntoCharset(charset, kUrlCoder); }
bool XString::base64Decode(const char *charset) { return decodeIntoCharset(charset, kBase64Coder); }
bool XString::qpDecode(const char *charset) { return decodeIntoCharset(charset, kQpCoder); }
bool XString::hexDecode(const char *charset) { return decodeIntoCharset(charset, kHexCoder); }

// The words are decoded in place in the UTF-8 form, which is why it has to be current beforehand
// and why narrowEdited is called on it afterwards.
bool XString::decodeMimeWords()
{
    makeUtf8Current(true);
    LogNull log;
    const bool ok = ContentCoding::QB_DecodeToUtf8(m_utf8, log);
    narrowEdited(m_utf8, true);
    return ok;
}

// Runs two passes in a fixed order: the first edits m_utf8 in place, the second reads what the
// first left and writes to a separate buffer, from which the text is then set.
void XString::decodeHtmlEntities()
{
    makeUtf8Current(true);
    m_utf8.decodeHtmlEntitiesUtf8();
    DataBuffer decoded;
    LogNull log;
    _zdHtmlHelp::decodeNumericEntities(m_utf8, decoded, 65001, log);
    setFromUtf8N(reinterpret_cast<const char *>(decoded.getData()), decoded.getSize());
}
