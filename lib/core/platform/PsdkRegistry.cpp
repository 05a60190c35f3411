// The registry calls of the platform layer. The store behind them is the
// registry stand-in (platform/registry), which answers "not found" for keys
// it does not hold.
#include "core/platform/Psdk.h"

int32_t PsdkWin32::regOpenKey(RegKey key, const char *subKey, uint32_t options, uint32_t access, RegKey *outKey)
{
    return win32::RegOpenKeyExA(key, subKey, options, access, outKey);
}

int32_t PsdkWin32::regCreateKey(RegKey key, const char *subKey, uint32_t reserved, const char *className,
                                uint32_t options, uint32_t access, const void *security, RegKey *outKey,
                                uint32_t *outDisposition)
{
    return win32::RegCreateKeyExA(key, subKey, reserved, className, options, access, security, outKey,
                                  outDisposition);
}
