// The public HTTP response: a narrow wrapper over one ClsHttpResponse, handed
// back by the client's response-returning methods; the caller deletes it.
// Ring forms of the Get... methods are null when the method fails; those of
// the properties always give the slot's text.
#pragma once

#include <cstdint>

#include "api/ZdMultiByteBase.h"
#include "platform/win32/WinTypes.h"

class ClsHttpResponse;
class ZdBinData;
class ZdByteData;
class ZdStringBuilder;
class ZdTask;

class ZdHttpResponse : public ZdMultiByteBase {
public:
    // Holds a new empty response.
    ZdHttpResponse();
    // The base only; an implementation comes through attachImpl.
    explicit ZdHttpResponse(int);
    ~ZdHttpResponse() override = default;

    static ZdHttpResponse *createNew();
    // Adopts the response's reference; null or the held one changes nothing.
    void attachImpl(ClsHttpResponse *impl);
    // Takes the response a finished asynchronous call left in the task; false
    // (the held response kept) when there is none.
    bool adoptTaskResult(ZdTask &task);
    // Does nothing for a response; kept for the frame.
    void resetContent();

    // --- Text properties, converted in the wrapper's mode ---
    void get_BodyStr(ZdString &out);
    const char *bodyStr();
    void get_BodyQP(ZdString &out);
    const char *bodyQP();
    void get_Charset(ZdString &out);
    const char *charset();
    void get_DateStr(ZdString &out);
    const char *dateStr();
    void get_Domain(ZdString &out);
    const char *domain();
    void get_FinalRedirectUrl(ZdString &out);
    const char *finalRedirectUrl();
    void get_FullMime(ZdString &out);
    const char *fullMime();
    void get_Header(ZdString &out);
    const char *header();
    void get_StatusLine(ZdString &out);
    const char *statusLine();
    void get_StatusText(ZdString &out);
    const char *statusText();

    // --- Numbers, the date and the body; 0, nothing or empty without an implementation ---
    int get_StatusCode();
    int statusCode() { return get_StatusCode(); }
    uint32_t get_ContentLength();
    int64_t get_ContentLength64();
    int get_NumCookies();
    int get_NumHeaderFields();
    // The response's date in local time.
    void get_Date(win32::SYSTEMTIME &out);
    // out is emptied and receives the body bytes.
    void getBody(ZdByteData &out);
    // The body bytes, or the body as text, in place of what the object held.
    bool GetBodyBd(ZdBinData &out);
    bool GetBodySb(ZdStringBuilder &out);

    // --- Methods with a flag result ---
    bool GetCookieDomain(int index, ZdString &out);
    const char *getCookieDomain(int index);
    const char *cookieDomain(int index) { return getCookieDomain(index); }
    bool GetCookieExpiresStr(int index, ZdString &out);
    const char *getCookieExpiresStr(int index);
    const char *cookieExpiresStr(int index) { return getCookieExpiresStr(index); }
    bool GetCookieName(int index, ZdString &out);
    const char *getCookieName(int index);
    const char *cookieName(int index) { return getCookieName(index); }
    bool GetCookiePath(int index, ZdString &out);
    const char *getCookiePath(int index);
    const char *cookiePath(int index) { return getCookiePath(index); }
    bool GetCookieValue(int index, ZdString &out);
    const char *getCookieValue(int index);
    const char *cookieValue(int index) { return getCookieValue(index); }
    // The cookie's expiry in local time.
    bool GetCookieExpires(int index, win32::SYSTEMTIME &out);
    bool GetHeaderField(const char *name, ZdString &out);
    const char *getHeaderField(const char *name);
    const char *headerField(const char *name) { return getHeaderField(name); }
    bool GetHeaderFieldAttr(const char *field, const char *attribute, ZdString &out);
    const char *getHeaderFieldAttr(const char *field, const char *attribute);
    const char *headerFieldAttr(const char *field, const char *attribute)
    {
        return getHeaderFieldAttr(field, attribute);
    }
    bool GetHeaderName(int index, ZdString &out);
    const char *getHeaderName(int index);
    const char *headerName(int index) { return getHeaderName(index); }
    bool GetHeaderValue(int index, ZdString &out);
    const char *getHeaderValue(int index);
    const char *headerValue(int index) { return getHeaderValue(index); }
    bool SaveBodyBinary(const char *path);
    bool SaveBodyText(bool crlf, const char *path);
    bool UrlEncParamValue(const char *encoded, const char *name, ZdString &out);
    const char *urlEncParamValue(const char *encoded, const char *name);
};
