// The multipart/form-data body of a request's items: one part per item, each
// "--" boundary CRLF, its header lines, CRLF, the content and CRLF, then the
// closing "--" boundary "--" CRLF. The counting pass (no output) and the
// writing pass agree byte for byte.
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "http/engine/HttpRequestData.h"
#include "http/engine/HttpRequestItem.h"
#include "text/mime/MimeParser.h"
#include "os/io/IoParams.h"
#include "os/io/Output.h"
#include "text/ZdCharset.h"

namespace {

// Quotes, CR and LF of a disposition parameter as RFC 7578 section 4.2 writes them.
void appendDispositionValue(const StringBuffer &text, StringBuffer &out)
{
    for (uint32_t i = 0; i < text.getSize(); ++i) {
        char c = text.charAt(i);
        if (c == '"')
            out.append("%22");
        else if (c == '\r')
            out.append("%0D");
        else if (c == '\n')
            out.append("%0A");
        else
            out.appendChar(c);
    }
}

} // namespace

void HttpRequestData::partContentTypeLine(HttpRequestItem &item, StringBuffer &header, LogBase &)
{
    if (!item.contentType.isEmpty()) {
        header.append("Content-Type: ");
        header.appendSb(item.contentType);
        header.append("\r\n");
        return;
    }
    if (item.filename.isEmpty())
        return;
    const StringBuffer &fn = item.filename.getUtf8Sb();
    const char *dot = fn.findLastChar('.');
    header.append("Content-Type: ");
    header.append(dot ? MimeParser::getContentTypeForExtension(dot + 1) : "application/octet-stream");
    header.append("\r\n");
}

void HttpRequestData::partHeaderStart(HttpRequestItem &item, const StringBuffer &boundary, StringBuffer &header,
                                      ProgressMonitor *monitor, LogBase &log)
{
    header.append("--");
    header.appendSb(boundary);
    header.append("\r\n");
    if (!item.name.isEmpty()) {
        header.append("Content-Disposition: form-data; name=\"");
        appendDispositionValue(item.name.getUtf8Sb(), header);
        header.appendChar('"');
        if (!item.filename.isEmpty()) {
            if (monitor)
                monitor->progressInfo("UploadFilename", item.filename.getUtf8());
            StringBuffer last(item.filename.getUtf8());
            last.stripDirectory();
            header.append("; filename=\"");
            appendDispositionValue(last, header);
            header.appendChar('"');
        }
        header.append("\r\n");
        if (log.m_verboseLogging) {
            log.logDataXString("name", item.name);
            log.logDataXString("filename", item.filename);
        }
    }
    partContentTypeLine(item, header, log);
}

bool HttpRequestData::genMultipartFormData(const char *charset, const char *boundary, _zdOutput *out,
                                           _zdIoParams &params, LogBase &log)
{
    LogContextExitor ctx(log, "genMultipartFormData");
    multipartSize = 0;
    if (items.getSize() == 0)
        return true;
    if (charset)
        multipartCharset.setString(charset);
    if (boundary)
        multipartBoundary.setString(boundary);
    StringBuffer textCharset(multipartCharset);
    textCharset.trimWhitespace();
    textCharset.toLowerCase();
    ProgressMonitor *monitor = out ? params.m_progressMonitor : nullptr;
    bool upsBinary = false;
    for (int32_t i = 0; i < items.getSize() && !upsBinary; ++i) {
        HttpRequestItem *item = getItemAt(i);
        upsBinary = item && item->contentType.equals("application/x-ups-binary");
    }
    _zdCharset httpCharset;
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (!item)
            continue;
        LogContextExitor partCtx(log, "requestParam");
        StringBuffer header;
        partHeaderStart(*item, multipartBoundary, header, monitor, log);
        if (item->subHeader.getNumFields() > 0)
            item->subHeader.getMimeHeaderHttp(header, httpCharset, true, true, true, true, false, false, log);
        StringBuffer text;
        bool isText = item->strUtf8 != 0;
        if (isText && !item->loadTextForCharset(textCharset.getString(), text, log))
            return false;
        if (item->subHeader.hasField("Content-Length")) {
            bool ok = true;
            uint64_t n = isText ? text.getSize() : item->getSize(log, ok);
            if (!ok)
                return false;
            header.append("Content-Length: ");
            header.appendInt64(int64_t(n));
            header.append("\r\n");
        }
        header.append("\r\n");
        multipartSize += header.getSize();
        if (upsBinary) {
            header.replaceFirst("Content-Length", "Content-length");
            header.replaceFirst("Content-Type", "Content-type");
        }
        if (monitor)
            monitor->progressInfo("SubPartHeader", header.getString());
        if (out && !out->writeSb(header, params, log)) {
            log.logError("Failed to send HTTP sub-header to output.");
            return false;
        }
        if (isText) {
            if (log.m_verboseLogging)
                log.logInfo("this item is utf-8 text...");
            multipartSize += text.getSize();
            if (out && !out->writeSb(text, params, log)) {
                log.logError("Failed to send HTTP item text body to output.");
                return false;
            }
        } else if (out) {
            if (log.m_verboseLogging)
                log.logInfo("Sending unmodified binary file contents to the server.");
            uint64_t sent = 0;
            if (!item->sendDataToOutput(*out, log, params, sent))
                return false;
            if (log.m_verboseLogging)
                log.logDataInt64("numFileBytesSent", int64_t(sent));
            multipartSize += int64_t(sent);
        } else {
            bool ok = true;
            multipartSize += int64_t(item->getSize(log, ok));
            if (!ok)
                return false;
        }
        multipartSize += 2;
        if (out && !out->writeString("\r\n", params, log))
            return false;
    }
    StringBuffer closing("--");
    closing.appendSb(multipartBoundary);
    closing.append("--\r\n");
    multipartSize += closing.getSize();
    if (out && !out->writeSb(closing, params, log)) {
        log.logError("Failed to send final boundary string to output.");
        return false;
    }
    return true;
}

uint64_t HttpRequestData::estimateMultipartSize(LogBase &log)
{
    if (items.getSize() == 0)
        return 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (!item)
            continue;
        StringBuffer header;
        LogNull quiet;
        partHeaderStart(*item, multipartBoundary, header, nullptr, quiet);
        header.append("\r\n");
        bool ok = true;
        uint64_t size = item->getSize(log, ok);
        if (log.m_verboseLogging) {
            log.logDataXString("itemName", item->name);
            log.logDataXString("itemFileName", item->filename);
            log.logDataInt64("itemSize", int64_t(size));
        }
        total += header.getSize() + size + 2;
    }
    return total + multipartBoundary.getSize() + 6;
}

bool HttpRequestData::addSubHeader(int32_t index, const char *name, const char *value, bool keepEmpty, LogBase &log)
{
    if (index < 0 || index > 1000 || !name)
        return false;
    HttpRequestItem *item = getItemAt(index);
    if (!item) {
        log.logError("No HTTP request part at the specified index.");
        return false;
    }
    if (keepEmpty)
        item->subHeader.addOrReplaceField(name, value ? value : "", false, true, log);
    else
        item->subHeader.replaceField(name, value ? value : "", log);
    return true;
}
