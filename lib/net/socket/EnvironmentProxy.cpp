/*
 * Decides from environment variables whether a target goes through a proxy, and takes that proxy's
 * address and login from the same variables. bypasses combines the loopback test with the
 * exclusion list, and both compare hosts in the form lowerHost gives them. hostPortFor and
 * userInfoFor read the same variable independently, so neither has to be called first. The
 * environment is read again on every call and nothing is cached.
 */
#include "net/socket/EnvironmentProxy.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <optional>

#include "core/strings/CStrings.h"
#include "core/strings/XString.h"
#include "platform/registry/ProxyEnvironment.h"

namespace {

// Brings host names to one comparable form: ASCII lower case, no trailing dots, no enclosing
// brackets. "Example.COM." becomes "example.com" and "[::1]" becomes "::1".
std::string lowerHost(std::string_view h)
{
    std::string s(h);
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    while (!s.empty() && s.back() == '.')
        s.pop_back();
    if (s.size() > 1 && s.front() == '[' && s.back() == ']')
        s = s.substr(1, s.size() - 2);
    return s;
}

// "%XX" decoded; "+" and a "%" without two hex digits stay as written.
void percentDecode(std::string_view text, XString &out)
{
    StringBuffer decoded;
    decoded.setSecure(true);
    for (size_t i = 0; i < text.size(); ++i) {
        // The length check covers both digits, and lo is read only when hi was valid, so a "%"
        // near the end of the text can't cause a read past it. "%41" gives 4 * 16 + 1 = 65, the
        // letter "A".
        const int hi = i + 2 < text.size() && text[i] == '%' ? hexDigitValue(text[i + 1]) : -1;
        const int lo = hi >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (lo >= 0) {
            decoded.appendChar(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            decoded.appendChar(text[i]);
        }
    }
    out.setSecure(true);
    out.setFromUtf8(decoded.getString());
    decoded.secureClear();
}

} // namespace

bool EnvironmentProxy::isLoopbackHost(const char *host)
{
    if (!host)
        return false;
    const std::string h = lowerHost(host);
    if (h == "localhost" || h == "::1" || h == "0:0:0:0:0:0:0:1")
        return true;
    if (h.rfind("127.", 0) != 0)
        return false;
    // Requiring digits and dots throughout keeps a name such as "127.example.com" from passing as
    // loopback.
    return h.find_first_not_of("0123456789.") == std::string::npos;
}

bool EnvironmentProxy::isExcluded(const char *host, const char *noProxyList)
{
    if (!host || !noProxyList)
        return false;
    const std::string h = lowerHost(host);
    std::string_view list(noProxyList);
    while (!list.empty()) {
        const size_t cut = list.find_first_of(", \t");
        std::string_view entry = list.substr(0, cut);
        list = cut == std::string_view::npos ? std::string_view() : list.substr(cut + 1);
        // Adjacent separators, as in "a, b", produce empty entries.
        if (entry.empty())
            continue;
        if (entry == "*")
            return true;
        // A port on an entry does not narrow it: the host alone decides.
        if (entry.front() != '[') {
            const size_t colon = entry.find(':');
            // Exactly one colon marks a port, so "example.com:8080" becomes "example.com". Two or
            // more belong to an IPv6 address such as "::1", which stays whole.
            if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos)
                entry = entry.substr(0, colon);
        }
        std::string e = lowerHost(entry);
        // With the dot gone, ".example.com" matches "example.com" itself as well as the names
        // below it.
        if (!e.empty() && e.front() == '.')
            e.erase(0, 1);
        if (e.empty())
            continue;
        if (h == e)
            return true;
        if (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
            h[h.size() - e.size() - 1] == '.')
            return true;
    }
    return false;
}

bool EnvironmentProxy::hostPortFor(bool tls, StringBuffer &hostPort)
{
    hostPort.clear();
    const char *value = std::getenv(tls ? "https_proxy" : "http_proxy");
    if (!value)
        return false;
    const std::optional<std::string> hp = win32::regstore::proxyHostPort(value);
    return hp && hostPort.append(hp->c_str());
}

bool EnvironmentProxy::userInfoFor(bool tls, XString &user, XString &password)
{
    user.clear();
    password.clear();
    const char *value = std::getenv(tls ? "https_proxy" : "http_proxy");
    if (!value)
        return false;
    std::string_view url(value);
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    // The path is cut off before the search for "@", so an "@" in the path is not taken for the
    // end of the login.
    url = url.substr(0, url.find('/'));
    const size_t at = url.rfind('@');
    if (at == std::string_view::npos)
        return false;
    const std::string_view info = url.substr(0, at);
    // The first colon separates the two parts before decoding, so an encoded colon can't split
    // them: "user:a%3Ab" gives "user" and "a:b". Without a colon the password is empty.
    const size_t colon = info.find(':');
    percentDecode(info.substr(0, colon), user);
    percentDecode(colon == std::string_view::npos ? std::string_view() : info.substr(colon + 1), password);
    return !user.isEmpty();
}

bool EnvironmentProxy::bypasses(const char *targetHost)
{
    if (!targetHost)
        return false;
    const char *noProxy = std::getenv("no_proxy");
    // The upper-case name is read only when the lower-case one is unset; a lower-case variable set
    // to an empty text still takes precedence.
    if (!noProxy)
        noProxy = std::getenv("NO_PROXY");
    return isLoopbackHost(targetHost) || isExcluded(targetHost, noProxy);
}
