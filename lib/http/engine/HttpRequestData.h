// Everything a request may send after its header: parameters and upload
// parts in one ordered list, body bytes in memory, or a body file (whole or a
// chunk); the parameter encodings, the body generators of each body kind
// (0 none, 1 multipart/form-data, 2 parameter text, 3 body file, 4 body
// bytes, 5 other multipart) and the multipart body itself.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class ClsXml;
class HttpRequestItem;
class LogBase;
class ProgressMonitor;
class _zdIoParams;
class _zdOutput;
class _zdParamSet;

class HttpRequestData {
public:
    HttpRequestData();
    HttpRequestData(const HttpRequestData &other);
    HttpRequestData &operator=(const HttpRequestData &) = delete;
    virtual ~HttpRequestData();
    void copyFrom(const HttpRequestData &other);

    void clearItems();
    void addItem(HttpRequestItem *item);
    void addParam(const StringBuffer &name, const StringBuffer &value);
    void removeParam(const char *name);
    int32_t getNumItems() const { return items.getSize(); }
    HttpRequestItem *getItemAt(int32_t index) const;
    bool getNameAt(int32_t index, StringBuffer &out) const;
    bool getValueAt(int32_t index, StringBuffer &out, LogBase &log) const;
    bool getValueByName(const StringBuffer &name, StringBuffer &out, LogBase &log) const;
    bool getNameAndValue(int32_t index, StringBuffer &name, StringBuffer &value, LogBase &log) const;

    void genParamsUrlEncoded(StringBuffer &out, const char *charset);
    void genParamsRaw(StringBuffer &out, const char *charset);
    uint64_t computeRequestDataSize(int32_t kind, LogBase &log);
    bool genRequestBody(int32_t kind, DataBuffer &out, _zdIoParams &params, LogBase &log);
    bool genRequestBodyOut(int32_t kind, _zdOutput &out, _zdIoParams &params, LogBase &log);
    // Writes the multipart body to out, or only counts it when out is null.
    bool genMultipartFormData(const char *charset, const char *boundary, _zdOutput *out, _zdIoParams &params,
                              LogBase &log);
    uint64_t estimateMultipartSize(LogBase &log);
    static void partContentTypeLine(HttpRequestItem &item, StringBuffer &header, LogBase &log);
    bool addSubHeader(int32_t index, const char *name, const char *value, bool keepEmpty, LogBase &log);
    bool copyToParamSet(_zdParamSet &set, LogBase &log) const;
    void toXml(ClsXml &xml) const;
    void loadFromXml(ClsXml &xml);
    void requestParams(LogBase &log) const;

    DataBuffer altBody;
    XString bodyFilePath;
    int64_t fileOffset = 0;
    int64_t fileChunkSize = 0;
    ExtPtrArray items;
    StringBuffer multipartCharset;
    StringBuffer multipartBoundary;
    StringBuffer encodedBody;
    int64_t multipartSize = 0;

private:
    void genParams(StringBuffer &out, const char *charset, bool urlEncoded);
    bool loadBodyFile(DataBuffer &out, LogBase &log);
    // The start of a part's header: boundary line, disposition and content type.
    void partHeaderStart(HttpRequestItem &item, const StringBuffer &boundary, StringBuffer &header,
                         ProgressMonitor *monitor, LogBase &log);
};
