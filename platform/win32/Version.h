#pragma once
// GetVersion / GetVersionExA. The system reports the NT family (5.1, build 2600);
// the test setting ZANDREL_WINDOWS_FAMILY makes it report the legacy family instead:
//   "9x" or "98"  Windows 98 (4.10, build 1998)
//   "95b"         Windows 95 OSR2 (4.0, service-pack text " B")
//   "95"          Windows 95 (4.0, no service-pack text)
// Any other value, or none, means NT. The setting is read at every call.
#include <cstdint>

namespace win32 {

enum : uint32_t {
    VER_PLATFORM_WIN32s = 0,
    VER_PLATFORM_WIN32_WINDOWS = 1,
    VER_PLATFORM_WIN32_NT = 2,
};

struct OSVERSIONINFOA {
    uint32_t dwOSVersionInfoSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    char szCSDVersion[128];
};

struct OSVERSIONINFOEXA {
    uint32_t dwOSVersionInfoSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    char szCSDVersion[128];
    uint16_t wServicePackMajor;
    uint16_t wServicePackMinor;
    uint16_t wSuiteMask;
    uint8_t wProductType;
    uint8_t wReserved;
};

static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);

// Low byte major, next byte minor; high word the build on NT, or with bit 31 set
// on the legacy family.
uint32_t GetVersion();

// Fills the structure whose dwOSVersionInfoSize is 148 (OSVERSIONINFOA) or 156
// (OSVERSIONINFOEXA); any other size, or null, fails.
bool GetVersionExA(OSVERSIONINFOA *info);

} // namespace win32
