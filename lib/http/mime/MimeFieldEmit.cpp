// Writing a field back out as header text: code-page choice, RFC 2047 words,
// attribute lists, address lists and folding.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "http/mime/MimeControl.h"
#include "http/mime/MimeField.h"
#include "http/mime/ZdEmailAddress.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"
#include "text/coding/ContentCoding.h"

namespace {

bool isSpecialCodePage(int32_t cp)
{
    switch (cp) {
    case 874: case 932: case 936: case 949: case 950: case 1200: case 1201: case 1256: case 1361:
    case 20866: case 21866: case 28596: case 52936:
        return true;
    default:
        return cp >= 50001 && cp <= 64999;
    }
}

bool convertFromUtf8(const StringBuffer &value, int32_t cp, DataBuffer &out, LogBase &log)
{
    EncodingConvert conv;
    return conv.EncConvert(65001, cp, value.getString(), value.getSize(), out, log);
}

const char *chars(const DataBuffer &db) { return reinterpret_cast<const char *>(db.getData()); }

// ISO-2022 escape designators: "(" then "B", or "$" then ")".
bool hasIso2022Designator(const char *b, uint32_t n)
{
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if ((b[i] == '(' && b[i + 1] == 'B') || (b[i] == '$' && b[i + 1] == ')'))
            return true;
    }
    return false;
}

bool hasEncodedWordMarker(const char *b, uint32_t n)
{
    for (uint32_t i = 0; i + 3 < n; ++i) {
        char c = b[i + 1];
        if (b[i] == '?' && (c == 'B' || c == 'Q' || c == 'b' || c == 'q') && b[i + 2] == '?')
            return true;
    }
    return false;
}

bool isBlankTab(char c) { return c == ' ' || c == '\t'; }

bool attrValueNeedsQuotes(const StringBuffer &attrName, const StringBuffer &written)
{
    if (attrName.getSize() == 7 && attrName.equalsIgnoreCase("charset"))
        return false;
    if (written.isEmpty())
        return false;
    char c = written.charAt(0);
    return c == '=' || c == '-' || c == '.' || written.containsAnyOf(" \t';=-/().");
}

bool containsNoCase(const char *b, uint32_t n, const char *what)
{
    uint32_t w = uint32_t(strlen(what));
    for (uint32_t i = 0; i + w <= n; ++i) {
        if (equalsIgnoreCaseN(b + i, what, w))
            return true;
    }
    return false;
}

} // namespace

void MimeField::emitMfEncoded(StringBuffer &out, _zdCharset &charset, MimeControl &control, LogBase &log)
{
    out.clear();
    if (!isValid())
        return;
    out.appendSb(m_mfName);
    out.append(": ");
    emitMfEncodedValue(out, charset, control, log);
}

void MimeField::emitMfEncodedValue(StringBuffer &out, _zdCharset &charset, MimeControl &control, LogBase &log)
{
    if (!isValid())
        return;
    LogContextExitor ctx(log, "emitMfEncodedValue", log.m_verboseLogging);
    int32_t cp = charset.getCodePage();
    bool sevenBit = m_value.is7bit(0);
    const char *v = m_value.getString();
    uint32_t n = m_value.getSize();
    if (cp == 1200 || cp == 1201) {
        emitMfData(out, false, v, n, 65001, control, log);
        return;
    }
    DataBuffer converted;
    if (isSpecialCodePage(cp)) {
        if (cp >= 50220 && cp <= 50225 && sevenBit)
            out.appendSb(m_value);
        else if (convertFromUtf8(m_value, cp, converted, log))
            emitMfData(out, false, chars(converted), converted.getSize(), cp, control, log);
        else
            emitMfData(out, false, v, n, 65001, control, log);
        return;
    }
    if (cp == 20127) {
        if (sevenBit)
            foldAppend(out, v, n, log);
        else
            emitMfData(out, false, v, n, 65001, control, log);
        return;
    }
    if (cp == 65001) {
        emitMfData(out, sevenBit, v, n, 65001, control, log);
        return;
    }
    if (convertFromUtf8(m_value, cp, converted, log)) {
        emitMfData(out, true, chars(converted), converted.getSize(), cp, control, log);
        return;
    }
    if (cp == 28591 || cp == 1252) {
        converted.clearData();
        if (convertFromUtf8(m_value, 28592, converted, log)) {
            emitMfData(out, true, chars(converted), converted.getSize(), 28592, control, log);
            return;
        }
    }
    emitMfData(out, true, v, n, 65001, control, log);
}

