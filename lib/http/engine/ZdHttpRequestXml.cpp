// The XML form of a request and its log dump.
#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "http/engine/HttpRequestItem.h"
#include "http/engine/ZdHttpRequest.h"
#include "text/ZdCharset.h"
#include "text/coding/ContentCoding.h"
#include "xml/ClsXml.h"

namespace {

void headerText(const MimeHeader &h, StringBuffer &out)
{
    _zdCharset utf8;
    utf8.setByName("utf-8");
    LogNull log;
    const_cast<MimeHeader &>(h).getMimeHeader(out, nullptr, utf8, false, log);
}

} // namespace

void _zdHttpRequest::toXml(ClsXml &xml) const
{
    xml.newChildBase64("altBody", reqData.altBody);
    xml.newChildQp("path", path);
    xml.newChildBool("sendCharset", sendCharset != 0);
    xml.newChildQp("charset", charset);
    xml.newChildQp("contentType", contentType);
    xml.newChildQp("verb", verb);
    xml.newChildQp("httpVersion", httpVersion);
    if (ClsXml *items = xml.newChild("reqData", "", nullptr)) {
        reqData.toXml(*items);
        ClsBase::releaseIfValid(items);
    }
    StringBuffer header;
    headerText(mimeHeader, header);
    xml.newChildQp("mimeHeader", header);
}

void _zdHttpRequest::loadFromXml(ClsXml &xml, LogBase &log)
{
    StringBuffer b64;
    reqData.altBody.clearData();
    if (xml.getChildContent("altBody", b64))
        ContentCoding::decodeBase64ToDb(b64.getString(), b64.getSize(), reqData.altBody);
    HttpRequestItem::readQpChild(xml, "path", path);
    bool flag = false;
    if (xml.getChildBool("sendCharset", flag))
        sendCharset = flag ? 1 : 0;
    HttpRequestItem::readQpChild(xml, "charset", charset);
    HttpRequestItem::readQpChild(xml, "contentType", contentType);
    HttpRequestItem::readQpChild(xml, "verb", verb);
    HttpRequestItem::readQpChild(xml, "httpVersion", httpVersion);
    if (ClsXml *items = xml.getChildWithTag("reqData")) {
        reqData.loadFromXml(*items);
        ClsBase::releaseIfValid(items);
    }
    StringBuffer header;
    HttpRequestItem::readQpChild(xml, "mimeHeader", header);
    mimeHeader.loadMimeHeaderText(header.getString(), nullptr, 0, StringBuffer(), log);
}

void _zdHttpRequest::httpRequest(LogBase &log) const
{
    LogContextExitor ctx(log, "httpRequest");
    log.logDataSb("httpVersion", httpVersion);
    log.logDataSb("verb", verb);
    log.logDataSb("path", path);
    log.logDataSb("contentType", contentType);
    log.logDataSb("charset", charset);
    log.logDataLong("sendCharset", sendCharset);
    StringBuffer header;
    headerText(mimeHeader, header);
    log.logDataSb("mimeHeader", header);
    reqData.requestParams(log);
}
