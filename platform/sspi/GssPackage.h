// The "Negotiate" (SPNEGO) and "Kerberos" packages over GSS-API.
#pragma once

#include "platform/sspi/GssApi.h"
#include "platform/sspi/SspiPackage.h"

namespace win32 {

class GssPackage : public SspiPackage {
public:
    constexpr GssPackage(const char *name, const char *comment, gss::gss_OID_desc &mech) : m_name(name), m_comment(comment), m_mech(mech) {}

    const char *name() const override { return m_name; }
    const char *comment() const override { return m_comment; }
    uint32_t maxToken() const override { return 48256; }
    const gss::gss_OID_desc &mech() const { return m_mech; }

    // Explicit credentials: the user (with the domain as realm) and password
    // through gss_acquire_cred_with_password; a refused password is SEC_E_LOGON_DENIED.
    SECURITY_STATUS acquireCredentials(const SEC_WINNT_AUTH_IDENTITY_A *identity, void **credential) override;
    void freeCredentials(void *credential) override;
    SECURITY_STATUS initializeContext(void *credential, void **context, const char *target, uint32_t flags,
                                      const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t &outLen,
                                      uint32_t &attributes) override;
    void deleteContext(void *context) override;

private:
    const char *m_name;
    const char *m_comment;
    gss::gss_OID_desc &m_mech;
};

} // namespace win32