void MimeField::emitMfData(StringBuffer &out, bool useQ, const char *bytes, uint32_t length, int32_t codePage,
                           MimeControl &control, LogBase &log)
{
    if (!isValid() || !bytes || length == 0)
        return;
    LogContextExitor ctx(log, "emitMfData", log.m_verboseLogging);
    switch (m_fieldKind) {
    case kUnstructured:
        emitMfText(out, useQ, bytes, length, codePage, control, log);
        break;
    case kAttributeList:
        emitMfAttributes(out, useQ, bytes, length, codePage, control, log);
        break;
    case kAddressList:
        if (!control.m_emailMode || containsNoCase(bytes, length, "undisclosed-recipients") ||
            m_mfName.equalsIgnoreCase("From")) {
            if (log.m_verboseLogging)
                log.logInfo("Emitting MF Text...");
            emitMfText(out, useQ, bytes, length, codePage, control, log);
        } else if (m_value.containsChar('@')) {
            if (log.m_verboseLogging)
                log.logInfo("Emitting MF Address List...");
            emitMfAddressList(out, useQ, bytes, length, codePage, control, log);
        } else {
            if (log.m_verboseLogging)
                log.logInfo("Emitting MF Text....");
            emitMfText(out, useQ, bytes, length, codePage, control, log);
        }
        break;
    default:
        break;
    }
}

void MimeField::emitMfText(StringBuffer &out, bool useQ, const char *bytes, uint32_t length, int32_t codePage,
                           MimeControl &, LogBase &log)
{
    if (!isValid())
        return;
    LogContextExitor ctx(log, "emitMfText", log.m_verboseLogging);
    if (codePage == 65000)
        codePage = 65001;
    bool needs = false;
    if (m_allowEncoding && bytes && length) {
        bool iso2022 = codePage >= 50220 && codePage <= 50230 && hasIso2022Designator(bytes, length);
        bool eightBitOrBreak = false;
        for (uint32_t i = 0; i < length && !eightBitOrBreak; ++i) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            eightBitOrBreak = c >= 0x80 || c == '\r' || c == '\n';
        }
        needs = (iso2022 || eightBitOrBreak) && !hasEncodedWordMarker(bytes, length);
    }
    if (!needs) {
        if (log.m_verboseLogging) {
            log.logInfo("Does not need encoding...");
            log.logDataLong("m_allowFolding", m_allowFolding);
        }
        if (m_allowFolding)
            foldAppend(out, bytes, length, log);
        else
            out.appendN(bytes, length);
        return;
    }
    StringBuffer charset;
    CharsetNaming::getCharsetName(codePage, charset);
    bool fold = m_allowFolding && m_fieldKind == kUnstructured;
    ContentCoding cc;
    if (useQ) {
        cc.setEscapeCommaInQ(m_fieldKind == kAddressList);
        cc.encodeQWordsFolded(bytes, length, fold, codePage, charset.getString(), out);
    } else {
        cc.encodeBWordsFolded(bytes, length, fold, codePage, charset.getString(), out, log);
    }
}

