#include "platform/win32/Version.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace win32 {

namespace {

struct SystemVersion {
    uint32_t major, minor, build, platform;
    const char *servicePack;
};

SystemVersion reportedVersion()
{
    const char *family = std::getenv("ZANDREL_WINDOWS_FAMILY");
    std::string_view name = family ? family : "";
    if (name == "9x" || name == "98")
        return {4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS, " A "};
    if (name == "95b")
        return {4, 0, 1111, VER_PLATFORM_WIN32_WINDOWS, " B"};
    if (name == "95")
        return {4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, ""};
    return {5, 1, 2600, VER_PLATFORM_WIN32_NT, "Service Pack 3"};
}

} // namespace

uint32_t GetVersion()
{
    SystemVersion v = reportedVersion();
    uint32_t low = v.major | (v.minor << 8);
    if (v.platform == VER_PLATFORM_WIN32_NT)
        return low | (v.build << 16);
    return low | 0xC0000000u;
}

bool GetVersionExA(OSVERSIONINFOA *info)
{
    if (!info)
        return false;
    uint32_t size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))
        return false;
    SystemVersion v = reportedVersion();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.platform == VER_PLATFORM_WIN32_NT ? v.build : (v.build | (v.minor << 16) | (v.major << 24));
    info->dwPlatformId = v.platform;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    std::strncpy(info->szCSDVersion, v.servicePack, sizeof(info->szCSDVersion) - 1);
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto *ex = reinterpret_cast<OSVERSIONINFOEXA *>(info);
        bool nt = v.platform == VER_PLATFORM_WIN32_NT;
        ex->wServicePackMajor = nt ? 3 : 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = nt ? 1 : 0;
        ex->wReserved = 0;
    }
    return true;
}

} // namespace win32
