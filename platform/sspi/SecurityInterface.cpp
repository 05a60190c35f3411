#include "platform/sspi/SecurityInterface.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <vector>

#include "platform/sspi/GssPackage.h"

namespace win32 {

namespace {

GssPackage g_negotiate("Negotiate", "SPNEGO through GSS-API", gss::kMechSpnego);
GssPackage g_kerberos("Kerberos", "Kerberos 5 through GSS-API", gss::kMechKerberos);

std::mutex g_lock;
std::vector<SspiPackage *> *g_registered = nullptr;

// GSS-API packages the library offers, then the registered ones.
std::vector<SspiPackage *> packages()
{
    std::vector<SspiPackage *> all;
    if (const gss::Api *a = gss::api()) {
        gss::OM_uint32 minor = 0;
        gss::gss_OID_set mechs = nullptr;
        if (!gss::gssError(a->indicate_mechs(&minor, &mechs)) && mechs) {
            for (GssPackage *p : {&g_negotiate, &g_kerberos})
                for (size_t i = 0; i < mechs->count; ++i)
                    if (gss::sameOid(mechs->elements[i], p->mech())) {
                        all.push_back(p);
                        break;
                    }
            a->release_oid_set(&minor, &mechs);
        }
    }
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_registered)
        all.insert(all.end(), g_registered->begin(), g_registered->end());
    return all;
}

SspiPackage *packageAt(uintptr_t index)
{
    const std::vector<SspiPackage *> all = packages();
    return index < all.size() ? all[index] : nullptr;
}

// One block: the records, then their names and comments.
SECURITY_STATUS enumeratePackages(uint32_t *count, SecPkgInfoA **out)
{
    if (!count || !out)
        return SEC_E_INTERNAL_ERROR;
    const std::vector<SspiPackage *> all = packages();
    size_t bytes = all.size() * sizeof(SecPkgInfoA);
    for (SspiPackage *p : all)
        bytes += std::strlen(p->name()) + std::strlen(p->comment()) + 2;
    auto *records = static_cast<SecPkgInfoA *>(std::calloc(1, bytes ? bytes : 1));
    if (!records)
        return SEC_E_INSUFFICIENT_MEMORY;
    char *text = reinterpret_cast<char *>(records + all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SecPkgInfoA &r = records[i];
        r.wVersion = 1;
        r.cbMaxToken = all[i]->maxToken();
        r.Name = std::strcpy(text, all[i]->name());
        text += std::strlen(text) + 1;
        r.Comment = std::strcpy(text, all[i]->comment());
        text += std::strlen(text) + 1;
    }
    *count = uint32_t(all.size());
    *out = records;
    return SEC_E_OK;
}

SECURITY_STATUS acquireCredentials(const char *, const char *package, uint32_t use, void *, void *authData, void *,
                                   void *, CredHandle *credential, TimeStamp *)
{
    if (!package || !credential || use != SECPKG_CRED_OUTBOUND)
        return SEC_E_INTERNAL_ERROR;
    const std::vector<SspiPackage *> all = packages();
    for (size_t i = 0; i < all.size(); ++i) {
        if (strcasecmp(all[i]->name(), package) != 0)
            continue;
        void *object = nullptr;
        const SECURITY_STATUS status =
            all[i]->acquireCredentials(static_cast<const SEC_WINNT_AUTH_IDENTITY_A *>(authData), &object);
        if (status == SEC_E_OK)
            *credential = {i, reinterpret_cast<uintptr_t>(object)};
        return status;
    }
    return SEC_E_SECPKG_NOT_FOUND;
}

SecBuffer *tokenOf(SecBufferDesc *desc)
{
    if (!desc || !desc->pBuffers)
        return nullptr;
    for (uint32_t i = 0; i < desc->cBuffers; ++i)
        if (desc->pBuffers[i].BufferType == SECBUFFER_TOKEN)
            return &desc->pBuffers[i];
    return nullptr;
}

SECURITY_STATUS initializeContext(CredHandle *credential, CtxtHandle *context, const char *target, uint32_t request,
                                  uint32_t, uint32_t, SecBufferDesc *input, uint32_t, CtxtHandle *newContext,
                                  SecBufferDesc *output, uint32_t *attributes, TimeStamp *)
{
    SspiPackage *package = credential ? packageAt(credential->dwLower) : nullptr;
    SecBuffer *out = tokenOf(output);
    if (!package || !out || !newContext || (context && context->dwLower != credential->dwLower))
        return SEC_E_INVALID_HANDLE;
    const SecBuffer *in = tokenOf(input);
    void *object = context ? reinterpret_cast<void *>(context->dwUpper) : nullptr;
    uint32_t outLen = out->cbBuffer;
    uint32_t granted = 0;
    const SECURITY_STATUS status = package->initializeContext(
        reinterpret_cast<void *>(credential->dwUpper), &object, target, request,
        in ? static_cast<const unsigned char *>(in->pvBuffer) : nullptr, in ? in->cbBuffer : 0,
        static_cast<unsigned char *>(out->pvBuffer), outLen, granted);
    if (status < 0 && !context && object) {
        package->deleteContext(object);
        object = nullptr;
    }
    out->cbBuffer = status < 0 ? 0 : outLen;
    if (object)
        *newContext = {credential->dwLower, reinterpret_cast<uintptr_t>(object)};
    if (attributes && status >= 0)
        *attributes = granted;
    return status;
}

// No package here asks for a completion step.
SECURITY_STATUS completeAuthToken(CtxtHandle *, SecBufferDesc *) { return SEC_E_OK; }

// Hands a handle's object back to its package and clears the handle.
template <typename Release>
SECURITY_STATUS releaseHandle(SecHandle *handle, Release release)
{
    SspiPackage *package = handle ? packageAt(handle->dwLower) : nullptr;
    if (!package)
        return SEC_E_INVALID_HANDLE;
    (package->*release)(reinterpret_cast<void *>(handle->dwUpper));
    *handle = {};
    return SEC_E_OK;
}

SECURITY_STATUS deleteContext(CtxtHandle *context) { return releaseHandle(context, &SspiPackage::deleteContext); }

SECURITY_STATUS freeCredentials(CredHandle *credential)
{
    return releaseHandle(credential, &SspiPackage::freeCredentials);
}

SECURITY_STATUS freeContextBuffer(void *buffer)
{
    std::free(buffer);
    return SEC_E_OK;
}

const SecurityFunctionTableA g_table = {
    1, enumeratePackages, acquireCredentials, initializeContext, completeAuthToken,
    deleteContext, freeCredentials, freeContextBuffer,
};

} // namespace

const SecurityFunctionTableA *InitSecurityInterfaceA() { return &g_table; }

void sspiRegisterPackage(SspiPackage *package)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_registered)
        g_registered = new std::vector<SspiPackage *>();
    for (SspiPackage *p : *g_registered)
        if (p == package)
            return;
    g_registered->push_back(package);
}

} // namespace win32
