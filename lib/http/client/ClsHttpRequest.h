// A complete HTTP request described piece by piece: verb, path, header
// fields, parameters, body and upload parts, over the engine's request model;
// signed for the marketplace service and rendered as text, a file or XML.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "http/engine/ZdHttpRequest.h"

class ClsBinData;
class ClsStringBuilder;
class DataBuffer;
class LogBase;
namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;

class ClsHttpRequest : public ClsBase {
public:
    static constexpr int32_t kClassId = 9;

    static ClsHttpRequest *createNew();
    ~ClsHttpRequest() override = default;

    _zdHttpRequest &model() { return m_request; }
    void get_LastUrl(XString &out);

    void get_Verb(XString &out);
    void put_Verb(XString &verb);
    void get_Path(XString &out);
    void put_Path(XString &path);
    void get_HttpVersion(XString &out);
    void put_HttpVersion(XString &text);
    void get_Charset(XString &out);
    void put_Charset(XString &name);
    bool get_SendCharset();
    void put_SendCharset(bool on);
    void get_Boundary(XString &out);
    void put_Boundary(XString &text);
    void get_ContentType(XString &out);
    void put_ContentType(XString &type);
    void get_EntireHeader(XString &out);
    void put_EntireHeader(XString &text);
    int32_t get_NumHeaderFields();
    int32_t get_NumParams();

    void AddHeader(XString &name, XString &value);
    void addHeader(const char *name, const char *value);
    bool GetHeaderField(XString &name, XString &out);
    bool hasHeaderField(const char *name);
    bool GetHeaderName(int32_t index, XString &out);
    bool GetHeaderValue(int32_t index, XString &out);
    bool RemoveHeader(XString &name);
    bool AddSubHeader(int32_t index, XString &name, XString &value);
    // The domain's stored cookies for the path (secure ones too) as the "Cookie" field.
    bool AddCookies(XString &cookieDir, XString &domain, XString &path);

    void AddParam(XString &name, XString &value);
    void addParam(const char *name, const char *value);
    void addParamInt(const char *name, int32_t n);
    bool GetParam(XString &name, XString &out);
    bool GetParamName(int32_t index, XString &out);
    bool GetParamValue(int32_t index, XString &out);
    void RemoveParam(XString &name);
    void RemoveAllParams();
    bool GetUrlEncodedParams(XString &out);
    void SetFromUrl(XString &url, bool clearParams);
    void setFromUrl(const char *url, bool clearParams);

    void SetupPostForm();
    void SetupPostMultipart();
    void SetupUploadPost();
    void SetupUploadPut();
    void SetupPut();
    void SetupGet();
    void SetupHead();
    void SetupDelete();
    void UseXmlHttp(XString &xml);
    void setBrowserHeaders();

    bool LoadBodyFromFile(XString &path);
    bool LoadBodyFromString(XString &text, XString &charset);
    bool LoadBodyFromBytes(const DataBuffer &bytes);
    bool LoadBodyFromSb(ClsStringBuilder &sb, XString &charset);
    bool LoadBodyFromBd(ClsBinData &bd);
    bool StreamBodyFromFile(XString &path);
    bool StreamChunkFromFile(XString &path, XString &offset, XString &numBytes);

    bool AddFileForUpload(XString &name, XString &path);
    bool AddFileForUpload2(XString &name, XString &path, XString &contentType);
    bool AddStringForUpload(XString &name, XString &filename, XString &text, XString &charset);
    bool AddStringForUpload2(XString &name, XString &filename, XString &text, XString &charset,
                             XString &contentType);
    bool AddBytesForUpload(XString &name, XString &filename, const DataBuffer &bytes);
    bool AddBytesForUpload2(XString &name, XString &filename, const DataBuffer &bytes, XString &contentType);

    bool GenerateRequestText(XString &out);
    // The request as it would go out, written to a new file.
    bool GenerateRequestFile(XString &path);
    bool ToXml(XString &out);
    bool loadFromXml(XString &xmlText);
    void logRequest(LogBase &log);

    bool AddMwsSignature(XString &domain, XString &secretKey);

private:
    ClsHttpRequest();
    void setupVerb(const char *verb, const char *contentType, bool dropBodyFields);
    bool addFilePart(const char *method, XString &name, XString &path, const char *contentType);
    bool addStringPart(const char *method, XString &name, XString &filename, XString &text, XString &charset,
                       const char *contentType);
    bool addBytesPart(const char *method, XString &name, XString &filename, const DataBuffer &bytes,
                      const char *contentType);
    // The text in the charset becomes the body ("iso-8859-1" as Windows-1252).
    bool textToBody(XString &text, XString &charset);
    // The start line and header for host "DOMAIN" on port 80, and the body kind.
    bool renderHead(StringBuffer &startLine, StringBuffer &header, int32_t &bodyKind, LogBase &log);

    _zdHttpRequest m_request;
    XString m_lastUrl;
};
