#include "http/client/HttpSettings.h"

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/progress/ProgressMonitor.h"
#include "http/cache/ClsCache.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpTextBody.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"

const char *const _clsHttp::kIeUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; .NET CLR 1.1.4322; .NET CLR 1.0.3705; .NET "
    "CLR 2.0.50727; .NET CLR 3.0.04506.648; .NET CLR 3.5.21022; .NET CLR 3.0.4506.2152; .NET CLR 3.5.30729; "
    ".NET4.0C; .NET4.0E)";
const char *const _clsHttp::kFirefoxUserAgent =
    "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:49.0) Gecko/20100101 Firefox/49.0";

namespace {

// XString property copies under the object's lock; secret ones mark both sides.
void lockedGet(ZandrelCritSec *lock, const XString &field, XString &out, bool secret)
{
    CritSecExitor guard(lock);
    if (secret)
        out.setSecure(true);
    out.copyFromX(field);
}

void lockedPut(ZandrelCritSec *lock, XString &field, XString &value, bool secret)
{
    CritSecExitor guard(lock);
    if (secret)
        value.setSecure(true);
    field.copyFromX(value);
}

} // namespace

void _clsHttp::setDefaultHeader(const char *name, const char *value)
{
    CritSecExitor lock(this);
    if (!value || !*value) {
        m_settings.DefaultHeaders.removeField(name, true);
        return;
    }
    LogNull log;
    m_settings.DefaultHeaders.replaceField(name, value, log);
}

void _clsHttp::setUserAgent(const char *value)
{
    CritSecExitor lock(this);
    setDefaultHeader("User-Agent", value);
}

void _clsHttp::getUserAgent(XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    StringBuffer value;
    LogNull log;
    if (m_settings.DefaultHeaders.getFieldValue("User-Agent", value, log))
        out.setFromSbUtf8(value);
}

void _clsHttp::put_UseIeUserAgent(bool flag)
{
    m_useIeUserAgent = flag;
    if (!flag)
        return;
    m_useFirefoxUserAgent = false;
    setDefaultHeader("User-Agent", kIeUserAgent);
}

void _clsHttp::put_UseFirefoxUserAgent(bool flag)
{
    m_useFirefoxUserAgent = flag;
    if (!flag)
        return;
    m_useIeUserAgent = false;
    setDefaultHeader("User-Agent", kFirefoxUserAgent);
}

void _clsHttp::get_Login(XString &out) { lockedGet(this, m_settings.Login, out, false); }
void _clsHttp::put_Login(XString &v) { lockedPut(this, m_settings.Login, v, false); }
void _clsHttp::get_LoginDomain(XString &out) { lockedGet(this, m_settings.LoginDomain, out, false); }
void _clsHttp::put_LoginDomain(XString &v) { lockedPut(this, m_settings.LoginDomain, v, false); }
void _clsHttp::get_Password(XString &out) { lockedGet(this, m_settings.Password, out, true); }
void _clsHttp::put_Password(XString &v) { lockedPut(this, m_settings.Password, v, true); }
void _clsHttp::get_BearerToken(XString &out) { lockedGet(this, m_settings.AuthToken, out, true); }
void _clsHttp::put_BearerToken(XString &v) { lockedPut(this, m_settings.AuthToken, v, true); }

bool _clsHttp::get_FetchFromCache()
{
    CritSecExitor lock(this);
    return m_settings.cacheControl.FetchFromCache;
}

void _clsHttp::put_FetchFromCache(bool v)
{
    CritSecExitor lock(this);
    m_settings.cacheControl.FetchFromCache = v;
}

bool _clsHttp::get_UpdateCache()
{
    CritSecExitor lock(this);
    return m_settings.cacheControl.UpdateCache;
}

void _clsHttp::put_UpdateCache(bool v)
{
    CritSecExitor lock(this);
    m_settings.cacheControl.UpdateCache = v;
}

void _clsHttp::getHttpProxyAuthMethod(XString &out)
{
    CritSecExitor lock(this);
    get_HttpProxyAuthMethod(out);
}

void _clsHttp::putHttpProxyAuthMethod(XString &v)
{
    CritSecExitor lock(this);
    put_HttpProxyAuthMethod(v);
}

void _clsHttp::getHttpProxyUsername(XString &out)
{
    CritSecExitor lock(this);
    get_HttpProxyUsername(out);
}

void _clsHttp::putHttpProxyUsername(XString &v)
{
    CritSecExitor lock(this);
    put_HttpProxyUsername(v);
}

