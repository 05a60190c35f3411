// The comparison form of a URL; the one operation of the URL model that asks
// the resolver.
#include "core/strings/CStrings.h"
#include "http/url/ZandrelUrl.h"
#include "net/socket/HostnameResolve.h"

namespace {

bool isIndexPage(const StringBuffer &path, const StringBuffer &host)
{
    return (path.beginsWithIgnoreCase("/default.") || path.beginsWithIgnoreCase("/index.")) &&
           !host.containsSubstring("myspace");
}

// The official name replaces the host only when the host ends with it, so an
// alias elsewhere (a CDN name) leaves the host as written.
void takeOfficialName(StringBuffer &host)
{
    StringBuffer official;
    if (!canonicalHostName(host.getString(), official))
        return;
    official.toLowerCase();
    if (!official.isEmpty() && host.endsWith(official.getString()))
        host.setSb(official);
}

} // namespace

bool ZandrelUrl::canonicalizeUrl(const char *url, StringBuffer &out)
{
    out.clear();
    StringBuffer host, user, pw, path, query, fragment;
    int32_t port = 0;
    bool ipv6 = false;
    if (!crackUrl(url, host, port, user, pw, path, query, fragment, ipv6, nullptr))
        return false;
    if (path.isEmpty() || isIndexPage(path, host))
        path.setString("/");
    if (!ipv6 && !host.isEmpty())
        takeOfficialName(host);
    appendOrigin(equalsIgnoreCaseN(url, "https", 5), host, ipv6, port, out);
    out.appendSb(path);
    if (!query.isEmpty()) {
        out.appendChar('?');
        out.appendSb(query);
    }
    return true;
}
