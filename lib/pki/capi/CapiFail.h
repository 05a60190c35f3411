// The failing return of a CryptoAPI call: the thread's last error set, FALSE.
#pragma once

#include "pki/capi/CapiTypes.h"
#include "platform/win32/LastError.h"

namespace capi {

inline BOOL fail(DWORD code)
{
    win32::SetLastError(code);
    return FALSE;
}

} // namespace capi
