#include "http/engine/HttpTextBody.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/engine/HttpResult.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/HtmlHelp.h"

namespace {

enum class TextKind { None, Plain, Html, Xml, Json };

bool containsWithin(const DataBuffer &body, const char *text, uint32_t limit)
{
    uint32_t index = 0;
    return body.findBytesFrom(text, 0, limit, &index);
}

TextKind kindOf(const StringBuffer &contentType, const DataBuffer &body)
{
    if (contentType.isEmpty()) {
        if (containsWithin(body, "<?xml", 1024))
            return TextKind::Xml;
        return containsWithin(body, "<!DOCTYPE HTML", 1024) ? TextKind::Html : TextKind::None;
    }
    const bool text = contentType.beginsWithIgnoreCase("text/") || contentType.equalsIgnoreCase("application/xml") ||
                      contentType.equalsIgnoreCase("application/json") ||
                      contentType.equalsIgnoreCase("application/x-javascript");
    if (!text)
        return TextKind::None;
    if (contentType.containsSubstringNoCase("html"))
        return TextKind::Html;
    if (contentType.containsSubstringNoCase("xml"))
        return TextKind::Xml;
    return contentType.containsSubstringNoCase("json") ? TextKind::Json : TextKind::Plain;
}

bool hasHighBit(const DataBuffer &body)
{
    for (uint32_t i = 0; i < body.getSize(); ++i)
        if (body.getData()[i] & 0x80)
            return true;
    return false;
}

void findCharset(TextKind kind, DataBuffer &body, HttpResult &result, StringBuffer &charset, LogBase &log)
{
    result.response.getHeaderFieldAttr("Content-Type", "charset", charset);
    charset.trimWhitespace();
    if (!charset.isEmpty())
        log.logDataSb("responseHdrCharset", charset);
    if (charset.isEmpty() && kind == TextKind::Json)
        charset.setString("utf-8");
    if (charset.isEmpty() && hasHighBit(body)) {
        if (kind == TextKind::Html) {
            StringBuffer html;
            html.appendN(body.getData(), body.getSize());
            _zdHtmlHelp::getCharset(html, charset, log);
            log.logDataSb("htmlCharset", charset);
        } else if (kind == TextKind::Xml) {
            if (body.convertXmlToUtf8(log))
                charset.setString("utf-8");
            else
                log.logError("Failed to convert XML response body to utf-8");
        }
    }
    if (body.getSize() > 3 && body.beginsWithBytes("\xEF\xBB\xBF", 3)) {
        log.logInfo("Response begins with utf-8 preamble.");
        charset.setString("utf-8");
    }
    if (charset.isEmpty()) {
        log.logInfo("No charset specified, assuming Windows-1252");
        charset.setString("windows-1252");
    }
}

} // namespace

bool HttpTextBody::convertResponseBodyToUtf8(DataBuffer &body, HttpResult &result, StringBuffer &out, LogBase &log)
{
    out.clear();
    if (body.getSize() == 0)
        return true;
    LogContextExitor ctx(log, "convertResponseBodyToUtf8");
    if (log.m_verboseLogging) {
        log.logDataUint32("responseBodySize", body.getSize());
        log.logInfo("Logging up to 2048 bytes of the response in quoted-printable format:");
        log.logDataQp("responseQP", body.getData(), body.getSize() < 2048 ? body.getSize() : 2048);
    }
    StringBuffer contentType;
    result.response.getHeaderField("Content-Type", contentType);
    contentType.trimWhitespace();
    if (log.m_verboseLogging)
        log.logDataSb("responseContentType", contentType);
    const TextKind kind = kindOf(contentType, body);
    if (kind != TextKind::None) {
        StringBuffer charset;
        findCharset(kind, body, result, charset, log);
        const int32_t codePage = CharsetNaming::getCodePage(charset);
        if (codePage == 65001 || codePage == 20127) {
            out.appendN(body.getData(), body.getSize());
        } else {
            log.logInfo("Converting to utf-8 charset.");
            log.logDataLong("fromCodePage", codePage);
            DataBuffer converted;
            EncodingConvert conv;
            conv.EncConvert(codePage, 65001, body.getData(), body.getSize(), converted, log);
            if (converted.getSize())
                out.appendN(converted.getData(), converted.getSize());
            else
                out.appendN(body.getData(), body.getSize());
        }
    }
    if (!out.isEmpty()) {
        body.clearData();
        return true;
    }
    log.logError("HTTP response body was binary (not text)");
    out.appendN(body.getData(), body.getSize());
    return true;
}

bool HttpTextBody::quickRequestText(HttpConnection *conn, HttpConnPool &pool, UrlObject &url, const char *verb,
                                    HttpControl &control, _clsTls &client, StringBuffer &out, HttpResult &result,
                                    SocketParams &sp, LogBase &log)
{
    out.clear();
    DataBuffer body;
    const bool ok = HttpRequestLoops::retryAfterLostConnectionDiscovered3(conn, pool, url, verb, control, client, body,
                                                                         result, sp, log);
    convertResponseBodyToUtf8(body, result, out, log);
    return ok;
}
