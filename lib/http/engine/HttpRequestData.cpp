#include "http/engine/HttpRequestData.h"

#include "core/containers/ZdParamSet.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/UrlEncode.h"
#include "http/engine/HttpRequestItem.h"
#include "os/fs/FileSys.h"
#include "os/io/FileDataSource.h"
#include "os/io/Output.h"
#include "os/io/OutputDataBuffer.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"
#include "text/Zd64.h"
#include "xml/ClsXml.h"

HttpRequestData::HttpRequestData() { items.setOwnsItems(true); }

HttpRequestData::HttpRequestData(const HttpRequestData &other)
{
    items.setOwnsItems(true);
    copyFrom(other);
}

HttpRequestData::~HttpRequestData() { clearItems(); }

void HttpRequestData::copyFrom(const HttpRequestData &other)
{
    if (&other == this)
        return;
    altBody.clearData();
    altBody.appendDb(other.altBody);
    bodyFilePath.copyFromX(other.bodyFilePath);
    encodedBody.setSb(other.encodedBody);
    multipartSize = other.multipartSize;
    fileChunkSize = other.fileChunkSize;
    fileOffset = other.fileOffset;
    clearItems();
    for (int32_t i = 0; i < other.items.getSize(); ++i) {
        if (HttpRequestItem *src = other.getItemAt(i))
            addItem(new (std::nothrow) HttpRequestItem(*src));
    }
}

void HttpRequestData::clearItems() { items.removeAllObjects(); }

void HttpRequestData::addItem(HttpRequestItem *item)
{
    if (item && !items.appendObject(item))
        delete item;
}

void HttpRequestData::addParam(const StringBuffer &name, const StringBuffer &value)
{
    HttpRequestItem *item = HttpRequestItem::create();
    if (!item)
        return;
    item->name.setFromSbUtf8(name);
    if (!value.isEmpty())
        item->data.append(value.getString(), value.getSize());
    item->strUtf8 = 1;
    addItem(item);
}

void HttpRequestData::removeParam(const char *name)
{
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (item && name && item->name.equalsUtf8(name)) {
            delete static_cast<HttpRequestItem *>(items.removeAt(i));
            return;
        }
    }
}

HttpRequestItem *HttpRequestData::getItemAt(int32_t index) const
{
    return static_cast<HttpRequestItem *>(items.elementAt(index));
}

bool HttpRequestData::getNameAt(int32_t index, StringBuffer &out) const
{
    HttpRequestItem *item = getItemAt(index);
    if (!item)
        return false;
    out.append(item->name.getUtf8());
    return !item->name.isEmpty();
}

bool HttpRequestData::getValueAt(int32_t index, StringBuffer &out, LogBase &log) const
{
    HttpRequestItem *item = getItemAt(index);
    if (!item)
        return false;
    out.clear();
    if (item->stream) {
        XString path;
        path.copyFromX(item->filename);
        return out.loadFileUtf8(path, &log);
    }
    return out.appendN(item->data.getData(), item->data.getSize()) || item->data.getSize() == 0;
}

bool HttpRequestData::getValueByName(const StringBuffer &name, StringBuffer &out, LogBase &log) const
{
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (item && item->name.getUtf8Sb().equalsIgnoreCaseSb(name))
            return getValueAt(i, out, log);
    }
    return false;
}

bool HttpRequestData::getNameAndValue(int32_t index, StringBuffer &name, StringBuffer &value, LogBase &log) const
{
    bool named = getNameAt(index, name);
    return getValueAt(index, value, log) && named;
}

namespace {

// 0 stands for UTF-8: no name, "utf-8" or a name without a code page.
int32_t paramCodePage(const char *charset)
{
    if (!charset || !*charset || equalsIgnoreCase(charset, "utf-8"))
        return 0;
    _zdCharset cs;
    cs.setByName(charset);
    return cs.getCodePage() == 65001 ? 0 : cs.getCodePage();
}

void toCodePage(const void *bytes, uint32_t n, int32_t cp, DataBuffer &out)
{
    if (cp == 0) {
        out.append(bytes, n);
        return;
    }
    LogNull quiet;
    EncodingConvert conv;
    conv.EncConvert(65001, cp, static_cast<const unsigned char *>(bytes), n, out, quiet);
}

} // namespace

void HttpRequestData::genParams(StringBuffer &out, const char *charset, bool urlEncoded)
{
    int32_t cp = paramCodePage(charset);
    bool first = true;
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (!item || item->name.isEmpty())
            continue;
        const StringBuffer &n = item->name.getUtf8Sb();
        DataBuffer name, value;
        toCodePage(n.getString(), n.getSize(), cp, name);
        // A part that streams a file has no bytes of its own here.
        if (!item->stream)
            toCodePage(item->data.getData(), item->data.getSize(), cp, value);
        if (!first)
            out.appendChar('&');
        first = false;
        StringBuffer nameText;
        nameText.appendN(name.getData(), name.getSize());
        if (urlEncoded) {
            nameText.replaceChar(' ', '+');
            out.appendSb(nameText);
            out.appendChar('=');
            _zdUrlEncode::percentEncode(value.getData(), value.getSize(), out);
        } else {
            out.appendSb(nameText);
            out.appendChar('=');
            out.appendN(value.getData(), value.getSize());
        }
    }
    encodedBody.setSb(out);
}

void HttpRequestData::genParamsUrlEncoded(StringBuffer &out, const char *charset) { genParams(out, charset, true); }

