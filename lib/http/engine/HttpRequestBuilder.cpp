#include "http/engine/HttpRequestBuilder.h"

#include <cstring>
#include <memory>

#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitor.h"
#include "core/strings/CStrings.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookieJar.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpResult.h"
#include "http/url/ZandrelUrl.h"
#include "net/socket/HttpProxyClientSettings.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "text/ZdCharset.h"

namespace {

void appendPortUnlessDefault(int32_t port, StringBuffer &out)
{
    if (port != 80 && port != 443) {
        out.appendChar(':');
        out.appendInt(port);
    }
}

// Control bytes, the blank and DEL never go raw into a request line.
void encodeControlBytes(StringBuffer &target)
{
    StringBuffer out;
    static const char kHex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < target.getSize(); ++i) {
        unsigned char c = static_cast<unsigned char>(target.charAt(i));
        if (c < 0x21 || c == 0x7F) {
            out.appendChar('%');
            out.appendChar(kHex[c >> 4]);
            out.appendChar(kHex[c & 15]);
        } else {
            out.appendChar(char(c));
        }
    }
    target.takeSb(out);
}

// The names of a Cookie value, for the log (the values stay out of it).
void cookieNames(const StringBuffer &value, StringBuffer &out)
{
    const char *p = value.getString();
    while (*p) {
        const char *eq = strchr(p, '=');
        const char *semi = strchr(p, ';');
        const char *end = eq && (!semi || eq < semi) ? eq : (semi ? semi : p + strlen(p));
        if (!out.isEmpty())
            out.append(", ");
        out.appendN(p, uint32_t(end - p));
        if (!semi)
            break;
        p = semi + 1;
        while (*p == ' ')
            ++p;
    }
}

void progressInfo(ProgressMonitor *progress, const char *name, const char *value)
{
    if (progress)
        progress->progressInfo(name, value);
}

} // namespace

void HttpRequestBuilder::addHostHeader(const char *host, int32_t port, StringBuffer &out)
{
    StringBuffer h(host);
    ZandrelUrl::lowerCaseHost(h);
    out.append("Host: ");
    out.appendSb(h);
    appendPortUnlessDefault(port, out);
    out.append("\r\n");
}

void HttpRequestBuilder::addBasicAuth(HttpControl &control, bool isTls, StringBuffer &out, LogBase &log,
                                      ProgressMonitor *progress)
{
    if (control.Login.isEmpty())
        return;
    if (!control.AuthMethod.equals("basic") && (!control.AuthMethod.isEmpty() || !isTls))
        return;
    log.logInfo("Adding Basic Authentication Header");
    log.logDataXString("login", control.Login);
    if (control.Password.isEmpty())
        log.logInfo("Warning: password is empty.");
    progressInfo(progress, "HttpAuth", "Adding Basic Authentication Header");
    StringBuffer creds;
    creds.setSecure(true);
    creds.append(control.Login.getUtf8());
    creds.appendChar(':');
    creds.append(control.Password.getUtf8());
    out.append("Authorization: Basic ");
    out.appendBase64(creds.getString(), creds.getSize());
    out.append("\r\n");
    creds.secureClear();
}

void HttpRequestBuilder::addProxyBasicAuth(_clsHttpProxyClient *proxy, bool isTls, const char *targetHost,
                                           StringBuffer &out, LogBase &log, ProgressMonitor *progress)
{
    if (!proxy)
        return;
    XString user, password, method;
    password.setSecure(true);
    proxy->get_HttpProxyAuthMethod(method);
    if (!method.equalsIgnoreCase7bit("basic"))
        return;
    proxy->get_HttpProxyUsername(user);
    proxy->get_HttpProxyPassword(password);
    // The user put them in http_proxy for that proxy; they stay out of the log.
    const bool fromEnvironment = user.isEmpty() && password.isEmpty() &&
                                 proxy->environmentCredentials(isTls, targetHost, user, password, log);
    if (user.isEmpty() || password.isEmpty())
        return;
    log.logInfo("Adding Basic Proxy Authentication Header");
    if (fromEnvironment)
        log.logInfo("The proxy credentials come from the environment's proxy URL.");
    else
        log.logData("proxyLogin", user.getUtf8());
    progressInfo(progress, "HttpAuth", "Adding Proxy Authentication Header");
    // Proxy credentials go in the ANSI code page, server credentials in UTF-8.
    StringBuffer creds;
    creds.setSecure(true);
    creds.append(user.getAnsi());
    creds.appendChar(':');
    creds.append(password.getAnsi());
    out.append("Proxy-Authorization: Basic ");
    out.appendBase64(creds.getString(), creds.getSize());
    out.append("\r\n");
    creds.secureClear();
}

