// One HTTP request before it goes on the wire: verb, path, version, charset,
// content type, header fields and the request data. Host and Content-Type
// live in their own fields; a Content-Length line is only ever computed.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "http/engine/HttpRequestData.h"
#include "http/mime/MimeHeader.h"

class ClsXml;
class HttpControl;
class _clsHttpProxyClient;
class _zdIoParams;
class DataBuffer;
class LogBase;
class UrlObject;

class _zdHttpRequest : public ZandrelObject {
public:
    _zdHttpRequest();
    explicit _zdHttpRequest(const char *userAgent);
    _zdHttpRequest(const _zdHttpRequest &other);
    _zdHttpRequest &operator=(const _zdHttpRequest &) = delete;
    ~_zdHttpRequest() override = default;

    void setVerb(const char *text);
    void getVerb(StringBuffer &out) const;
    bool isHead() const { return verb.equalsIgnoreCase("HEAD"); }
    void setPath(const char *text);
    void getPath(StringBuffer &out) const { out.appendSb(path); }
    void setHttpVersion(const char *text) { httpVersion.setString(text); }
    const char *getHttpVersion() const { return httpVersion.getString(); }
    void setCharset(const char *text) { charset.setString(text); }
    void getCharset(XString &out) const { out.setFromSbUtf8(charset); }
    void setSendCharset(bool on) { sendCharset = on ? 1 : 0; }
    bool getSendCharset() const { return sendCharset != 0; }
    bool isMultipartFormData() const { return contentType.containsSubstringNoCase("multipart/form-data"); }
    bool contentTypeIs(const char *text) const { return contentType.equalsIgnoreCase(text); }

    // --- Header fields ---
    void setHeaderField(const char *name, const char *value, bool keepEmpty);
    void getHeaderField(const char *name, StringBuffer &out) const;
    bool hasHeaderField(const char *name) const;
    void removeHeaderField(const char *name);
    int32_t getNumHeaderFields() const { return mimeHeader.getNumFields(); }
    bool getHeaderName(int32_t index, XString &out) const;
    bool getHeaderValue(int32_t index, XString &out) const;
    void setEntireHeader(XString &text, LogBase &log);

    // --- Parameters ---
    void addParam(const char *name, const char *value);
    void removeParam(const char *name);
    void removeAllParams() { reqData.clearItems(); }
    int32_t getNumParams() const { return reqData.getNumItems(); }
    bool getParamName(int32_t index, XString &out) const;
    bool getParamValueAt(int32_t index, XString &out, LogBase &log) const;
    bool getParamValue(const char *name, XString &out, LogBase &log) const;
    void getUrlEncodedParams(StringBuffer &out);
    void pathWithGetParams(StringBuffer &out);

    // --- Upload parts ---
    bool addBytesForUpload(XString &name, XString &fileName, const DataBuffer &bytes, const char *partType);
    bool addStringForUpload(XString &name, XString &fileName, XString &text, const char *charsetName,
                            const char *partType, LogBase &log);
    bool addFileForUpload(XString &name, XString &localPath, const char *partType, LogBase &log);

    // --- Body ---
    bool setBodyBytes(const DataBuffer &bytes);
    void setBodyString(const char *text);
    bool setBodyFromText(XString &text, XString &charsetName);
    bool buildTextRequest(const char *verbText, UrlObject &url, XString &text, XString &charsetName,
                          XString &type, bool addMd5, bool gzip, LogBase &log);
    bool buildBinaryRequest(const char *verbText, UrlObject &url, const char *filePath, const DataBuffer &bytes,
                            XString &type, bool addMd5, bool gzip, LogBase &log);
    void setFromUrl(const char *url, bool clearParams, LogBase &log);
    static void contentMd5Base64(const DataBuffer &bytes, StringBuffer &out);

    // --- Start line and header (body kinds as in HttpRequestData) ---
    bool hasMimeBody(LogBase &log) const;
    int32_t getBodyKind(bool authOnly, LogBase &log) const;
    bool httpRequestGenStartLine(bool authOnly, bool mimeBody, const char *host, int32_t port, bool tls,
                                 HttpControl &control, const _clsHttpProxyClient *client, StringBuffer &startLine,
                                 StringBuffer &target, LogBase &log);
    void genHeaderSb(bool authOnly, StringBuffer &header, StringBuffer &boundaryOut, LogBase &log);
    // False only when the OAuth 1.0a signing fails.
    bool generateRequestHeader(bool authOnly, const StringBuffer &host, int32_t port, bool tls,
                               const char *authorization, HttpControl &control, const _clsHttpProxyClient *client,
                               StringBuffer &startLine, StringBuffer &target, StringBuffer &header,
                               int32_t &bodyKind, LogBase &log, _zdIoParams &io);
    void getEntireHeader(XString &out, LogBase &log);

    // --- XML form and log ---
    void toXml(ClsXml &xml) const;
    void loadFromXml(ClsXml &xml, LogBase &log);
    void httpRequest(LogBase &log) const;

    StringBuffer verb;
    StringBuffer httpVersion;
    StringBuffer path;
    StringBuffer boundary;
    StringBuffer charset;
    uint8_t sendCharset = 0;
    uint8_t contentTypeSet = 0;
    StringBuffer contentType;
    StringBuffer m_host;
    MimeHeader mimeHeader;
    HttpRequestData reqData;

private:
    bool gzipIntoBody(const DataBuffer &plain, LogBase &log, bool &stored);
    void setPathFromUrl(UrlObject &url);
    void genParamText(StringBuffer &out);
    bool isMultipartType() const { return contentType.beginsWithIgnoreCase("multipart/"); }
};
