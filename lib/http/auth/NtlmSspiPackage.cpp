#include "http/auth/NtlmSspiPackage.h"

#include <cstring>
#include <new>

#include "core/platform/Psdk.h"
#include "http/auth/ClsNtlm.h"

using namespace win32;

namespace {

struct Credential {
    XString user;
    XString domain;
    XString password;
};

void setField(XString &out, const unsigned char *p, uint32_t n)
{
    out.setFromAnsiN(reinterpret_cast<const char *>(p), p ? n : 0);
}

// The message bytes of a base64 text, copied to out when they fit.
SECURITY_STATUS emit(XString &text, unsigned char *out, uint32_t &outLen)
{
    DataBuffer bytes;
    LogNull log;
    _clsEncode encoder;
    encoder.decodeString(text, bytes, false, log);
    if (bytes.getSize() > outLen)
        return SEC_E_INSUFFICIENT_MEMORY;
    std::memcpy(out, bytes.getData(), bytes.getSize());
    outLen = bytes.getSize();
    return SEC_E_OK;
}

} // namespace

NtlmSspiPackage &NtlmSspiPackage::instance()
{
    static NtlmSspiPackage package;
    return package;
}

SECURITY_STATUS NtlmSspiPackage::acquireCredentials(const SEC_WINNT_AUTH_IDENTITY_A *identity, void **credential)
{
    if (!identity)
        return SEC_E_NO_CREDENTIALS;
    auto *cred = new (std::nothrow) Credential();
    if (!cred)
        return SEC_E_INSUFFICIENT_MEMORY;
    cred->password.setSecure(true);
    setField(cred->user, identity->User, identity->UserLength);
    setField(cred->domain, identity->Domain, identity->DomainLength);
    setField(cred->password, identity->Password, identity->PasswordLength);
    *credential = cred;
    return SEC_E_OK;
}

void NtlmSspiPackage::freeCredentials(void *credential) { delete static_cast<Credential *>(credential); }

SECURITY_STATUS NtlmSspiPackage::initializeContext(void *credential, void **context, const char *, uint32_t flags,
                                                   const unsigned char *in, uint32_t inLen, unsigned char *out,
                                                   uint32_t &outLen, uint32_t &attributes)
{
    auto *cred = static_cast<Credential *>(credential);
    if (!cred)
        return SEC_E_INVALID_HANDLE;
    auto *ntlm = static_cast<ClsNtlm *>(*context);
    LogNull log;
    XString message;
    attributes = flags;
    if (!ntlm) {
        ntlm = ClsNtlm::createClsNtlm();
        if (!ntlm)
            return SEC_E_INSUFFICIENT_MEMORY;
        *context = ntlm;
        ntlm->put_UserName(cred->user);
        ntlm->put_Domain(cred->domain);
        ntlm->put_Password(cred->password);
        ntlm->put_NtlmVersion(2);
        StringBuffer host;
        PsdkWin32::appendComputerName(host);
        XString workstation(host.getString());
        ntlm->put_Workstation(workstation);
        if (!ntlm->genType1(message, log))
            return SEC_E_INTERNAL_ERROR;
        const SECURITY_STATUS status = emit(message, out, outLen);
        return status == SEC_E_OK ? SEC_I_CONTINUE_NEEDED : status;
    }
    if (!in || !inLen)
        return SEC_E_INVALID_TOKEN;
    DataBuffer type2;
    type2.append(in, inLen);
    StringBuffer base64;
    type2.encodeDb("base64", base64);
    XString type2Text(base64.getString());
    if (!ntlm->genType3(type2Text, message, log))
        return SEC_E_INVALID_TOKEN;
    return emit(message, out, outLen);
}

void NtlmSspiPackage::deleteContext(void *context)
{
    if (auto *ntlm = static_cast<ClsNtlm *>(context))
        ntlm->release();
}
