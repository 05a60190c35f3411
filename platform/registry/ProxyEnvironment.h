#pragma once
// The system proxy values that http_proxy / https_proxy stand for when the registry
// store holds none under the user's Internet Settings key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::regstore {

struct ProxyValues {
    std::string proxyServer;  // "http=host:port;https=host:port"
    uint32_t proxyEnable = 1;
};

// Host and port of a proxy URL ("http://user@host:3128/" gives "host:3128");
// nothing for an empty or unusable text.
std::optional<std::string> proxyHostPort(std::string_view url);

// From the two settings (either may be null); nothing when neither names a proxy.
std::optional<ProxyValues> proxyFromSettings(const char *httpProxy, const char *httpsProxy);

// The same from the process environment.
std::optional<ProxyValues> proxyFromEnvironment();

// True for the components of HKEY_CURRENT_USER's Internet Settings key, or (prefix
// true) for any key on the way to it.
bool isInternetSettingsPath(const std::vector<std::string> &lowerComponents, bool prefix);

} // namespace win32::regstore
