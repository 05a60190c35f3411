#include "platform/registry/ProxyEnvironment.h"

#include <cstdlib>

namespace win32::regstore {

namespace {
const char *const kInternetSettings[] = {"software", "microsoft", "windows", "currentversion", "internet settings"};
}

std::optional<std::string> proxyHostPort(std::string_view url)
{
    while (!url.empty() && (url.front() == ' ' || url.front() == '\t'))
        url.remove_prefix(1);
    while (!url.empty() && (url.back() == ' ' || url.back() == '\t' || url.back() == '/'))
        url.remove_suffix(1);
    if (size_t scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    if (size_t slash = url.find('/'); slash != std::string_view::npos)
        url = url.substr(0, slash);
    if (size_t at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    // A proxy text must not carry the registry list's own separators.
    if (url.empty() || url.find_first_of(";= \t") != std::string_view::npos)
        return std::nullopt;
    return std::string(url);
}

std::optional<ProxyValues> proxyFromSettings(const char *httpProxy, const char *httpsProxy)
{
    std::string server;
    if (httpProxy)
        if (auto hp = proxyHostPort(httpProxy))
            server = "http=" + *hp;
    if (httpsProxy) {
        if (auto hp = proxyHostPort(httpsProxy)) {
            if (!server.empty())
                server += ';';
            server += "https=" + *hp;
        }
    }
    if (server.empty())
        return std::nullopt;
    return ProxyValues{server, 1};
}

std::optional<ProxyValues> proxyFromEnvironment()
{
    return proxyFromSettings(std::getenv("http_proxy"), std::getenv("https_proxy"));
}

bool isInternetSettingsPath(const std::vector<std::string> &lowerComponents, bool prefix)
{
    const size_t n = sizeof kInternetSettings / sizeof kInternetSettings[0];
    if (lowerComponents.size() > n || (!prefix && lowerComponents.size() != n))
        return false;
    for (size_t i = 0; i < lowerComponents.size(); ++i)
        if (lowerComponents[i] != kInternetSettings[i])
            return false;
    return true;
}

} // namespace win32::regstore
