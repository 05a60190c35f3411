// Two-call sizing, as every CryptoAPI call that produces bytes has it.
#pragma once

#include "pki/capi/CapiTypes.h"

namespace capi {

// *len becomes n; with a buffer the bytes are copied when *len had room for
// them, else ERROR_MORE_DATA. A null len is an invalid parameter.
BOOL giveSized(const void *bytes, DWORD n, void *out, DWORD *len);

} // namespace capi
