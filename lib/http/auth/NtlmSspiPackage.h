// The "NTLM" security package, served by the library's own NTLM messages
// (NTLMv2, as everywhere on HTTP): the first context token is a TYPE1, the
// answer to the server's TYPE2 a TYPE3. It needs explicit credentials: the
// system keeps no NTLM credentials of a logged-on user.
#pragma once

#include "platform/sspi/SspiPackage.h"

class NtlmSspiPackage : public win32::SspiPackage {
public:
    static NtlmSspiPackage &instance();

    const char *name() const override { return "NTLM"; }
    const char *comment() const override { return "NTLM messages of the library"; }
    uint32_t maxToken() const override { return 2888; }

    win32::SECURITY_STATUS acquireCredentials(const win32::SEC_WINNT_AUTH_IDENTITY_A *identity,
                                              void **credential) override;
    void freeCredentials(void *credential) override;
    win32::SECURITY_STATUS initializeContext(void *credential, void **context, const char *target, uint32_t flags,
                                             const unsigned char *in, uint32_t inLen, unsigned char *out,
                                             uint32_t &outLen, uint32_t &attributes) override;
    void deleteContext(void *context) override;
};
