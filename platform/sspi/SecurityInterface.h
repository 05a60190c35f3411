// The stand-in of the Windows security library: InitSecurityInterfaceA gives
// one function table over the packages. "Negotiate" (SPNEGO) and "Kerberos"
// come from GSS-API (libgssapi_krb5.so.2, loaded with dlopen on first use and
// only offered when gss_indicate_mechs lists them); packages the library serves
// itself (NTLM) are registered. Handles carry the package index and the
// package's own object.
#pragma once

#include "platform/sspi/SspiPackage.h"
#include "platform/sspi/SspiTypes.h"

namespace win32 {

const SecurityFunctionTableA *InitSecurityInterfaceA();

// Adds a package after the GSS-API ones; a package already registered is not added again.
void sspiRegisterPackage(SspiPackage *package);

} // namespace win32
