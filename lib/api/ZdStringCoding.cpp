// ZdString: encodings, entities, dates and files.
#include "api/ZdString.h"

#include "api/ZdStringText.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "text/PunyCode.h"
#include "text/ZdCharset.h"

namespace {

constexpr int32_t kUtf8CodePage = 65001;

} // namespace

// The wide form takes its charset name as wchar_t text.
#define ZD_WIDE_FORM(name)                                                                                             \
    bool ZdString::name##W(const wchar_t *charset) { return name(_zdUtf8Arg(charset).get()); }

bool ZdString::base64Encode(const char *charset) { return m_text && m_text->base64Encode(charset); }
bool ZdString::base64Decode(const char *charset) { return m_text && m_text->base64Decode(charset); }
bool ZdString::qpEncode(const char *charset) { return m_text && m_text->qpEncode(charset); }
bool ZdString::qpDecode(const char *charset) { return m_text && m_text->qpDecode(charset); }
bool ZdString::hexEncode(const char *charset) { return m_text && m_text->hexEncode(charset); }
bool ZdString::hexDecode(const char *charset) { return m_text && m_text->hexDecode(charset); }
bool ZdString::urlEncode(const char *charset) { return m_text && m_text->urlEncode(charset); }
bool ZdString::urlDecode(const char *charset) { return m_text && m_text->urlDecode(charset); }
ZD_WIDE_FORM(base64Encode)
ZD_WIDE_FORM(base64Decode)
ZD_WIDE_FORM(qpEncode)
ZD_WIDE_FORM(qpDecode)
ZD_WIDE_FORM(hexEncode)
ZD_WIDE_FORM(hexDecode)
ZD_WIDE_FORM(urlEncode)
ZD_WIDE_FORM(urlDecode)
#undef ZD_WIDE_FORM

void ZdString::qbDecode() { onText(&XString::decodeMimeWords); }

void ZdString::entityDecode() { onText(&XString::decodeHtmlEntities); }

void ZdString::entityEncode() { onText(&XString::entityEncodeAnsi); }

void ZdString::decodeXmlEntities()
{
    if (m_text)
        m_text->getUtf8SbForWrite().decodeXmlEntitiesFrom(0);
}

void ZdString::decodeLtGtAmp() { onText(&XString::decodeBasicEntities); }

namespace {

// The text replaced by what a whole-text coder makes of it.
bool recode(XString *text, bool (*coder)(XString &, XString &, LogBase &))
{
    if (!text)
        return false;
    LogNull log;
    XString out;
    return coder(*text, out, log) && text->setFromUtf8(out.getUtf8());
}

} // namespace

bool ZdString::punycodeEncode() { return recode(m_text, &_zdPunyCode::encodeXs); }
bool ZdString::punycodeDecode() { return recode(m_text, &_zdPunyCode::decodeXs); }

void ZdString::obfuscate() { onText(&XString::obfuscate); }

void ZdString::unobfuscate() { onText(&XString::unobfuscate); }

bool ZdString::appendCurrentDateRfc822()
{
    if (!m_text)
        return false;
    zandrel::StringBuffer date;
    DateParser::getCurrentLocalRfc822(date);
    return m_text->appendUtf8(date.getString());
}

bool ZdString::appendDate(const win32::SYSTEMTIME *time, bool local)
{
    if (!m_text || !time)
        return false;
    const SYSTEMTIME fields = {time->wYear, time->wMonth,  time->wDayOfWeek, time->wDay,
                               time->wHour, time->wMinute, time->wSecond,    time->wMilliseconds};
    ZandrelSysTime value;
    value.setFromSystemTime(fields, local);
    zandrel::StringBuffer date;
    DateParser::formatRfc822(value, date);
    return m_text->appendUtf8(date.getString());
}

bool ZdString::appendDateRfc822(const win32::SYSTEMTIME *time) { return appendDate(time, true); }
bool ZdString::appendDateRfc822Gmt(const win32::SYSTEMTIME *time) { return appendDate(time, false); }

bool ZdString::loadFile(const char *path, const char *charset)
{
    if (!m_text)
        return false;
    DataBuffer bytes;
    if (!bytes.loadFile(_zdUtf8Arg(path, m_utf8).get(), nullptr))
        return false;
    _zdCharset cs;
    const bool known = charset && cs.setByName(charset);
    const int32_t cp = known ? cs.getCodePage() : static_cast<int32_t>(PsdkWin32::ansiCodePage());
    const char *data = reinterpret_cast<const char *>(bytes.getData());
    uint32_t n = bytes.getSize();
    if (cp == static_cast<int32_t>(PsdkWin32::ansiCodePage()) && cp != kUtf8CodePage) {
        m_text->setFromAnsiN(data ? data : "", n);
        return true;
    }
    if (cp == kUtf8CodePage) {
        if (n >= 3 && bytes.beginsWithBytes("\xEF\xBB\xBF", 3)) {
            data += 3;
            n -= 3;
        }
        m_text->setFromUtf8N(data ? data : "", n);
        return true;
    }
    m_text->clear();
    m_text->appendFromBytes(data, n, charset);
    return true;
}

bool ZdString::loadFileW(const wchar_t *path, const wchar_t *charset)
{
    const _zdUtf8Arg p(path), cs(charset);
    const bool mode = m_utf8;
    m_utf8 = true;
    const bool ok = loadFile(p.get(), charset ? cs.get() : nullptr);
    m_utf8 = mode;
    return ok;
}

bool ZdString::saveToFile(const char *path, const char *charset)
{
    return m_text && m_text->saveToFileCharset(_zdUtf8Arg(path, m_utf8).get(), charset, false);
}

bool ZdString::saveToFileW(const wchar_t *path, const wchar_t *charset)
{
    const _zdUtf8Arg p(path), cs(charset);
    return m_text && m_text->saveToFileCharset(p.get(), charset ? cs.get() : nullptr, false);
}
