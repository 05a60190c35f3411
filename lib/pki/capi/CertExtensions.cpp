/*
 * Finds an extension by its dotted OID in a CERT_INFO's array, and on top of that search copies
 * out the key usage bits, answering an absent or unreadable extension with FALSE and a last error
 * of 0.
 */
#include <cstring>

#include "pki/asn1/DerCursor.h"
#include "pki/capi/Crypt32.h"
#include "platform/win32/LastError.h"

namespace capi {

const CERT_EXTENSION *CertFindExtension(const char *oid, DWORD count, const CERT_EXTENSION *extensions)
{
    for (DWORD i = 0; oid && extensions && i < count; ++i)
        if (std::strcmp(extensions[i].pszObjId, oid) == 0)
            return &extensions[i];
    return nullptr;
}

BOOL CertGetIntendedKeyUsage(DWORD, const CERT_INFO *info, BYTE *usage, DWORD n)
{
    if (!info || !usage) {
        win32::SetLastError(E_INVALIDARG_CODE);
        return FALSE;
    }
    std::memset(usage, 0, n);
    const CERT_EXTENSION *ext = CertFindExtension("2.5.29.15", info->cExtension, info->rgExtension);
    DerSlice bits;
    DerCursor c{ext ? ext->Value.pbData : nullptr, ext ? ext->Value.cbData : 0};
    if (!ext || !c.takeContent(0, 3, bits) || bits.n < 1) {
        win32::SetLastError(0);
        return FALSE;
    }
    // Skips the unused-bits octet: content 05 A0 with n 2 gives A0 00.
    for (DWORD i = 0; i + 1 < bits.n && i < n; ++i)
        usage[i] = bits.p[i + 1];
    return TRUE;
}

} // namespace capi
