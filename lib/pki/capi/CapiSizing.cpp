/*
 * Reports a result's size and copies the bytes only when the caller's buffer is large enough.
 */
#include "pki/capi/CapiSizing.h"

#include <cstring>

#include "platform/win32/LastError.h"

namespace capi {

BOOL giveSized(const void *bytes, DWORD n, void *out, DWORD *len)
{
    if (!len) {
        win32::SetLastError(win32::ERROR_INVALID_PARAMETER_CODE);
        return FALSE;
    }
    // Saved first, because the next line overwrites it with the needed size.
    const DWORD room = *len;
    *len = n;
    if (!out)
        return TRUE;
    // With room 10 and n 16, *len is already 16 for the retry.
    if (room < n) {
        win32::SetLastError(ERROR_MORE_DATA_CODE);
        return FALSE;
    }
    if (n)
        std::memcpy(out, bytes, n);
    return TRUE;
}

} // namespace capi
