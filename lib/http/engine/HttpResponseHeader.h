// The parsed head of one HTTP response: status line, code and reason, the
// Content-Length when present, and the header fields. Every operation holds
// the object's own recursive lock.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "http/mime/MimeHeader.h"

class DataBuffer;
class LogBase;
class _zdCharset;

class HttpResponseHeader : public ZandrelCritSec {
public:
    HttpResponseHeader();
    HttpResponseHeader(const HttpResponseHeader &other);
    HttpResponseHeader &operator=(const HttpResponseHeader &) = delete;
    ~HttpResponseHeader() override = default;

    // Parses a response head (status line and fields up to the empty line).
    bool setFromText(const char *text, LogBase &log);
    bool setFromBytes(const DataBuffer &bytes, LogBase &log);
    void clear();

    void getStatusText(StringBuffer &out);
    void getStatusLine(StringBuffer &out);
    bool getHeaderField(const char *name, StringBuffer &out);
    bool getHeaderFieldAttr(const char *name, const char *attribute, StringBuffer &out);
    void getCharset(StringBuffer &out);
    bool hasField(const char *name);
    bool hasFieldWithValue(const char *name, const char *value);
    bool hasFieldMatching(const char *name, const char *pattern);
    bool getProxyAuthMethod(StringBuffer &out, LogBase &log);
    bool hasNtlmChallenge();
    bool hasNegotiateChallenge();
    void getNtlmChallenge(StringBuffer &out);
    void getHeaderText(StringBuffer &out, _zdCharset &charset, LogBase &log);
    void getHeaderTextUtf8(StringBuffer &out, LogBase &log);
    void getFullHeaderText(StringBuffer &out, _zdCharset &charset, LogBase &log);
    // One _zdCookie per Set-Cookie and Set-Cookie2 field, appended to cookies.
    void getCookies(ExtPtrArray &cookies, const char *defaultDomain, LogBase &log);
    int32_t getNumFields();
    bool getFieldNameAt(int32_t index, StringBuffer &out);
    bool getFieldValueAt(int32_t index, StringBuffer &out);

    StringBuffer statusText;
    StringBuffer statusLine;
    MimeHeader fields;
    int32_t statusCode = 0;
    uint64_t contentLength = 0;
    uint8_t hasContentLength = 0;

private:
    bool anyFieldExactly(const char *name, const char *value);
    bool loadContentLength(LogBase &log);
};
