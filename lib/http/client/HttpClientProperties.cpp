// Properties and small methods of the HTTP client: header-valued properties,
// the default request header, options, authentication choice, AWS settings
// and the outcome of the last exchange.
#include "http/client/ClsHttp.h"

#include <cstdio>
#include <strings.h>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "crypto/rsa/RsaKey.h"
#include "http/url/ZandrelUrl.h"
#include "pki/keys/ClsPrivateKey.h"
#include "text/HtmlHelp.h"

void ClsHttp::getDefaultHeader(const char *name, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer value;
    LogNull log;
    if (settings().DefaultHeaders.getFieldValue(name, value, log))
        out.setFromSbUtf8(value);
}

void ClsHttp::SetRequestHeader(XString &name, XString &value)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "SetRequestHeader");
    setRequestHeaderCore(name, value);
}

void ClsHttp::setRequestHeaderCore(XString &name, XString &value)
{
    if (name.getUtf8Sb().equalsIgnoreCase("Host"))
        settings().AddHostHeader = 0;
    setDefaultHeader(name.getUtf8(), value.getUtf8());
}

bool ClsHttp::GetRequestHeader(XString &name, XString &out)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "GetRequestHeader");
    out.clear();
    StringBuffer value;
    if (!settings().DefaultHeaders.getFieldValue(name.getUtf8(), value, log()))
        return false;
    return out.setFromSbUtf8(value);
}

bool ClsHttp::HasRequestHeader(XString &name)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "HasRequestHeader");
    StringBuffer value;
    return settings().DefaultHeaders.getFieldValue(name.getUtf8(), value, log());
}

void ClsHttp::RemoveRequestHeader(XString &name)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "RemoveRequestHeader");
    settings().DefaultHeaders.removeField(name.getUtf8(), true);
}

void ClsHttp::put_AddHostHeader(bool v)
{
    settings().AddHostHeader = v;
    if (v)
        setDefaultHeader("Host", "");
}

bool ClsHttp::getAuthFlag(const char *word)
{
    CritSecExitor lock(this);
    return settings().AuthMethod.equals(word);
}

void ClsHttp::putAuthFlag(const char *word, bool on)
{
    CritSecExitor lock(this);
    StringBuffer &method = settings().AuthMethod;
    if (on)
        method.setString(word);
    else if (method.equals(word))
        method.clear();
}

void ClsHttp::put_AwsSignatureVersion(int32_t v) { m_aws.m_signatureVersion = v > 3 ? 4 : 2; }

void ClsHttp::put_AwsSubResources(XString &text)
{
    const char *p = text.getUtf8();
    while (*p == '?')
        ++p;
    m_awsSubResources.setString(p);
}

void ClsHttp::get_LastStatusText(XString &out)
{
    StringBuffer text;
    lastResult().response.getStatusText(text);
    out.setFromSbUtf8(text);
}

void ClsHttp::get_LastResponseHeader(XString &out)
{
    out.clear();
    StringBuffer text;
    LogNull log;
    lastResult().response.getHeaderTextUtf8(text, log);
    out.setFromSbUtf8(text);
}

void ClsHttp::get_LastResponseBody(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(lastResponseBody());
}

bool ClsHttp::get_LastContentType(XString &out)
{
    out.clear();
    StringBuffer type;
    if (!lastResult().response.getHeaderField("content-type", type))
        return false;
    return out.setFromSbUtf8(type);
}

void ClsHttp::ClearUrlVars()
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "ClearUrlVars");
    urlVars().clear();
}

bool ClsHttp::SetUrlVar(XString &name, XString &value)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "SetUrlVar");
    urlVars().removeKey(name.getUtf8());
    return urlVars().insertStr(name.getUtf8(), value.getUtf8());
}

void ClsHttp::put_RequiredContentType(XString &v)
{
    CritSecExitor lock(this);
    StringBuffer type(v.getUtf8());
    type.chopAtFirstChar(';');
    type.trimWhitespace();
    settings().RequiredContentType.setSb(type);
}

void ClsHttp::getLockedText(const StringBuffer &field, XString &out)
{
    CritSecExitor lock(this);
    out.setFromSbUtf8(field);
}

void ClsHttp::putLockedText(StringBuffer &field, XString &v)
{
    CritSecExitor lock(this);
    field.setString(v.getUtf8());
}

void ClsHttp::setSendThrottle(int32_t bytesPerSec)
{
    CritSecExitor lock(this);
    _clsHttp::setSendThrottle(bytesPerSec);
    pool().setSendThrottleAll(bytesPerSec);
}

void ClsHttp::setRecvThrottle(int32_t bytesPerSec)
{
    CritSecExitor lock(this);
    _clsHttp::setRecvThrottle(bytesPerSec);
    pool().setRecvThrottleAll(bytesPerSec);
}

void ClsHttp::get_LastModified(XString &out)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    out.clear();
    StringBuffer field;
    if (!lastResult().response.getHeaderField("Last-Modified", field))
        return;
    char word[64], month[64];
    int day = 0, year = 0;
    if (std::sscanf(field.getString(), "%63s %d %63s %d", word, &day, month, &year) != 4)
        return;
    for (int i = 0; i < 12; ++i) {
        if (strcasecmp(month, kMonths[i]) != 0)
            continue;
        char text[200];
        std::snprintf(text, sizeof text, "%d-%02d-%02d", year, i + 1, day);
        out.setFromUtf8(text);
        return;
    }
}

bool ClsHttp::GetUrlPath(XString &url, XString &out)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "GetUrlPath");
    log().logDataXString("url", url);
    out.clear();
    StringBuffer path;
    if (!ZandrelUrl::getUrlPath(url.getAnsi(), path))
        return false;
    return out.setFromAnsi(path.getString());
}

bool ClsHttp::ExtractMetaRefreshUrl(XString &html, XString &out)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "ExtractMetaRefreshUrl");
    const bool ok = _zdHtmlHelp::getMetaRefreshUrl(html, out);
    if (!out.isEmpty())
        log().logDataXString("url", out);
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttp::SetOAuthRsaKey(ClsPrivateKey &key)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "SetOAuthRsaKey");
    OAuth1Params &oauth = settings().OAuth1;
    oauth.m_rsaKey.secureClear();
    oauth.m_rsaSigningKey.clear();
    bool ok = key.getPkcs1Der(oauth.m_rsaKey, log());
    // The signer below cannot read DER itself: it gets the key parsed here.
    if (ok && !oauth.m_rsaSigningKey.loadRsaDer(oauth.m_rsaKey, log())) {
        log().logError("The key is not an RSA key.");
        oauth.m_rsaKey.secureClear();
        ok = false;
    }
    logSuccessFailure(ok);
    return ok;
}

int32_t ClsHttp::lockedInt(const int32_t &field)
{
    CritSecExitor lock(this);
    return field;
}

void ClsHttp::putLockedInt(int32_t &field, int32_t v)
{
    CritSecExitor lock(this);
    field = v;
}
