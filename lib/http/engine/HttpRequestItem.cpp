#include "http/engine/HttpRequestItem.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "os/fs/FileSys.h"
#include "os/io/FileDataSource.h"
#include "os/io/Output.h"
#include "text/ZdCharset.h"
#include "text/coding/ContentCoding.h"
#include "xml/ClsXml.h"

HttpRequestItem::HttpRequestItem(const HttpRequestItem &other) : ZandrelObject()
{
    name.copyFromX(other.name);
    contentType.setSb(other.contentType);
    filename.copyFromX(other.filename);
    data.appendDb(other.data);
    stream = other.stream;
    strUtf8 = other.strUtf8;
}

HttpRequestItem *HttpRequestItem::create() { return new (std::nothrow) HttpRequestItem(); }

bool HttpRequestItem::loadFileData(LogBase &log)
{
    bool ok = true;
    if (stream && !filename.isEmpty())
        ok = data.loadFile(filename.getUtf8(), &log);
    stream = 0;
    return ok;
}

bool HttpRequestItem::loadTextForCharset(const char *charset, StringBuffer &out, LogBase &log)
{
    if (!strUtf8)
        return false;
    if (!loadFileData(log)) {
        log.logError("Failed to load HTTP item data from file.");
        return false;
    }
    out.appendN(data.getData(), data.getSize());
    if (!charset || !*charset || equalsIgnoreCase(charset, "ansi")) {
        if (log.m_verboseLogging)
            log.logInfo("Converting utf-8 text to ANSI.");
        out.utf8ToAnsi();
        return true;
    }
    _zdCharset cs;
    cs.setByName(charset);
    if (cs.getCodePage() != 0) {
        if (log.m_verboseLogging)
            log.logData("convertToCharset", charset);
        out.convertEncoding(65001, cs.getCodePage(), log);
    }
    return true;
}

uint64_t HttpRequestItem::getSize(LogBase &log, bool &ok)
{
    ok = true;
    if (stream && !filename.isEmpty()) {
        int64_t n = FileSys::fileSizeUtf8(filename.getUtf8(), &log, ok);
        return ok && n > 0 ? uint64_t(n) : 0;
    }
    return data.getSize();
}

bool HttpRequestItem::sendDataToOutput(_zdOutput &out, LogBase &log, _zdIoParams &params, uint64_t &count)
{
    LogContextExitor ctx(log, "sendDataToOutput");
    if (stream && !filename.isEmpty()) {
        FileDataSource src;
        if (!src.openFileUtf8(filename.getUtf8(), log)) {
            log.logError("Failed to open source file");
            log.logDataXString("filename", filename);
            return false;
        }
        bool sized = false;
        int64_t n = FileSys::fileSizeUtf8(filename.getUtf8(), nullptr, sized);
        if (sized && n > 0)
            count += uint64_t(n);
        uint64_t copied = 0;
        bool ok = src.copyToOutput(out, copied, params, 0, log);
        if (!ok)
            log.logError("Failed to copy file data to output.");
        return ok;
    }
    if (data.getSize() == 0)
        return true;
    if (!out.writeDb(data, params, log)) {
        log.logError("Failed to write in-memory data to output.");
        return false;
    }
    count += data.getSize();
    return true;
}

void HttpRequestItem::requestItem(LogBase &log)
{
    LogContextExitor ctx(log, "requestItem");
    log.logDataXString("name", name);
    if (!contentType.isEmpty())
        log.logDataSb("contentType", contentType);
    if (!filename.isEmpty())
        log.logDataXString("fileOnDisk", filename);
    bool ok = false;
    if ((!strUtf8 && !contentType.beginsWith("text")) || data.getSize() > 1023) {
        log.logDataInt64("numValueBytes", int64_t(getSize(log, ok)));
        return;
    }
    StringBuffer v;
    v.appendN(data.getData(), data.getSize());
    log.logDataSb("value", v);
}

void HttpRequestItem::toXml(ClsXml &xml)
{
    xml.newChildQp("name", name.getUtf8Sb());
    xml.newChildQp("filename", filename.getUtf8Sb());
    xml.newChildQp("contentType", contentType);
    xml.newChildBase64("data", data);
    xml.newChildBool("strUtf8", strUtf8 != 0);
    xml.newChildBool("stream", stream != 0);
}

bool HttpRequestItem::readQpChild(ClsXml &xml, const char *tag, StringBuffer &out)
{
    out.clear();
    StringBuffer text;
    if (!xml.getChildContent(tag, text))
        return false;
    DataBuffer bytes;
    ContentCoding::decodeQuotedPrintable(text.getString(), text.getSize(), bytes);
    out.appendN(bytes.getData(), bytes.getSize());
    return true;
}

void HttpRequestItem::loadFromXml(ClsXml &xml)
{
    StringBuffer text;
    readQpChild(xml, "name", text);
    name.setFromSbUtf8(text);
    readQpChild(xml, "filename", text);
    filename.setFromSbUtf8(text);
    readQpChild(xml, "contentType", contentType);
    StringBuffer b64;
    data.clearData();
    if (xml.getChildContent("data", b64))
        ContentCoding::decodeBase64ToDb(b64.getString(), b64.getSize(), data);
    strUtf8 = xml.getChildBoolValue("strUtf8") ? 1 : 0;
    stream = xml.getChildBoolValue("stream") ? 1 : 0;
}