void _clsHttp::getHttpProxyPassword(XString &out)
{
    CritSecExitor lock(this);
    out.setSecure(true);
    get_HttpProxyPassword(out);
}

void _clsHttp::putHttpProxyPassword(XString &v)
{
    CritSecExitor lock(this);
    v.setSecure(true);
    put_HttpProxyPassword(v);
}

void _clsHttp::getHttpProxyDomain(XString &out)
{
    CritSecExitor lock(this);
    get_HttpProxyNtlmDomain(out);
}

void _clsHttp::putHttpProxyDomain(XString &v)
{
    CritSecExitor lock(this);
    put_HttpProxyNtlmDomain(v);
}

void _clsHttp::getHttpProxyHostname(XString &out)
{
    CritSecExitor lock(this);
    get_HttpProxyHostname(out);
}

void _clsHttp::putHttpProxyHostname(XString &v)
{
    CritSecExitor lock(this);
    put_HttpProxyHostname(v);
}

void _clsHttp::put_CacheDirLevels(int32_t levels)
{
    if (m_settings.Cache)
        m_settings.Cache->put_Level(levels);
}

int32_t _clsHttp::get_CacheDirLevels()
{
    CritSecExitor lock(this);
    return m_settings.Cache ? m_settings.Cache->get_Level() : 0;
}

int32_t _clsHttp::get_CacheRootCount()
{
    CritSecExitor lock(this);
    return m_settings.Cache ? m_settings.Cache->get_NumRoots() : 0;
}

bool _clsHttp::GetCacheRoot(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    if (!m_settings.Cache || !m_settings.Cache->GetRoot(index, out)) {
        log().logError("Failed to get root at index");
        return false;
    }
    return true;
}

void _clsHttp::AddCacheRoot(XString &dir)
{
    CritSecExitor lock(this);
    LogContextExitor context(log(), "AddCacheRoot");
    log().logDataXString("dir", dir);
    if (m_settings.Cache)
        m_settings.Cache->AddRoot(dir);
}

void _clsHttp::setOnlyCacheRoot(XString &dir)
{
    CritSecExitor lock(this);
    if (m_settings.Cache)
        m_settings.Cache->ClearRoots();
    AddCacheRoot(dir);
}

HttpConnection *_clsHttp::getHttpConnectionByUrl(const char *urlText, UrlObject &url, LogBase &log)
{
    LogContextExitor context(log, "getHttpConnectionByUrl");
    if (!url.urlObject_loadUrl(urlText, log))
        return nullptr;
    HttpConnection *conn = m_pool.findAddHttpConn(url.host.getString(), url.port, url.tls != 0, false, m_settings,
                                                  *this, log);
    if (conn)
        conn->setSessionLogFilename(m_pool.sessionLogFilename);
    return conn;
}

void _clsHttp::clearLastResult()
{
    m_lastResult.clear();
    m_lastResponseBody.clear();
}

void _clsHttp::substituteUrlVars(XString &url)
{
    // Encoding 4: each value URL-encoded.
    url.substituteVars(m_urlVars, 4);
}

bool _clsHttp::httpRequestStr(const char *verb, XString &url, XString &outText, ProgressMonitor *progress,
                              LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor context(log, "httpRequestStr");
    url.trim();
    outText.clear();
    clearLastResult();
    if (!m_pool.sessionLogFilename.isEmpty())
        log.logDataXString("sessionLogFilename", m_pool.sessionLogFilename);
    substituteUrlVars(url);
    UrlObject parsed;
    HttpConnection *conn = getHttpConnectionByUrl(url.getUtf8(), parsed, log);
    if (!conn)
        return false;
    SocketParams sp(progress);
    StringBuffer text;
    bool ok = HttpTextBody::quickRequestText(conn, m_pool, parsed, verb, m_settings, *this, text, m_lastResult, sp,
                                             log);
    setConnectFailReason(sp.m_connectFailReason);
    outText.setFromSbUtf8(text);
    if (m_keepResponseBody || text.getSize() <= kMaxKeptBody)
        m_lastResponseBody.copyFromX(outText);
    if (!ok) {
        m_pool.removeNonConnected(log);
        return false;
    }
    if (progress)
        progress->consumeRemaining(log);
    if (m_lastResult.response.statusCode >= 400) {
        log.logError("Returning failed status because of HTTP response code.");
        return false;
    }
    return true;
}
