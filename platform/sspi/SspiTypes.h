// The Security Support Provider Interface shapes our SSPI client uses: status
// codes, handles, buffers, package records, the explicit identity and the one
// function table. Declared here from the published interface; the packages
// behind the table are our own (see SecurityInterface.h).
#pragma once

#include <cstdint>

namespace win32 {

using SECURITY_STATUS = int32_t;

enum : SECURITY_STATUS {
    SEC_E_OK = 0,
    SEC_I_CONTINUE_NEEDED = 0x00090312,
    SEC_I_COMPLETE_NEEDED = 0x00090313,
    SEC_I_COMPLETE_AND_CONTINUE = 0x00090314,
    SEC_E_INSUFFICIENT_MEMORY = int32_t(0x80090300),
    SEC_E_INVALID_HANDLE = int32_t(0x80090301),
    SEC_E_UNSUPPORTED_FUNCTION = int32_t(0x80090302),
    SEC_E_TARGET_UNKNOWN = int32_t(0x80090303),
    SEC_E_INTERNAL_ERROR = int32_t(0x80090304),
    SEC_E_SECPKG_NOT_FOUND = int32_t(0x80090305),
    SEC_E_NOT_OWNER = int32_t(0x80090306),
    SEC_E_INVALID_TOKEN = int32_t(0x80090308),
    SEC_E_LOGON_DENIED = int32_t(0x8009030C),
    SEC_E_UNKNOWN_CREDENTIALS = int32_t(0x8009030D),
    SEC_E_NO_CREDENTIALS = int32_t(0x8009030E),
    SEC_E_NO_AUTHENTICATING_AUTHORITY = int32_t(0x80090311),
};

enum : uint32_t {
    SECPKG_CRED_OUTBOUND = 2,
    SECBUFFER_VERSION = 0,
    SECBUFFER_TOKEN = 2,
    SECURITY_NATIVE_DREP = 0x10,
    SEC_WINNT_AUTH_IDENTITY_ANSI = 1,
    ISC_REQ_REPLAY_DETECT = 4,
};

struct SecHandle {
    uintptr_t dwLower;
    uintptr_t dwUpper;
};
using CredHandle = SecHandle;
using CtxtHandle = SecHandle;

struct TimeStamp {
    uint32_t LowPart;
    int32_t HighPart;
};

struct SecBuffer {
    uint32_t cbBuffer;
    uint32_t BufferType;
    void *pvBuffer;
};

struct SecBufferDesc {
    uint32_t ulVersion;
    uint32_t cBuffers;
    SecBuffer *pBuffers;
};

struct SecPkgInfoA {
    uint32_t fCapabilities;
    uint16_t wVersion;
    uint16_t wRPCID;
    uint32_t cbMaxToken;
    char *Name;
    char *Comment;
};

struct SEC_WINNT_AUTH_IDENTITY_A {
    unsigned char *User;
    uint32_t UserLength;
    unsigned char *Domain;
    uint32_t DomainLength;
    unsigned char *Password;
    uint32_t PasswordLength;
    uint32_t Flags;
};

struct SecurityFunctionTableA {
    uint32_t dwVersion;
    SECURITY_STATUS (*EnumerateSecurityPackagesA)(uint32_t *count, SecPkgInfoA **packages);
    SECURITY_STATUS (*AcquireCredentialsHandleA)(const char *principal, const char *package, uint32_t credentialUse,
                                                 void *logonId, void *authData, void *getKeyFn, void *getKeyArgument,
                                                 CredHandle *credential, TimeStamp *expiry);
    SECURITY_STATUS (*InitializeSecurityContextA)(CredHandle *credential, CtxtHandle *context, const char *targetName,
                                                  uint32_t contextRequest, uint32_t reserved1, uint32_t targetDataRep,
                                                  SecBufferDesc *input, uint32_t reserved2, CtxtHandle *newContext,
                                                  SecBufferDesc *output, uint32_t *contextAttributes,
                                                  TimeStamp *expiry);
    SECURITY_STATUS (*CompleteAuthToken)(CtxtHandle *context, SecBufferDesc *token);
    SECURITY_STATUS (*DeleteSecurityContext)(CtxtHandle *context);
    SECURITY_STATUS (*FreeCredentialsHandle)(CredHandle *credential);
    SECURITY_STATUS (*FreeContextBuffer)(void *buffer);
};

} // namespace win32
