// The response of one HTTP exchange as the client hands it back: result
// record, body bytes and request host; the body as text by its charset, the
// header fields, the date and the cookies the server set.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "http/engine/HttpResult.h"

class ClsXml;
class LogBase;
class ZandrelSysTime;

class ClsHttpResponse : public ClsBase {
public:
    static constexpr int32_t kClassId = 10;

    static ClsHttpResponse *createNew();
    ~ClsHttpResponse() override;

    // Filled by the request drivers.
    HttpResult &result() { return m_result; }
    DataBuffer &body() { return m_body; }
    void setDomain(const char *text);
    void setDomainFromUrl(const char *url, LogBase &log);
    void copyBody(DataBuffer &out);
    bool loadBodyXml(ClsXml &xml, bool autoTrim);

    void BodyStr(XString &out);
    void BodyQP(XString &out);
    bool GetBodySb(XString &builder);
    bool GetBodyBd(DataBuffer &out);
    bool SaveBodyBinary(XString &path);
    bool SaveBodyText(bool crlf, XString &path);
    void Header(XString &out);
    void get_FullMime(XString &out);

    int32_t get_StatusCode();
    void get_StatusText(XString &out);
    void get_StatusLine(XString &out);
    uint32_t get_ContentLength();
    int64_t get_ContentLength64();
    void get_Charset(XString &out);
    void get_Date(ZandrelSysTime &out);
    void get_DateStr(XString &out);
    void get_Domain(XString &out);
    void get_FinalRedirectUrl(XString &out);
    int32_t get_NumHeaderFields();
    bool GetHeaderName(int32_t index, XString &out);
    bool GetHeaderValue(int32_t index, XString &out);
    bool GetHeaderField(XString &name, XString &out);
    bool GetHeaderFieldAttr(XString &field, XString &attribute, XString &out);

    int32_t get_NumCookies();
    bool GetCookieName(int32_t index, XString &out);
    bool GetCookieValue(int32_t index, XString &out);
    bool GetCookieValueByName(XString &name, XString &out);
    bool GetCookieDomain(int32_t index, XString &out);
    bool GetCookiePath(int32_t index, XString &out);
    bool GetCookieExpiresStr(int32_t index, XString &out);
    bool GetCookieExpires(int32_t index, ZandrelSysTime &out);

    bool UrlEncParamValue(XString &encoded, XString &name, XString &out);

private:
    ClsHttpResponse();
    // Appends the body converted to UTF-8 by the charset rules.
    bool bodyToText(XString &out, LogBase &log);
    void headerText(StringBuffer &out, LogBase &log);
    void checkFetchCookies(LogBase &log);
    class _zdCookie *cookieAt(int32_t index, LogBase &log);
    void dateFromText(const char *text, ZandrelSysTime &out, LogBase &log);

    HttpResult m_result;
    DataBuffer m_body;
    StringBuffer m_domain;
    bool m_cookiesGathered = false;
    ExtPtrArray m_cookies;
};
