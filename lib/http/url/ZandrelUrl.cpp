/*
 * Cuts URL text into parts by scanning for delimiters, and builds derived forms such as a base
 * domain or an origin. crackUrl does the cutting: scheme, user information, authority, then path,
 * query and fragment, and last a clean-up of the host. The getters and getBaseStringUri call it
 * with a null log and keep the parts they want. The remaining functions work on a host or a plain
 * text and hold no state.
 */
#include "http/url/ZandrelUrl.h"

#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "net/socket/PortNumber.h"

namespace {

// Writes port just for https, so the caller must have set the default before. Text without one of
// these schemes comes back whole: "example.com/a" is then read from its host on.
const char *skipScheme(const char *url, int32_t &port)
{
    if (equalsIgnoreCaseN(url, "http://", 7))
        return url + 7;
    if (equalsIgnoreCaseN(url, "https://", 8)) {
        port = 443;
        return url + 8;
    }
    if (equalsIgnoreCaseN(url, "file:///", 8))
        return url + 8;
    if (equalsIgnoreCaseN(url, "ftp://", 6))
        return url + 6;
    return url;
}

size_t authorityEnd(const char *r) { return strcspn(r, "/?#"); }

// Cuts the text at the first of "%&?= " and trims it.
void cleanHost(StringBuffer &host)
{
    host.trimWhitespace();
    size_t n = strcspn(host.getString(), "%&?= ");
    host.shortenTo(uint32_t(n));
    host.trimWhitespace();
}

// Query up to the last "#", fragment after it.
void splitAtLastHash(const char *text, StringBuffer &before, StringBuffer &fragment)
{
    // Both outputs are appended to, so they must be empty on entry. "x=1#a#b" gives "x=1#a" and
    // "b".
    const char *hash = strrchr(text, '#');
    if (!hash) {
        before.append(text);
        return;
    }
    before.appendN(text, uint32_t(hash - text));
    fragment.append(hash + 1);
}

} // namespace

bool ZandrelUrl::crackUrl(const char *url, StringBuffer &host, int32_t &port, StringBuffer &user,
                          StringBuffer &password, StringBuffer &path, StringBuffer &query, StringBuffer &fragment,
                          bool &ipv6, LogBase *log)
{
    host.clear();
    user.clear();
    password.clear();
    path.clear();
    query.clear();
    fragment.clear();
    port = 80;
    ipv6 = false;
    if (!url)
        return false;
    // The URL itself is not logged: its user information may hold a password.
    LogContextExitor ctx(log, "crackUrl");
    const char *r = skipScheme(url, port);

    StringBuffer userInfo;
    const char *at = strchr(r, '@');
    // An "@" can end user information if it stands before the authority ends. In "h/a@b" the
    // authority ends at 1 and the "@" is at 3, so it belongs to the path.
    if (at && size_t(at - r) < authorityEnd(r) && strchr(at, '/')) {
        userInfo.appendN(r, uint32_t(at - r));
        r = at + 1;
    }
    size_t authLen = authorityEnd(r);
    // Searching a copy of the authority alone keeps a ":" in the path, as in "h/a:b", from being
    // taken for the start of a port.
    StringBuffer authority;
    authority.appendN(r, uint32_t(authLen));
    const char *a = authority.getString();
    ipv6 = a[0] == '[';
    const char *colon;
    if (ipv6) {
        const char *rb = strchr(a, ']');
        // The search starts at "]" to pass over the colons of the address: in "[::1]:8080" it
        // finds the one at index 5, giving host "[::1]" and port 8080.
        colon = strchr(rb ? rb : a, ':');
    } else {
        colon = strchr(a, ':');
    }
    if (colon) {
        if (colon - a != 1) {
            host.appendN(a, uint32_t(colon - a));
            // Past 65535 the port is kept out of range, for the loader to refuse.
            const int32_t p = parsePortDigits(colon + 1);
            if (p > 0)
                port = p;
        }
    } else {
        host.setSb(authority);
    }

    const char *rest = r + authLen;
    if (*rest == '/') {
        const char *q = strchr(rest, '?');
        if (q) {
            path.appendN(rest, uint32_t(q - rest));
            splitAtLastHash(q + 1, query, fragment);
        } else {
            splitAtLastHash(rest, path, fragment);
        }
    } else {
        path.setString("/");
        if (*rest == '?')
            splitAtLastHash(rest + 1, query, fragment);
        else if (*rest == '#')
            fragment.append(strrchr(rest, '#') + 1);
    }

    if (ipv6) {
        // The host is kept bare; ipv6 tells appendOrigin to put the brackets back.
        host.removeChar('[');
        host.removeChar(']');
    }
    lowerCaseHost(host);
    host.trimWhitespace();
    if (!ipv6)
        host.chopAtFirstChar(':');
    // A space that the loader encoded ends up here: "example.com%20" is cut to "example.com".
    cleanHost(host);
    path.trimWhitespace();

    StringBuffer pw;
    if (userInfo.splitAtFirstChar(':', user, pw))
        password.takeSb(pw);
    if (log && log->m_verboseLogging) {
        log->logDataSb("sbHost4", host);
        log->logDataSb("sbPath3", path);
    }
    return true;
}

