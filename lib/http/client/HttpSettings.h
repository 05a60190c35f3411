// What one HTTP client keeps between calls: the settings record with the
// default request header, the last result and body text, the URL variables
// and the browser-identity flags; the common mechanics of its property setters
// and the text request path of the quick requests.
#pragma once

#include <cstdint>

#include "core/containers/ZdHashMap.h"
#include "core/strings/XString.h"
#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpResult.h"
#include "net/tls/TlsSettings.h"

class HttpConnection;
class LogBase;
class ProgressMonitor;
class UrlObject;

class _clsHttp : public _clsTls {
public:
    static const char *const kIeUserAgent;
    static const char *const kFirefoxUserAgent;
    // Answers up to this size are kept as the last response body even with KeepResponseBody off.
    static constexpr uint32_t kMaxKeptBody = 65536;
    // Uploads up to this size report progress against the answer instead of the request.
    static constexpr uint32_t kPercentDoneBodyLimit = 8192;

    _clsHttp() = default;
    ~_clsHttp() override = default;

    // An empty value removes every field of the name; any other replaces the first or appends.
    void setDefaultHeader(const char *name, const char *value);
    virtual void setUserAgent(const char *value);
    void getUserAgent(XString &out);
    bool get_UseIeUserAgent() const { return m_useIeUserAgent; }
    void put_UseIeUserAgent(bool flag);
    bool get_UseFirefoxUserAgent() const { return m_useFirefoxUserAgent; }
    void put_UseFirefoxUserAgent(bool flag);

    void get_Login(XString &out);
    void put_Login(XString &v);
    void get_LoginDomain(XString &out);
    void put_LoginDomain(XString &v);
    void get_Password(XString &out);
    void put_Password(XString &v);
    void get_BearerToken(XString &out);
    void put_BearerToken(XString &v);
    bool get_FollowRedirects() const { return m_settings.FollowRedirects; }
    void put_FollowRedirects(bool v) { m_settings.FollowRedirects = v; }
    int32_t get_ReadTimeout() const { return m_settings.ReadTimeoutMs / 1000; }
    void put_ReadTimeout(int32_t seconds) { m_settings.ReadTimeoutMs = seconds * 1000; }
    int32_t get_MaxUrlLen() const { return m_settings.MaxUrlLen; }
    void put_MaxUrlLen(int32_t v) { m_settings.MaxUrlLen = v; }
    uint32_t get_MaxResponseSize() const { return static_cast<uint32_t>(m_settings.MaxResponseSize); }
    void put_MaxResponseSize(uint32_t v) { m_settings.MaxResponseSize = v; }
    bool get_FetchFromCache();
    void put_FetchFromCache(bool v);
    bool get_UpdateCache();
    void put_UpdateCache(bool v);
    bool get_WasRedirected() const { return m_lastResult.wasRedirected != 0; }
    bool get_LastFromCache() const { return m_lastResult.fromCache != 0; }
    bool get_KeepResponseBody() const { return m_keepResponseBody; }
    void put_KeepResponseBody(bool v) { m_keepResponseBody = v; }

    // The proxy part's properties under the object lock.
    void getHttpProxyAuthMethod(XString &out);
    void putHttpProxyAuthMethod(XString &v);
    void getHttpProxyUsername(XString &out);
    void putHttpProxyUsername(XString &v);
    void getHttpProxyPassword(XString &out);
    void putHttpProxyPassword(XString &v);
    void getHttpProxyDomain(XString &out);
    void putHttpProxyDomain(XString &v);
    void getHttpProxyHostname(XString &out);
    void putHttpProxyHostname(XString &v);

    void put_CacheDirLevels(int32_t levels);
    int32_t get_CacheDirLevels();
    int32_t get_CacheRootCount();
    bool GetCacheRoot(int32_t index, XString &out);
    void AddCacheRoot(XString &dir);
    void setOnlyCacheRoot(XString &dir);

    void clearLastResult();
    // The pooled connection for the URL (parsed into url), or null.
    HttpConnection *getHttpConnectionByUrl(const char *urlText, UrlObject &url, LogBase &log);
    // One request whose body comes back as UTF-8 text.
    bool httpRequestStr(const char *verb, XString &url, XString &outText, ProgressMonitor *progress, LogBase &log);

    HttpControl &settings() { return m_settings; }
    HttpConnPool &pool() { return m_pool; }
    HttpResult &lastResult() { return m_lastResult; }
    XString &lastResponseBody() { return m_lastResponseBody; }
    _zdHashMap &urlVars() { return m_urlVars; }

protected:
    // {$name} placeholders replaced by the URL-encoded variables.
    void substituteUrlVars(XString &url);

private:
    HttpResult m_lastResult;
    XString m_lastResponseBody;
    bool m_keepResponseBody = false;
    HttpControl m_settings;
    HttpConnPool m_pool;
    _zdHashMap m_urlVars;
    bool m_useIeUserAgent = false;
    bool m_useFirefoxUserAgent = false;
};
