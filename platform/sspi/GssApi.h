// The part of GSS-API (RFC 2744) that the Negotiate and Kerberos packages call,
// reached through dlopen of libgssapi_krb5.so.2 so that nothing links against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sspi/SspiTypes.h"

namespace gss {

using OM_uint32 = uint32_t;
using gss_name_t = void *;
using gss_cred_id_t = void *;
using gss_ctx_id_t = void *;

struct gss_OID_desc {
    OM_uint32 length;
    void *elements;
};
using gss_OID = gss_OID_desc *;

struct gss_OID_set_desc {
    size_t count;
    gss_OID elements;
};
using gss_OID_set = gss_OID_set_desc *;

struct gss_buffer_desc {
    size_t length;
    void *value;
};
using gss_buffer_t = gss_buffer_desc *;

enum : OM_uint32 {
    GSS_S_COMPLETE = 0,
    GSS_S_CONTINUE_NEEDED = 1,
    GSS_S_BAD_NAME = 2u << 16,
    GSS_S_NO_CRED = 7u << 16,
    GSS_S_DEFECTIVE_TOKEN = 9u << 16,
    GSS_C_INITIATE = 1,
};

// Routine and calling errors (the supplementary bits are information only).
inline bool gssError(OM_uint32 major) { return (major & 0xFFFF0000u) != 0; }

struct Api {
    OM_uint32 (*indicate_mechs)(OM_uint32 *, gss_OID_set *);
    OM_uint32 (*release_oid_set)(OM_uint32 *, gss_OID_set *);
    OM_uint32 (*import_name)(OM_uint32 *, gss_buffer_t, gss_OID, gss_name_t *);
    OM_uint32 (*release_name)(OM_uint32 *, gss_name_t *);
    OM_uint32 (*acquire_cred)(OM_uint32 *, gss_name_t, OM_uint32, gss_OID_set, int, gss_cred_id_t *, gss_OID_set *,
                              OM_uint32 *);
    // Optional: not every GSS-API library has it.
    OM_uint32 (*acquire_cred_with_password)(OM_uint32 *, gss_name_t, gss_buffer_t, OM_uint32, gss_OID_set, int,
                                            gss_cred_id_t *, gss_OID_set *, OM_uint32 *);
    OM_uint32 (*release_cred)(OM_uint32 *, gss_cred_id_t *);
    OM_uint32 (*init_sec_context)(OM_uint32 *, gss_cred_id_t, gss_ctx_id_t *, gss_name_t, gss_OID, OM_uint32,
                                  OM_uint32, void *, gss_buffer_t, gss_OID *, gss_buffer_t, OM_uint32 *, OM_uint32 *);
    OM_uint32 (*delete_sec_context)(OM_uint32 *, gss_ctx_id_t *, gss_buffer_t);
    OM_uint32 (*release_buffer)(OM_uint32 *, gss_buffer_t);
};

// The library's functions, loaded once for the process (and never unloaded,
// since contexts of other threads may still use it); null when the library
// or one of its required functions is missing.
const Api *api();

// DER bodies of the mechanism and name-type OIDs.
extern gss_OID_desc kMechSpnego;   // 1.3.6.1.5.5.2
extern gss_OID_desc kMechKerberos; // 1.2.840.113554.1.2.2
extern gss_OID_desc kNtUserName;   // 1.2.840.113554.1.2.1.1
extern gss_OID_desc kNtHostBasedService; // 1.2.840.113554.1.2.1.4
bool sameOid(const gss_OID_desc &a, const gss_OID_desc &b);

// The SSPI status of a GSS-API result. Routine errors without an SSPI twin
// become 0x800900nn (nn the GSS routine error number), which no SSPI status
// of the client's table uses; an unreachable KDC is
// SEC_E_NO_AUTHENTICATING_AUTHORITY.
win32::SECURITY_STATUS toSspiStatus(OM_uint32 major, OM_uint32 minor);

} // namespace gss
