// The charset helpers of ClsBase: bytes in a named charset or code page to
// text and back, as the API classes convert their arguments and results.
#include "core/objects/ClsBase.h"

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"
#include "text/coding/ClsEncode.h"

namespace {

constexpr int32_t kUtf8 = 65001;
// When text is written without a mark, this page is replaced by Windows-1252. The two agree except
// for 0x80 to 0x9F, where Latin-1 has control codes and 1252 has characters such as the euro sign.
constexpr int32_t kLatin1 = 28591;
constexpr int32_t kWindows1252 = 1252;
constexpr char kBomPrefix[] = "bom:";

// The lower-cased charset name without its "bom:" prefix; true when it had one.
bool charsetName(XString &charset, StringBuffer &name)
{
    name.setString(charset.getUtf8());
    name.toLowerCase();
    if (!name.beginsWith(kBomPrefix))
        return false;
    // sizeof counts the closing zero, so the 1 is taken off and four characters are skipped:
    // "bom:utf-8" gives "utf-8". The rest is copied out first because it lies inside the buffer of
    // name.
    StringBuffer rest(name.getString() + sizeof(kBomPrefix) - 1);
    name.setSb(rest);
    return true;
}

// The charset's own setting goes first: kBomNone refuses a mark even with the "bom:" prefix,
// kBomWrite writes one without it, and any other setting follows the prefix.
bool wantsBom(const _zdCharset &charset, bool bom)
{
    const int32_t choice = charset.getBomChoice();
    return choice != _zdCharset::kBomNone && (bom || choice == _zdCharset::kBomWrite);
}

} // namespace

// A "bom:" prefix is accepted but has no effect in this direction; it is only stripped so that the
// name can be looked up.
bool ClsBase::charsetBytesToString(XString &charset, const DataBuffer &bytes, XString &out, LogBase &log)
{
    StringBuffer name;
    charsetName(charset, name);
    _zdCharset cs;
    cs.setByName(name.getString());
    return codePageBytesToString(cs.getCodePage(), bytes, out, log);
}

// Adds to out and does not clear it, which the appending reads of ClsStream depend on.
bool ClsBase::codePageBytesToString(int32_t codePage, const DataBuffer &bytes, XString &out, LogBase &log)
{
    // These numbers are binary encodings such as base64, not character sets, so the bytes are
    // encoded as text and no charset conversion takes place.
    if (codePage >= 1 && codePage <= 99) {
        _clsEncode encoder;
        encoder.setEncodingMode(codePage);
        return encoder.encodeBinary(bytes, out, true, log);
    }
    const char *data = reinterpret_cast<const char *>(bytes.getData());
    if (codePage == kUtf8)
        return out.appendUtf8N(data, bytes.getSize());
    DataBuffer utf8;
    EncodingConvert conv;
    conv.EncConvert(codePage, kUtf8, bytes.getData(), bytes.getSize(), utf8, log);
    return out.appendUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}

bool ClsBase::stringToCharsetBytes(XString &charset, XString &text, DataBuffer &out, bool hint, bool leaveOnFailure,
                                   LogBase &log)
{
    StringBuffer name;
    const bool bom = charsetName(charset, name);
    _zdCharset cs;
    cs.setByName(name.getString());
    return stringToCodePageBytes(cs, text, out, bom, hint, leaveOnFailure, log);
}

bool ClsBase::stringToCodePageBytes(const _zdCharset &charset, XString &text, DataBuffer &out, bool bom, bool hint,
                                    bool leaveOnFailure, LogBase &log)
{
    bool ok;
    // The mark is decided first, so the switch from Latin-1 to Windows-1252 applies only to output
    // without one.
    if (wantsBom(charset, bom))
        ok = text.getConvertedCsWithBom(charset, out);
    else if (charset.getCodePage() == kLatin1)
        ok = text.getConvertedCp(kWindows1252, out);
    else
        ok = text.getConvertedCs(charset, out);
    if (ok)
        return true;
    log.logError("Character encoding conversion failed.");
    log.logData("Charset", charset.getName());
    log.logDataLong("ConvertedToNumBytes", int32_t(out.getSize()));
    if (hint)
        log.logInfo("Set the Charset property equal to an appropriate charset (see the Charsets page of the "
                    "library's documentation)");
    // Closes the log context that the caller opened. A caller that passes true must return at once
    // and not leave the context a second time.
    if (leaveOnFailure) {
        logSuccessFailureTo(false, log);
        log.leaveContext();
    }
    return false;
}

// Differs from stringToCharsetBytes in that out is emptied first, the conversion goes by page
// number, and a failure is logged only in verbose mode, as a warning. The caller still gets the
// result, and out keeps what was converted.
bool ClsBase::stringToCharsetBytesCp(XString &charset, XString &text, DataBuffer &out, LogBase &log)
{
    out.clearData();
    StringBuffer name;
    const bool bomPrefix = charsetName(charset, name);
    _zdCharset cs;
    cs.setByName(name.getString());
    const int32_t codePage = cs.getCodePage();
    bool ok;
    if (wantsBom(cs, bomPrefix))
        ok = text.getConvertedCpWithBom(codePage, out);
    else
        ok = text.getConvertedCp(codePage == kLatin1 ? kWindows1252 : codePage, out);
    if (!ok && log.m_verboseLogging) {
        log.logError("Warning: Character encoding conversion not completely successful.");
        log.logDataLong("codePage", codePage);
        log.logDataLong("szUtf8", int32_t(text.getSizeUtf8()));
        log.logDataLong("outSize", int32_t(out.getSize()));
    }
    return ok;
}
