#include "platform/sspi/GssPackage.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace win32 {

namespace {

using namespace gss;

struct Credential {
    gss_cred_id_t cred = nullptr; // null: the default credentials cache
};

struct Context {
    gss_ctx_id_t ctx = nullptr;
    gss_name_t target = nullptr;
};

std::string field(const unsigned char *p, uint32_t n) { return p ? std::string(reinterpret_cast<const char *>(p), n) : std::string(); }

// user@REALM: the domain names the realm unless the user already carries one.
std::string principalOf(const SEC_WINNT_AUTH_IDENTITY_A &id)
{
    std::string user = field(id.User, id.UserLength);
    const std::string domain = field(id.Domain, id.DomainLength);
    if (!domain.empty() && user.find('@') == std::string::npos) {
        user += '@';
        for (char c : domain)
            user += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return user;
}

OM_uint32 importName(const Api &a, const std::string &text, gss_OID_desc &type, gss_name_t &name, OM_uint32 &minor)
{
    gss_buffer_desc buf{text.size(), const_cast<char *>(text.data())};
    return a.import_name(&minor, &buf, &type, &name);
}

OM_uint32 acquireWithPassword(const Api &a, gss_name_t name, const SEC_WINNT_AUTH_IDENTITY_A &id, gss_OID_desc &mech,
                              gss_cred_id_t &cred, OM_uint32 &minor)
{
    gss_buffer_desc password{id.PasswordLength, id.Password};
    gss_OID_set_desc mechs{1, &mech};
    return a.acquire_cred_with_password(&minor, name, &password, 0, &mechs, GSS_C_INITIATE, &cred, nullptr, nullptr);
}

} // namespace

SECURITY_STATUS GssPackage::acquireCredentials(const SEC_WINNT_AUTH_IDENTITY_A *identity, void **credential)
{
    const Api *a = api();
    if (!a)
        return SEC_E_SECPKG_NOT_FOUND;
    auto *cred = new (std::nothrow) Credential();
    if (!cred)
        return SEC_E_INSUFFICIENT_MEMORY;
    if (identity) {
        if (!a->acquire_cred_with_password) {
            delete cred;
            return SEC_E_UNSUPPORTED_FUNCTION;
        }
        OM_uint32 minor = 0;
        gss_name_t name = nullptr;
        OM_uint32 major = importName(*a, principalOf(*identity), kNtUserName, name, minor);
        if (gssError(major)) {
            delete cred;
            return SEC_E_UNKNOWN_CREDENTIALS;
        }
        OM_uint32 ignored = 0;
        major = acquireWithPassword(*a, name, *identity, m_mech, cred->cred, minor);
        if (gssError(major) && !sameOid(m_mech, kMechKerberos)) {
            // SPNEGO hides the Kerberos reason: ask Kerberos itself why.
            gss_cred_id_t probe = nullptr;
            if (!gssError(acquireWithPassword(*a, name, *identity, kMechKerberos, probe, minor)))
                a->release_cred(&ignored, &probe);
        }
        a->release_name(&ignored, &name);
        if (gssError(major)) {
            delete cred;
            const SECURITY_STATUS status = toSspiStatus(major, minor);
            return status == SEC_E_NO_AUTHENTICATING_AUTHORITY ? status : SEC_E_LOGON_DENIED;
        }
    }
    *credential = cred;
    return SEC_E_OK;
}

void GssPackage::freeCredentials(void *credential)
{
    auto *cred = static_cast<Credential *>(credential);
    const Api *a = api();
    if (cred && cred->cred && a) {
        OM_uint32 minor = 0;
        a->release_cred(&minor, &cred->cred);
    }
    delete cred;
}

SECURITY_STATUS GssPackage::initializeContext(void *credential, void **context, const char *target, uint32_t flags,
                                              const unsigned char *in, uint32_t inLen, unsigned char *out,
                                              uint32_t &outLen, uint32_t &attributes)
{
    const Api *a = api();
    auto *cred = static_cast<Credential *>(credential);
    if (!a || !cred)
        return SEC_E_INVALID_HANDLE;
    auto *ctx = static_cast<Context *>(*context);
    if (!ctx) {
        // Kerberos needs the service it talks to.
        if (!target || !*target)
            return SEC_E_TARGET_UNKNOWN;
        ctx = new (std::nothrow) Context();
        if (!ctx)
            return SEC_E_INSUFFICIENT_MEMORY;
        OM_uint32 minor = 0;
        if (gssError(importName(*a, target, kNtHostBasedService, ctx->target, minor))) {
            delete ctx;
            return SEC_E_TARGET_UNKNOWN;
        }
        *context = ctx;
    }
    gss_buffer_desc input{inLen, const_cast<unsigned char *>(in)};
    gss_buffer_desc output{0, nullptr};
    OM_uint32 minor = 0;
    OM_uint32 retFlags = 0;
    const OM_uint32 major = a->init_sec_context(&minor, cred->cred, &ctx->ctx, ctx->target, &m_mech, flags, 0,
                                                nullptr, inLen ? &input : nullptr, nullptr, &output, &retFlags,
                                                nullptr);
    SECURITY_STATUS status = toSspiStatus(major, minor);
    const uint32_t room = outLen;
    outLen = 0;
    if (status >= 0) {
        if (output.length > room) {
            status = SEC_E_INSUFFICIENT_MEMORY;
        } else {
            if (output.length)
                std::memcpy(out, output.value, output.length);
            outLen = uint32_t(output.length);
            attributes = retFlags;
        }
    }
    OM_uint32 ignored = 0;
    a->release_buffer(&ignored, &output);
    return status;
}

void GssPackage::deleteContext(void *context)
{
    auto *ctx = static_cast<Context *>(context);
    const Api *a = api();
    if (ctx && a) {
        OM_uint32 minor = 0;
        if (ctx->ctx)
            a->delete_sec_context(&minor, &ctx->ctx, nullptr);
        if (ctx->target)
            a->release_name(&minor, &ctx->target);
    }
    delete ctx;
}

} // namespace win32
