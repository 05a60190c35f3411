// Properties and small methods of the HTTP client: header-valued properties,
// the default request header, options, authentication choice, AWS settings
// and the outcome of the last exchange.
#include "http/client/ClsHttp.h"

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"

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
