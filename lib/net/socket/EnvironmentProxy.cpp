#include "net/socket/EnvironmentProxy.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <optional>

#include "platform/registry/ProxyEnvironment.h"

namespace {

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
        if (entry.empty())
            continue;
        if (entry == "*")
            return true;
        // A port on an entry does not narrow it: the host alone decides.
        if (entry.front() != '[') {
            const size_t colon = entry.find(':');
            if (colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos)
                entry = entry.substr(0, colon);
        }
        std::string e = lowerHost(entry);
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

bool EnvironmentProxy::bypasses(const char *targetHost)
{
    if (!targetHost)
        return false;
    const char *noProxy = std::getenv("no_proxy");
    if (!noProxy)
        noProxy = std::getenv("NO_PROXY");
    return isLoopbackHost(targetHost) || isExcluded(targetHost, noProxy);
}