void HttpRequestBuilder::getProxyUrlPrefix(const char *host, int32_t port, bool isTls, HttpControl &control,
                                           _clsHttpProxyClient *client, StringBuffer &out, LogBase &log)
{
    out.clear();
    if (isTls || control.ProxyTunnel || !client)
        return;
    StringBuffer proxyHost;
    int32_t proxyPort = 0;
    client->getHttpProxyHostAndPort(false, host, proxyHost, proxyPort, log);
    if (proxyHost.isEmpty())
        return;
    out.append("http://");
    out.append(host ? host : "");
    if (port != 80) {
        out.appendChar(':');
        out.appendInt(port);
    }
}

void HttpRequestBuilder::addCookies(HttpControl &control, const char *host, bool isTls, const char *path,
                                    StringBuffer &out, LogBase &log, ProgressMonitor *progress)
{
    LogContextExitor ctx(log, "addCookies");
    if (control.CookieDir.isEmpty() || !control.SendCookies) {
        log.logInfo("Not auto-adding cookies.");
        log.logDataLong("sendCookies", control.SendCookies);
        log.logDataSb("cookieDir", control.CookieDir);
        return;
    }
    log.logInfo("Auto-adding any accumulated cookies.");
    log.logDataSb("CookieDir", control.CookieDir);
    log.logData("CookieDomain", host ? host : "");
    log.logData("CookiePath", path ? path : "");
    CookieMgr mgr;
    StringBuffer h(host);
    std::unique_ptr<_zdCookieJar> jar(
        mgr.loadCookieJar(control.CookieDir.getString(), &control.MemoryCookieJars, h, path, log));
    if (!jar) {
        log.logInfo("No cookie jar found.");
        return;
    }
    StringBuffer value;
    jar->getCookieHeaderValue(h, isTls, path, value, log);
    value.trimWhitespace();
    if (value.isEmpty())
        return;
    StringBuffer names;
    cookieNames(value, names);
    log.logDataSb("AddingCookie", names);
    log.logDataLong("AddingCookieLength", int32_t(value.getSize()));
    progressInfo(progress, "CookieToSend", value.getString());
    out.append("Cookie: ");
    out.appendSb(value);
    out.append("\r\n");
    value.secureClear();
}

bool HttpRequestBuilder::genStartLine(const char *verb, const char *httpVersion, const char *host, int32_t port,
                                      bool isTls, const char *path, const char *query, HttpControl &control,
                                      _clsHttpProxyClient *client, StringBuffer &out,
                                      StringBuffer &requestTarget, LogBase &log)
{
    LogContextExitor ctx(log, "genStartLine");
    const char *p = path ? path : "/";
    requestTarget.clear();
    out.setString(verb);
    out.appendChar(' ');
    StringBuffer target;
    getProxyUrlPrefix(host, port, isTls, control, client, target, log);
    StringBuffer pathPart;
    if (!target.isEmpty() && *p != '/')
        pathPart.appendChar('/');
    pathPart.append(p);
    if (control.UrlEncodePath)
        pathPart.urlEncodeKeepPath();
    target.appendSb(pathPart);
    if (query && *query) {
        if (log.m_verboseLogging)
            log.logInfo("Adding params to the start line...");
        target.appendChar(target.containsChar('?') ? '&' : '?');
        target.append(query);
    }
    encodeControlBytes(target);
    requestTarget.setSb(target);
    out.appendSb(target);
    out.append(" HTTP/");
    out.append(httpVersion);
    log.logDataSb("startLine", out);
    out.append("\r\n");
    return true;
}

