#include "app/UpdateServer.h"

#include "app/DialogUtils.h"
#include "app/LinkscoutManager.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr const char *kServerVariable = "LINKSCOUT_SERVER";
constexpr const char *kProfileValue = "UpdateServer";
constexpr const char *kEndpointPath = "/appsRequest2/getRegionList.php";
constexpr size_t kMaxHostLength = 253;
constexpr uint32_t kMaxProfileBytes = 512;

std::string profileServer()
{
    std::string key = "Software\\" + WideToUtf8Static(kProfileRegistryKey) + "\\LinkscoutManager\\Settings";
    win32::HKEY settings = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0, win32::KEY_READ, &settings) != 0)
        return {};
    std::vector<unsigned char> data(kMaxProfileBytes + 1, 0);
    uint32_t size = kMaxProfileBytes, type = 0;
    int32_t status = win32::RegQueryValueExA(settings, kProfileValue, nullptr, &type, data.data(), &size);
    win32::RegCloseKey(settings);
    if (status != 0 || type != win32::REG_SZ)
        return {};
    std::string value(reinterpret_cast<const char *>(data.data()), size);
    return value.substr(0, value.find('\0'));
}

bool isHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

std::optional<UpdateServerAddress> parseServer(const std::string &setting)
{
    size_t colon = setting.find(':');
    UpdateServerAddress address{setting.substr(0, colon), 80};
    if (address.host.empty() || address.host.size() > kMaxHostLength)
        return std::nullopt;
    for (char c : address.host)
        if (!isHostChar(c))
            return std::nullopt;
    if (colon == std::string::npos)
        return address;
    std::string port = setting.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    address.port = std::atoi(port.c_str());
    if (address.port < 1 || address.port > 65535)
        return std::nullopt;
    return address;
}

} // namespace

std::optional<UpdateServerAddress> FindUpdateServer()
{
    const char *variable = std::getenv(kServerVariable);
    return parseServer(variable ? std::string(variable) : profileServer());
}

std::string UpdateServerBase()
{
    std::optional<UpdateServerAddress> server = FindUpdateServer();
    if (!server)
        return {};
    std::string base = "http://" + server->host;
    return server->port == 80 ? base : base + ":" + std::to_string(server->port);
}

std::string UpdateEndpointUrl()
{
    std::string base = UpdateServerBase();
    return base.empty() ? base : base + kEndpointPath;
}