void HttpRequestData::genParamsRaw(StringBuffer &out, const char *charset) { genParams(out, charset, false); }

uint64_t HttpRequestData::computeRequestDataSize(int32_t kind, LogBase &log)
{
    LogContextExitor ctx(log, "computeRequestDataSize");
    bool verbose = log.m_verboseLogging;
    auto info = [&](const char *text) {
        if (verbose)
            log.logInfo(text);
    };
    auto fileSize = [&]() -> uint64_t {
        info("Request body streamed from a file...");
        log.logDataInt64("fileOffset", fileOffset);
        if (fileChunkSize != 0) {
            log.logDataInt64("fileChunkSize", fileChunkSize);
            return uint64_t(fileChunkSize);
        }
        bool ok = false;
        int64_t n = FileSys::fileSize64(bodyFilePath, nullptr, ok);
        return ok && n > 0 ? uint64_t(n) : 0;
    };
    switch (kind) {
    case 1:
        info("Request is multipart/form..");
        return estimateMultipartSize(log);
    case 5:
        info("Request is multipart/*..");
        return estimateMultipartSize(log);
    case 2:
        info("Request data contains encoded items..");
        return encodedBody.getSize();
    case 3:
        return fileSize();
    case 4:
        info("Request body is in a memory buffer..");
        return altBody.getSize();
    default:
        break;
    }
    if (items.getSize() > 0) {
        info("Request is multipart/form...");
        return estimateMultipartSize(log);
    }
    if (!encodedBody.isEmpty()) {
        info("Request data contains encoded items...");
        return encodedBody.getSize();
    }
    if (altBody.getSize() > 0) {
        info("Request body is in a memory buffer...");
        return altBody.getSize();
    }
    if (bodyFilePath.isEmpty()) {
        if (kind != 0 && verbose) {
            log.logError("Undefined request type.");
            log.logDataLong("requestType", kind);
        }
        return 0;
    }
    return fileSize();
}

bool HttpRequestData::loadBodyFile(DataBuffer &out, LogBase &log)
{
    if (fileOffset != 0 || fileChunkSize != 0) {
        if (fileChunkSize == 0)
            return false;
        return out.loadFileChunk(bodyFilePath.getUtf8(), fileOffset, zd64::toUint32OrMax(fileChunkSize), log);
    }
    return out.loadFile(bodyFilePath.getUtf8(), &log);
}

bool HttpRequestData::genRequestBody(int32_t kind, DataBuffer &out, _zdIoParams &params, LogBase &log)
{
    LogContextExitor ctx(log, "genRequestBody");
    switch (kind) {
    case 1:
    case 5: {
        OutputDataBuffer sink(&out);
        return genMultipartFormData(nullptr, nullptr, &sink, params, log);
    }
    case 2:
        return out.append(encodedBody.getString(), encodedBody.getSize()) || encodedBody.isEmpty();
    case 3:
        return loadBodyFile(out, log);
    case 4:
        return out.appendDb(altBody) || altBody.getSize() == 0;
    default:
        return true;
    }
}

bool HttpRequestData::genRequestBodyOut(int32_t kind, _zdOutput &out, _zdIoParams &params, LogBase &log)
{
    LogContextExitor ctx(log, "genRequestBodygenRequestBodyOut");
    switch (kind) {
    case 1:
    case 5:
        return genMultipartFormData(nullptr, nullptr, &out, params, log);
    case 2:
        return out.writeSb(encodedBody, params, log);
    case 3: {
        if (fileOffset != 0 || fileChunkSize != 0) {
            DataBuffer chunk;
            return loadBodyFile(chunk, log) && out.writeDb(chunk, params, log);
        }
        FileDataSource src;
        if (!src.openFileUtf8(bodyFilePath.getUtf8(), log))
            return false;
        uint64_t copied = 0;
        return src.copyToOutput(out, copied, params, 0, log);
    }
    case 4:
        return out.writeDb(altBody, params, log);
    default:
        return true;
    }
}

bool HttpRequestData::copyToParamSet(_zdParamSet &set, LogBase &log) const
{
    LogContextExitor ctx(log, "copyToParamSet");
    set.clearParams();
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (!item)
            continue;
        StringBuffer value;
        value.appendN(item->data.getData(), item->data.getSize());
        if (!set.addParam(item->name.getUtf8(), value.getString(), true))
            return false;
    }
    return true;
}

void HttpRequestData::toXml(ClsXml &xml) const
{
    for (int32_t i = 0; i < items.getSize(); ++i) {
        HttpRequestItem *item = getItemAt(i);
        if (!item)
            continue;
        ClsXml *el = xml.newChild("item", "", nullptr);
        if (!el)
            return;
        item->toXml(*el);
        ClsBase::releaseIfValid(el);
    }
}

void HttpRequestData::loadFromXml(ClsXml &xml)
{
    int32_t n = xml.getNumChildren();
    for (int32_t i = 0; i < n; ++i) {
        ClsXml *el = xml.GetChild(i);
        if (!el)
            continue;
        HttpRequestItem *item = HttpRequestItem::create();
        if (!item) {
            ClsBase::releaseIfValid(el);
            return;
        }
        item->loadFromXml(*el);
        addItem(item);
        ClsBase::releaseIfValid(el);
    }
}

void HttpRequestData::requestParams(LogBase &log) const
{
    LogContextExitor ctx(log, "requestParams");
    for (int32_t i = 0; i < items.getSize(); ++i) {
        if (HttpRequestItem *item = getItemAt(i))
            item->requestItem(log);
    }
}
