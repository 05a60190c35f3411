// The public description of one HTTP request for ZdHttp::SynchronousRequest:
// a narrow wrapper over one ClsHttpRequest. Text getters fill a ZdString or
// return a C string from the result ring; none of the properties touches the
// last-call success flag.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsHttpRequest;
class ZdBinData;
class ZdByteData;
class ZdStringBuilder;

class ZdHttpRequest : public ZdMultiByteBase {
public:
    // Holds a new empty request.
    ZdHttpRequest();
    ~ZdHttpRequest() override = default;

    // Null when memory runs out.
    static ZdHttpRequest *createNew();
    // Adopts the request's reference; null or the held one changes nothing.
    void attachImpl(ClsHttpRequest *impl);
    // Does nothing for a request; kept for the frame.
    void resetContent();

    // --- Properties ---
    void get_Boundary(ZdString &out);
    const char *boundary();
    void put_Boundary(const char *text);
    void get_Charset(ZdString &out);
    const char *charset();
    void put_Charset(const char *name);
    void get_ContentType(ZdString &out);
    const char *contentType();
    void put_ContentType(const char *type);
    void get_EntireHeader(ZdString &out);
    const char *entireHeader();
    void put_EntireHeader(const char *header);
    void get_Verb(ZdString &out);
    const char *verb();
    void put_Verb(const char *verb);
    void get_HttpVersion(ZdString &out);
    const char *httpVersion();
    void put_HttpVersion(const char *version);
    void get_Path(ZdString &out);
    const char *path();
    void put_Path(const char *path);
    // 0 or false without an implementation.
    int get_NumHeaderFields();
    int get_NumParams();
    bool get_SendCharset();
    void put_SendCharset(bool send);

    // --- Methods with a flag result ---
    bool AddBytesForUpload(const char *name, const char *filename, ZdByteData &bytes);
    bool AddBytesForUpload2(const char *name, const char *filename, ZdByteData &bytes, const char *contentType);
    bool AddFileForUpload(const char *name, const char *path);
    // One file part of a multipart body; contentType is the part's type.
    bool AddFileForUpload2(const char *name, const char *path, const char *contentType);
    bool AddMwsSignature(const char *domain, const char *secretKey);
    bool AddStringForUpload(const char *name, const char *filename, const char *text, const char *charset);
    bool AddStringForUpload2(const char *name, const char *filename, const char *text, const char *charset,
                             const char *contentType);
    bool AddSubHeader(int index, const char *name, const char *value);
    // The request as it would go out, written to a new file.
    bool GenerateRequestFile(const char *path);
    bool GenerateRequestText(ZdString &out);
    const char *generateRequestText();
    bool GetHeaderField(const char *name, ZdString &out);
    const char *getHeaderField(const char *name);
    const char *headerField(const char *name) { return getHeaderField(name); }
    bool GetHeaderName(int index, ZdString &out);
    const char *getHeaderName(int index);
    const char *headerName(int index) { return getHeaderName(index); }
    bool GetHeaderValue(int index, ZdString &out);
    const char *getHeaderValue(int index);
    const char *headerValue(int index) { return getHeaderValue(index); }
    bool GetParam(const char *name, ZdString &out);
    const char *getParam(const char *name);
    const char *param(const char *name) { return getParam(name); }
    bool GetParamName(int index, ZdString &out);
    const char *getParamName(int index);
    const char *paramName(int index) { return getParamName(index); }
    bool GetParamValue(int index, ZdString &out);
    const char *getParamValue(int index);
    const char *paramValue(int index) { return getParamValue(index); }
    bool GetUrlEncodedParams(ZdString &out);
    const char *getUrlEncodedParams();
    const char *urlEncodedParams() { return getUrlEncodedParams(); }
    bool LoadBodyFromBytes(ZdByteData &bytes);
    bool LoadBodyFromFile(const char *path);
    bool LoadBodyFromString(const char *text, const char *charset);
    bool LoadBodyFromBd(ZdBinData &bd);
    // The builder's text in the charset.
    bool LoadBodyFromSb(ZdStringBuilder &sb, const char *charset);
    bool RemoveHeader(const char *name);
    bool StreamBodyFromFile(const char *path);
    bool StreamChunkFromFile(const char *path, const char *offset, const char *numBytes);

    // --- Methods without a result: the last-call flag reads true afterwards ---
    // Even for a field the request ignores.
    void AddHeader(const char *name, const char *value);
    void AddParam(const char *name, const char *value);
    void RemoveAllParams();
    void RemoveParam(const char *name);
    // Clears the earlier parameters, then takes the URL's path and query.
    void SetFromUrl(const char *url);
    void UseXmlHttp(const char *xml);
    void SetupGet();
    void SetupHead();
    void SetupPostForm();
    void SetupPostMultipart();
    void SetupPut();
    void SetupUploadPost();
    void SetupUploadPut();
};