void ZandrelUrl::getBaseDomain(const char *hostText, StringBuffer &out)
{
    out.clear();
    if (!hostText)
        return;
    StringBuffer host(hostText);
    cleanHost(host);
    ExtPtrArray labels;
    labels.setOwnsItems(true);
    if (host.containsChar('.'))
        host.split(labels, '.', false, false);
    int32_t n = labels.getSize();
    // A name without dots was not split, so n is 0 and "localhost" is its own base domain.
    if (n < 2) {
        out.setSb(host);
        return;
    }
    StringBuffer t(labels.sbTextAt(n - 1)), s(labels.sbTextAt(n - 2));
    StringBuffer u(n >= 3 ? labels.sbTextAt(n - 3) : "");
    auto join = [&](bool withU) {
        if (withU && !u.isEmpty()) {
            out.appendSb(u);
            out.appendChar('.');
        }
        out.appendSb(s);
        out.appendChar('.');
        out.appendSb(t);
    };
    auto oneOf = [](const StringBuffer &label, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (label.equals(name))
                return true;
        }
        return false;
    };
    bool generic = oneOf(t, {"com", "org", "edu", "net", "mil", "biz", "info", "coop", "name", "aero", "museum"});
    if (n >= 3 && !generic) {
        if (t.equals("us")) {
            if (s.getSize() != 2 && !s.equals("dni") && !s.equals("fed")) {
                join(false);
            } else {
                out.setSb(host);
                if (out.beginsWith("www."))
                    out.removeRange(0, 4);
            }
        } else if (oneOf(s, {"co", "com", "edu", "org", "net"}) || (s.equals("gov") && t.getSize() == 2)) {
            // Three labels here, as the second is itself a registry name: "a.b.co.uk" gives
            // "b.co.uk". builtInPublicSuffix depends on it, since it takes "co.uk" for a suffix
            // when "x.co.uk" comes back unchanged.
            join(true);
        } else {
            join(false);
        }
        return;
    }
    bool blogHost = n == 3 && oneOf(t, {"com", "net"}) &&
                    oneOf(s, {"blogspot", "typepad", "blogs", "weblogs", "tripod", "f2s", "geocities", "wordpress",
                              "lockergnome"});
    join(blogHost);
}

bool ZandrelUrl::getUrlHost(const char *url, StringBuffer &out)
{
    StringBuffer user, pw, path, query, fragment;
    // Left unset because crackUrl assigns port and ipv6 before its first return.
    int32_t port;
    bool ipv6;
    return crackUrl(url, out, port, user, pw, path, query, fragment, ipv6, nullptr);
}

bool ZandrelUrl::getUrlPath(const char *url, StringBuffer &out)
{
    StringBuffer host, user, pw, query, fragment;
    int32_t port;
    bool ipv6;
    return crackUrl(url, host, port, user, pw, out, query, fragment, ipv6, nullptr);
}

bool ZandrelUrl::getUrlBaseDomain(const char *url, StringBuffer &out)
{
    StringBuffer host;
    if (!getUrlHost(url, host))
        return false;
    // The host arrives in lower case from crackUrl, as the label lists in getBaseDomain are
    // written.
    getBaseDomain(host.getString(), out);
    return true;
}

void ZandrelUrl::addWwwIfBareDomain(StringBuffer &text)
{
    if (text.countChar('.') == 1)
        text.prepend("www.");
}

bool ZandrelUrl::getBaseStringUri(const char *url, StringBuffer &out)
{
    StringBuffer host, user, pw, path, query, fragment;
    int32_t port;
    bool ipv6;
    if (!crackUrl(url, host, port, user, pw, path, query, fragment, ipv6, nullptr))
        return false;
    int32_t defaultPort;
    if (equalsIgnoreCaseN(url, "https:", 6)) {
        out.append("https://");
        defaultPort = 443;
    } else if (equalsIgnoreCaseN(url, "http:", 5)) {
        out.append("http://");
        defaultPort = 80;
    } else {
        return false;
    }
    host.toLowerCase();
    out.appendSb(host);
    if (port != defaultPort) {
        out.appendChar(':');
        out.appendInt(port);
    }
    out.appendSb(path);
    return true;
}

void ZandrelUrl::appendOrigin(bool tls, const StringBuffer &host, bool ipv6, int32_t port, StringBuffer &out)
{
    out.append(tls ? "https://" : "http://");
    if (ipv6)
        out.appendChar('[');
    out.appendSb(host);
    if (ipv6)
        out.appendChar(']');
    if (port != (tls ? 443 : 80)) {
        out.appendChar(':');
        out.appendInt(port);
    }
}

void ZandrelUrl::lowerCaseHost(StringBuffer &host)
{
    char *s = const_cast<char *>(host.getString());
    for (uint32_t i = 0; i < host.getSize(); ++i) {
        // Unsigned, because 0xC0 in a signed char is negative and would miss the range test.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
            s[i] = char(c + 0x20);
    }
}

bool ZandrelUrl::hasNoLetters(const char *text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        if (isAsciiLetter(*text))
            return false;
    }
    return true;
}

bool ZandrelUrl::hasKnownTld(const char *host)
{
    // Looks up the text after the last dot, so "localhost" and a name ending in a dot give false.
    const char *dot = host ? strrchr(host, '.') : nullptr;
    return dot && isKnownTld(dot + 1);
}