void HttpRequestBuilder::buildUrl(const char *host, int32_t port, bool isTls, const char *path, StringBuffer &out)
{
    out.setString(isTls ? "https://" : "http://");
    out.append(host);
    if (port != 80) {
        out.appendChar(':');
        out.appendInt(port);
    }
    if (!path || *path != '/')
        out.appendChar('/');
    out.append(path);
}

void HttpRequestBuilder::buildUrlNoDefaultPort(const char *host, bool isTls, int32_t port, const char *path,
                                               StringBuffer &out)
{
    out.setString(isTls ? "https://" : "http://");
    out.append(host);
    appendPortUnlessDefault(port, out);
    if (!path || *path != '/')
        out.appendChar('/');
    out.append(path);
}

bool HttpRequestBuilder::buildQuickRequest(const char *url, const char *host, bool isIpv6, bool isTls, int32_t port,
                                           const char *verb, const char *path, const char *query,
                                           HttpControl &control, _clsHttpProxyClient *client,
                                           const char *authorization, HttpResult &result, bool conditional,
                                           const char *etag, ZandrelSysTime &lastModified, StringBuffer &out,
                                           LogBase &log, ProgressMonitor *progress)
{
    LogContextExitor ctx(log, "buildQuickRequest");
    out.clear();
    StringBuffer target;
    genStartLine(verb, "1.1", host, port, isTls, path, query, control, client, out, target, log);
    if (conditional) {
        if (etag && *etag) {
            out.append3("If-None-Match: ", etag, "\r\n");
        } else if (lastModified.year != 0) {
            StringBuffer when;
            DateParser::formatRfc822(lastModified, when);
            out.append("If-Modified-Since: ");
            out.appendSb(when);
            out.append("\r\n");
        }
    }
    if (control.DefaultHeaders.getNumFields() > 0) {
        control.DefaultHeaders.m_allowFieldFolding = control.AllowHeaderFolding;
        _zdCharset utf8;
        utf8.setByCodePage(65001);
        control.DefaultHeaders.getMimeHeaderHttp(out, utf8, true, true, true, true, false, false, log);
    }
    if (control.ResumePoint != 0) {
        out.append("Range: bytes=");
        out.appendInt64(int64_t(control.ResumePoint));
        out.append("-\r\n");
    }
    if (authorization && *authorization) {
        if (log.m_verboseLogging)
            log.logInfo("addingAuthorization");
        out.append3("Authorization: ", authorization, "\r\n");
    } else if (!control.AuthToken.isEmpty()) {
        out.append3("Authorization: Bearer ", control.AuthToken.getUtf8(), "\r\n");
    } else if (control.AuthMethod.equals("oauth1")) {
        out.append("Authorization: ");
        if (!addOAuth1Header(control, url, verb, nullptr, out, log))
            return false;
        out.append("\r\n");
    } else {
        addBasicAuth(control, isTls, out, log, progress);
    }
    addProxyBasicAuth(client, isTls, host, out, log, progress);
    if (!control.DefaultHeaders.hasField("Accept-Encoding"))
        out.append(control.AllowGzip ? "Accept-Encoding: gzip\r\n" : "Accept-Encoding: \r\n");
    addCookies(control, host, isTls, path, out, log, progress);
    if (control.AddHostHeader) {
        StringBuffer h;
        if (isIpv6)
            h.append3("[", host, "]");
        else
            h.append(host);
        appendPortUnlessDefault(port, h);
        ZandrelUrl::lowerCaseHost(h);
        out.append("Host: ");
        out.appendSb(h);
        out.append("\r\n");
    }
    result.setRequestHeader(out.getString());
    out.append("\r\n");
    return true;
}