void MimeField::foldAppend(StringBuffer &out, const char *bytes, uint32_t length, LogBase &)
{
    if (!isValid() || !bytes)
        return;
    uint32_t col = out.getSize();
    if (!m_allowFolding || col + length <= 78) {
        out.appendN(bytes, length);
        return;
    }
    StringBuffer work;
    bool inQuotes = false;
    for (uint32_t i = 0; i < length; ++i) {
        char c = bytes[i];
        if (!inQuotes && col > 32 && i + 1 < length && bytes[i + 1] != '>') {
            if (c == ' ' && col > 68) {
                work.append("\r\n ");
                col = 0;
                continue;
            }
            if (m_fieldKind != kUnstructured && (c == ';' || c == ',') && bytes[i + 1] == ' ') {
                work.appendChar(c);
                work.append("\r\n ");
                ++i;
                col = 0;
                continue;
            }
        }
        if (c == '"')
            inQuotes = !inQuotes;
        work.appendChar(c);
        col = c == '\n' ? 0 : col + 1;
    }
    out.appendSb(work);
}

void MimeField::emitMfAttributes(StringBuffer &out, bool useQ, const char *bytes, uint32_t length,
                                 int32_t codePage, MimeControl &control, LogBase &log)
{
    if (!isValid() || !bytes)
        return;
    LogContextExitor ctx(log, "emitMfAttributes", log.m_verboseLogging);
    if (length > 999000000)
        log.logError("invalid dataSize detected.");
    if (codePage >= 50220 && codePage <= 50230 && hasIso2022Designator(bytes, length)) {
        emitMfText(out, useQ, bytes, length, codePage, control, log);
        return;
    }
    uint32_t pos = 0;
    while (pos < length) {
        uint32_t sep = pos;
        while (sep < length && bytes[sep] != ';' && bytes[sep] != '=')
            ++sep;
        if (sep == length) {
            emitMfText(out, useQ, bytes + pos, length - pos, codePage, control, log);
            return;
        }
        if (sep > pos)
            emitMfText(out, useQ, bytes + pos, sep - pos, codePage, control, log);
        out.appendChar(bytes[sep]);
        if (sep + 1 >= length)
            return;
        if (bytes[sep] == ';') {
            pos = sep + 1;
            continue;
        }
        uint32_t nameStart = pos;
        while (nameStart < sep && isBlankTab(bytes[nameStart]))
            ++nameStart;
        StringBuffer attrName;
        attrName.appendN(bytes + nameStart, sep - nameStart);
        uint32_t vEnd = sep + 1;
        for (bool q = false; vEnd < length && (q || bytes[vEnd] != ';'); ++vEnd) {
            if (bytes[vEnd] == '"')
                q = !q;
        }
        StringBuffer value;
        value.appendN(bytes + sep + 1, vEnd - sep - 1);
        value.trimWhitespace();
        bool quoted = false;
        if (value.charAt(0) == '"') {
            value.removeRange(0, 1);
            quoted = true;
        }
        if (value.lastChar() == '"') {
            value.shorten(1);
            quoted = true;
        }
        if (!value.isEmpty()) {
            StringBuffer written;
            emitMfText(written, useQ, value.getString(), value.getSize(), codePage, control, log);
            bool q = attrValueNeedsQuotes(attrName, written);
            if (q)
                out.appendChar('"');
            out.appendSb(written);
            if (q)
                out.appendChar('"');
        } else if (quoted) {
            out.append("\"\"");
        }
        if (vEnd >= length)
            return;
        out.appendChar(';');
        pos = vEnd + 1;
        while (pos + 1 < length && isBlankTab(bytes[pos]) && isBlankTab(bytes[pos + 1]))
            ++pos;
    }
}

void MimeField::emitMfAddressList(StringBuffer &out, bool useQ, const char *, uint32_t, int32_t codePage,
                                  MimeControl &, LogBase &log)
{
    if (!isValid())
        return;
    LogContextExitor ctx(log, "emitMfAddressList", log.m_verboseLogging);
    if (log.m_verboseLogging) {
        log.logDataSb("m_mfName", m_mfName);
        log.logDataSb("m_value", m_value);
    }
    ExtPtrArray list;
    list.setOwnsItems(true);
    _zdEmailAddress::parseEmailAddressList(m_value.getString(), list, log);
    if (log.m_verboseLogging)
        log.logDataLong("numAddrs", list.getSize());
    _zdEmailAddress::emitAsMimeField(list, codePage, true, true, useQ, out, log);
}
