#include "platform/sspi/GssApi.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace gss {

namespace {

unsigned char kSpnegoBytes[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x02};
unsigned char kKerberosBytes[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02};
unsigned char kUserNameBytes[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x01, 0x01};
unsigned char kHostBasedBytes[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x01, 0x04};

// MIT Kerberos: "Cannot contact any KDC for requested realm".
constexpr OM_uint32 kKrb5KdcUnreachable = OM_uint32(-1765328228);

template <typename Fn>
bool bind(void *lib, const char *name, Fn &fn)
{
    fn = reinterpret_cast<Fn>(::dlsym(lib, name));
    return fn != nullptr;
}

Api g_api;
const Api *g_loaded = nullptr;
std::once_flag g_once;

void load()
{
    void *lib = ::dlopen("libgssapi_krb5.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return;
    Api a{};
    const bool ok = bind(lib, "gss_indicate_mechs", a.indicate_mechs) &&
                    bind(lib, "gss_release_oid_set", a.release_oid_set) &&
                    bind(lib, "gss_import_name", a.import_name) && bind(lib, "gss_release_name", a.release_name) &&
                    bind(lib, "gss_acquire_cred", a.acquire_cred) && bind(lib, "gss_release_cred", a.release_cred) &&
                    bind(lib, "gss_init_sec_context", a.init_sec_context) &&
                    bind(lib, "gss_delete_sec_context", a.delete_sec_context) &&
                    bind(lib, "gss_release_buffer", a.release_buffer);
    if (!ok) {
        ::dlclose(lib);
        return;
    }
    bind(lib, "gss_acquire_cred_with_password", a.acquire_cred_with_password);
    g_api = a;
    g_loaded = &g_api;
}

} // namespace

gss_OID_desc kMechSpnego = {sizeof kSpnegoBytes, kSpnegoBytes};
gss_OID_desc kMechKerberos = {sizeof kKerberosBytes, kKerberosBytes};
gss_OID_desc kNtUserName = {sizeof kUserNameBytes, kUserNameBytes};
gss_OID_desc kNtHostBasedService = {sizeof kHostBasedBytes, kHostBasedBytes};

const Api *api()
{
    std::call_once(g_once, load);
    return g_loaded;
}

bool sameOid(const gss_OID_desc &a, const gss_OID_desc &b)
{
    return a.length == b.length && std::memcmp(a.elements, b.elements, a.length) == 0;
}

win32::SECURITY_STATUS toSspiStatus(OM_uint32 major, OM_uint32 minor)
{
    if (!gssError(major))
        return (major & GSS_S_CONTINUE_NEEDED) ? win32::SEC_I_CONTINUE_NEEDED : win32::SEC_E_OK;
    if (minor == kKrb5KdcUnreachable)
        return win32::SEC_E_NO_AUTHENTICATING_AUTHORITY;
    switch (major & 0x00FF0000u) {
    case GSS_S_DEFECTIVE_TOKEN:
        return win32::SEC_E_INVALID_TOKEN;
    case GSS_S_NO_CRED:
        return win32::SEC_E_NO_CREDENTIALS;
    case GSS_S_BAD_NAME:
        return win32::SEC_E_TARGET_UNKNOWN;
    default:
        return win32::SECURITY_STATUS(0x80090000u | ((major >> 16) & 0xFFu));
    }
}

} // namespace gss
