// One security package behind the function table: what it takes to acquire
// outbound credentials and to make one context token after another.
#pragma once

#include <cstdint>

#include "platform/sspi/SspiTypes.h"

namespace win32 {

class SspiPackage {
public:
    virtual ~SspiPackage() = default;

    virtual const char *name() const = 0;
    virtual const char *comment() const = 0;
    virtual uint32_t maxToken() const = 0;

    // identity null: the logged-on user's (default) credentials.
    virtual SECURITY_STATUS acquireCredentials(const SEC_WINNT_AUTH_IDENTITY_A *identity, void **credential) = 0;
    virtual void freeCredentials(void *credential) = 0;
    // *context is null on the first call, where the package makes it; out has
    // room for outLen bytes and outLen receives the token's length. target is
    // the host-based service name ("HTTP@host") or null.
    virtual SECURITY_STATUS initializeContext(void *credential, void **context, const char *target, uint32_t flags,
                                              const unsigned char *in, uint32_t inLen, unsigned char *out,
                                              uint32_t &outLen, uint32_t &attributes) = 0;
    virtual void deleteContext(void *context) = 0;
};

} // namespace win32
