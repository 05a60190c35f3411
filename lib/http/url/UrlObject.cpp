/*
 * Turns URL text into the separate parts a request needs, and joins path and query again for the
 * request. A load resets the fields, tidies the text, has ZandrelUrl::crackUrl split it, then
 * settles port and TLS and refuses a URL without a host or with a port too large.
 */
#include "http/url/UrlObject.h"

#include "core/log/LogBase.h"
#include "http/url/ZandrelUrl.h"
#include "net/socket/PortNumber.h"

UrlObject::~UrlObject() { password.secureClear(); }

void UrlObject::reset()
{
    host.clear();
    user.clear();
    password.secureClear();
    path.clear();
    query.clear();
    fragment.clear();
    url.clear();
    port = 80;
    tls = 0;
    ipv6 = 0;
    spacesToPercent20 = 1;
    stripUserInfo = 1;
}

bool UrlObject::urlObject_loadUrl(const char *text, LogBase &log)
{
    LogContextExitor ctx(log, "urlObject_loadUrl");
    reset();
    url.setString(text);
    url.trimWhitespace();
    url.replaceAll(" ", "%20");
    bool v6 = false;
    if (!ZandrelUrl::crackUrl(url.getString(), host, port, user, password, path, query, fragment, v6, &log)) {
        log.logError("Unable to parse URL");
        log.logDataSb("url", url);
        return false;
    }
    ipv6 = v6 ? 1 : 0;
    if (stripUserInfo && !user.isEmpty() && !password.isEmpty()) {
        StringBuffer info("//");
        info.appendSb(user);
        info.appendChar(':');
        info.appendSb(password);
        info.appendChar('@');
        url.replaceFirst(info.getString(), "//");
        // This buffer held the password too, so it is wiped like the field.
        info.secureClear();
    }
    if (port == 0)
        port = 80;
    if (url.beginsWithIgnoreCase("https"))
        tls = 1;
    if (host.isEmpty()) {
        log.logError("No domain in URL");
        log.logDataSb("url", url);
        return false;
    }
    // The socket takes 16 bits; a larger port must not reach it as another one.
    if (port > kMaxPortNumber) {
        log.logError("Port out of range");
        log.logDataSb("url", url);
        return false;
    }
    if (path.isEmpty())
        path.setString("/");
    return true;
}

void UrlObject::getPathWithQuery(StringBuffer &out) const
{
    out.appendSb(path);
    if (!query.isEmpty()) {
        out.appendChar('?');
        out.appendSb(query);
    }
}
