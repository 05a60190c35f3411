#include "api/ZdHttpResponse.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdBinData.h"
#include "api/ZdStringBuilder.h"
#include "api/ZdTask.h"
#include "http/client/ClsHttpResponse.h"
#include "os/time/ZandrelSysTime.h"

using Resp = ClsHttpResponse;

// A date the implementation fills, passed as it is.
template <> struct _zdPublicArg<ZandrelSysTime &> {
    explicit _zdPublicArg(ZandrelSysTime &t) : time(t) {}
    bool ready(const ZdMultiByteBase &) { return true; }
    ZandrelSysTime &get() { return time; }
    ZandrelSysTime &time;
};

namespace {

// The implementation keeps dates in UTC; the caller reads local time.
void copyLocal(ZandrelSysTime &time, win32::SYSTEMTIME &out)
{
    time.toLocalTime();
    SYSTEMTIME st;
    time.toSystemTime(st);
    out = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

} // namespace

ZdHttpResponse::ZdHttpResponse() { m_core.attach(Resp::createNew()); }

ZdHttpResponse::ZdHttpResponse(int) {}

ZdHttpResponse *ZdHttpResponse::createNew() { return new (std::nothrow) ZdHttpResponse(); }

void ZdHttpResponse::attachImpl(ClsHttpResponse *impl) { m_core.attach(impl); }

bool ZdHttpResponse::adoptTaskResult(ZdTask &task) { return adoptTaskObject(task, Resp::kClassId); }

void ZdHttpResponse::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Text properties ---

void ZdHttpResponse::get_BodyStr(ZdString &out) { getText<&Resp::BodyStr>(*this, out); }
const char *ZdHttpResponse::bodyStr() { return textProperty<&Resp::BodyStr>(*this); }
void ZdHttpResponse::get_BodyQP(ZdString &out) { getText<&Resp::BodyQP>(*this, out); }
const char *ZdHttpResponse::bodyQP() { return textProperty<&Resp::BodyQP>(*this); }
void ZdHttpResponse::get_Charset(ZdString &out) { getText<&Resp::get_Charset>(*this, out); }
const char *ZdHttpResponse::charset() { return textProperty<&Resp::get_Charset>(*this); }
void ZdHttpResponse::get_DateStr(ZdString &out) { getText<&Resp::get_DateStr>(*this, out); }
const char *ZdHttpResponse::dateStr() { return textProperty<&Resp::get_DateStr>(*this); }
void ZdHttpResponse::get_Domain(ZdString &out) { getText<&Resp::get_Domain>(*this, out); }
const char *ZdHttpResponse::domain() { return textProperty<&Resp::get_Domain>(*this); }
void ZdHttpResponse::get_FinalRedirectUrl(ZdString &out) { getText<&Resp::get_FinalRedirectUrl>(*this, out); }
const char *ZdHttpResponse::finalRedirectUrl() { return textProperty<&Resp::get_FinalRedirectUrl>(*this); }
void ZdHttpResponse::get_FullMime(ZdString &out) { getText<&Resp::get_FullMime>(*this, out); }
const char *ZdHttpResponse::fullMime() { return textProperty<&Resp::get_FullMime>(*this); }
void ZdHttpResponse::get_Header(ZdString &out) { getText<&Resp::Header>(*this, out); }
const char *ZdHttpResponse::header() { return textProperty<&Resp::Header>(*this); }
void ZdHttpResponse::get_StatusLine(ZdString &out) { getText<&Resp::get_StatusLine>(*this, out); }
const char *ZdHttpResponse::statusLine() { return textProperty<&Resp::get_StatusLine>(*this); }
void ZdHttpResponse::get_StatusText(ZdString &out) { getText<&Resp::get_StatusText>(*this, out); }
const char *ZdHttpResponse::statusText() { return textProperty<&Resp::get_StatusText>(*this); }

// --- Numbers, the date and the body ---

int ZdHttpResponse::get_StatusCode() { return getValue<&Resp::get_StatusCode>(*this); }
uint32_t ZdHttpResponse::get_ContentLength() { return getValue<&Resp::get_ContentLength>(*this); }
int64_t ZdHttpResponse::get_ContentLength64() { return getValue<&Resp::get_ContentLength64>(*this); }
int ZdHttpResponse::get_NumCookies() { return getValue<&Resp::get_NumCookies>(*this); }
int ZdHttpResponse::get_NumHeaderFields() { return getValue<&Resp::get_NumHeaderFields>(*this); }

void ZdHttpResponse::get_Date(win32::SYSTEMTIME &out)
{
    if (Resp *impl = liveImplOf<Resp>(*this)) {
        ZandrelSysTime date;
        impl->get_Date(date);
        copyLocal(date, out);
    }
}

bool ZdHttpResponse::GetBodyBd(ZdBinData &out) { return callFlag<&Resp::GetBodyBd>(*this, out); }
bool ZdHttpResponse::GetBodySb(ZdStringBuilder &out) { return callFlag<&Resp::GetBodySb>(*this, out); }

void ZdHttpResponse::getBody(ZdByteData &out)
{
    Resp *impl = liveImplOf<Resp>(*this);
    if (impl && out.getImpl())
        impl->copyBody(*out.getImpl());
}

// --- Methods with a flag result ---

bool ZdHttpResponse::GetCookieDomain(int index, ZdString &out)
{
    return callText<&Resp::GetCookieDomain>(*this, out, index);
}
const char *ZdHttpResponse::getCookieDomain(int index) { return textRing<&Resp::GetCookieDomain>(*this, index); }

bool ZdHttpResponse::GetCookieExpiresStr(int index, ZdString &out)
{
    return callText<&Resp::GetCookieExpiresStr>(*this, out, index);
}
const char *ZdHttpResponse::getCookieExpiresStr(int index)
{
    return textRing<&Resp::GetCookieExpiresStr>(*this, index);
}

bool ZdHttpResponse::GetCookieName(int index, ZdString &out)
{
    return callText<&Resp::GetCookieName>(*this, out, index);
}
const char *ZdHttpResponse::getCookieName(int index) { return textRing<&Resp::GetCookieName>(*this, index); }

bool ZdHttpResponse::GetCookiePath(int index, ZdString &out)
{
    return callText<&Resp::GetCookiePath>(*this, out, index);
}
const char *ZdHttpResponse::getCookiePath(int index) { return textRing<&Resp::GetCookiePath>(*this, index); }

bool ZdHttpResponse::GetCookieValue(int index, ZdString &out)
{
    return callText<&Resp::GetCookieValue>(*this, out, index);
}
const char *ZdHttpResponse::getCookieValue(int index) { return textRing<&Resp::GetCookieValue>(*this, index); }

bool ZdHttpResponse::GetCookieExpires(int index, win32::SYSTEMTIME &out)
{
    ZandrelSysTime expires;
    if (!callFlag<&Resp::GetCookieExpires>(*this, index, expires))
        return false;
    copyLocal(expires, out);
    return true;
}

bool ZdHttpResponse::GetHeaderField(const char *name, ZdString &out)
{
    return callText<&Resp::GetHeaderField>(*this, out, name);
}
const char *ZdHttpResponse::getHeaderField(const char *name) { return textRing<&Resp::GetHeaderField>(*this, name); }

bool ZdHttpResponse::GetHeaderFieldAttr(const char *field, const char *attribute, ZdString &out)
{
    return callText<&Resp::GetHeaderFieldAttr>(*this, out, field, attribute);
}
const char *ZdHttpResponse::getHeaderFieldAttr(const char *field, const char *attribute)
{
    return textRing<&Resp::GetHeaderFieldAttr>(*this, field, attribute);
}

bool ZdHttpResponse::GetHeaderName(int index, ZdString &out)
{
    return callText<&Resp::GetHeaderName>(*this, out, index);
}
const char *ZdHttpResponse::getHeaderName(int index) { return textRing<&Resp::GetHeaderName>(*this, index); }

bool ZdHttpResponse::GetHeaderValue(int index, ZdString &out)
{
    return callText<&Resp::GetHeaderValue>(*this, out, index);
}
const char *ZdHttpResponse::getHeaderValue(int index) { return textRing<&Resp::GetHeaderValue>(*this, index); }

bool ZdHttpResponse::SaveBodyBinary(const char *path) { return callFlag<&Resp::SaveBodyBinary>(*this, path); }

bool ZdHttpResponse::SaveBodyText(bool crlf, const char *path)
{
    return callFlag<&Resp::SaveBodyText>(*this, crlf, path);
}

bool ZdHttpResponse::UrlEncParamValue(const char *encoded, const char *name, ZdString &out)
{
    return callText<&Resp::UrlEncParamValue>(*this, out, encoded, name);
}
const char *ZdHttpResponse::urlEncParamValue(const char *encoded, const char *name)
{
    return textRing<&Resp::UrlEncParamValue>(*this, encoded, name);
}
