#include "http/engine/HttpControl.h"

#include "core/log/LogBase.h"
#include "http/cache/ClsCache.h"

HttpControl::HttpControl() : Cache(ClsCache::createNew())
{
    Password.setSecure(true);
    AuthToken.setSecure(true);
    DefaultHeaders.m_control.m_httpMode = 1;
    LogNull log;
    DefaultHeaders.replaceField("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", log);
    DefaultHeaders.replaceField("Connection", "keep-alive", log);
    DefaultHeaders.replaceField("User-Agent",
                                "Mozilla/5.0 (Windows NT 6.3; WOW64; rv:49.0) Gecko/20100101 Firefox/49.0", log);
    DefaultHeaders.replaceField("Accept-Language", "en-us,en;q=0.5", log);
}

HttpControl::~HttpControl()
{
    OAuth1.m_consumerSecret.secureClear();
    OAuth1.m_tokenSecret.secureClear();
    OAuth1.m_nonce.secureClear();
    OAuth1.m_signature.secureClear();
    OAuth1.m_rsaKey.secureClear();
    if (Cache)
        Cache->release();
    Cache = nullptr;
}

void HttpControl::logHttpOptions(LogBase &log)
{
    LogContextExitor ctx(log, "HttpOptions");
    log.logDataLong("AddHostHeader", AddHostHeader);
    log.logDataLong("AllowCookieResponseCaching", AllowCookieResponseCaching);
    log.logDataLong("AllowGzip", AllowGzip);
    log.logDataSb("CookieDir", CookieDir);
    log.logDataLong("FollowRedirects", FollowRedirects);
    log.logDataXString("Login", Login);
    log.logDataXString("LoginDomain", LoginDomain);
    log.logDataSb("AuthMethod", AuthMethod);
    log.logDataInt64("MaxResponseSize", int64_t(MaxResponseSize));
    log.logDataLong("MaxUrlLen", MaxUrlLen);
    log.logDataLong("PasswordLen", int32_t(Password.getNumChars()));
    log.logDataLong("ReadTimeoutMs", ReadTimeoutMs);
    log.logDataSb("RequiredContentType", RequiredContentType);
    log.logDataInt64("ResumePoint", int64_t(ResumePoint));
    log.logDataLong("SaveCookies", SaveCookies);
    log.logDataLong("SendBufferSize", SendBufferSize);
    log.logDataLong("SendCookies", SendCookies);
    log.logDataLong("UnavailableRetryCount", UnavailableRetryCount);
    log.logDataLong("UnavailableRetryWaitMs", UnavailableRetryWaitMs);
}
