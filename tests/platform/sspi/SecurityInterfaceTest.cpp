// The security-package stand-in: GSS-API status mapping, the package list,
// dispatch to a registered package through the one function table, and the
// GSS-API packages' failures that need no realm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sspi/GssApi.h"
#include "platform/sspi/SecurityInterface.h"

using namespace win32;

namespace {

// A GSS-API major status holds its routine error from bit 16 up, so the rows without a named
// constant build theirs by a shift: 13u << 16 is 0xD0000. Two rows share that major and differ
// just in the minor, so the mapping has to look at the minor to tell an unreachable KDC from a
// general failure.
TEST(GssStatus, MapsOntoSspi)
{
    struct Case {
        gss::OM_uint32 major, minor;
        SECURITY_STATUS want;
    };
    const Case cases[] = {
        {gss::GSS_S_COMPLETE, 0, SEC_E_OK},
        {gss::GSS_S_CONTINUE_NEEDED, 0, SEC_I_CONTINUE_NEEDED},
        {gss::GSS_S_DEFECTIVE_TOKEN, 0, SEC_E_INVALID_TOKEN},
        {gss::GSS_S_NO_CRED, 0, SEC_E_NO_CREDENTIALS},
        {gss::GSS_S_BAD_NAME, 0, SEC_E_TARGET_UNKNOWN},
        {13u << 16, gss::OM_uint32(-1765328228), SEC_E_NO_AUTHENTICATING_AUTHORITY}, // KDC unreachable
        {13u << 16, 0, SECURITY_STATUS(0x8009000D)},                                // GSS_S_FAILURE
        {11u << 16, 0, SECURITY_STATUS(0x8009000B)},                                // credentials expired
    };
    for (const Case &c : cases)
        EXPECT_EQ(gss::toSspiStatus(c.major, c.minor), c.want) << std::hex << c.major;
}

// A package that answers from a script, to see the table dispatch.
class ScriptedPackage : public SspiPackage {
public:
    const char *name() const override { return "Scripted"; }
    const char *comment() const override { return "test package"; }
    uint32_t maxToken() const override { return 16; }
    // Hands out the address of a member as the credential, so initializeContext and
    // freeCredentials can tell by comparing pointers that the same handle came back. Nothing is
    // allocated, so there is nothing to release later.
    SECURITY_STATUS acquireCredentials(const SEC_WINNT_AUTH_IDENTITY_A *identity, void **credential) override
    {
        sawIdentity = identity != nullptr;
        *credential = &credentialObject;
        return SEC_E_OK;
    }
    void freeCredentials(void *credential) override { freedCredential = credential == &credentialObject; }
    // Plays one leg of a handshake: records what arrived, writes a three-byte token and returns
    // whatever the test last put in result. The caller must offer room for at least 3 bytes in
    // out.
    SECURITY_STATUS initializeContext(void *credential, void **context, const char *target, uint32_t flags,
                                      const unsigned char *in, uint32_t inLen, unsigned char *out, uint32_t &outLen,
                                      uint32_t &attributes) override
    {
        EXPECT_EQ(credential, &credentialObject);
        lastTarget = target ? target : "";
        lastInput.assign(in, in + inLen);
        // Has to read *context before the line below stores the handle, or the opening call would
        // be logged as "next" too.
        calls.push_back(*context == nullptr ? "first" : "next");
        *context = &contextObject;
        std::memcpy(out, "tok", 3);
        outLen = 3;
        // The extra bit shows that the attributes come from the package and are not the request
        // echoed back: 4 becomes 0x104.
        attributes = flags | 0x100;
        return result;
    }
    void deleteContext(void *context) override { deletedContext = context == &contextObject; }

    int credentialObject = 0, contextObject = 0;
    bool sawIdentity = false, freedCredential = false, deletedContext = false;
    std::string lastTarget;
    std::vector<unsigned char> lastInput;
    std::vector<std::string> calls;
    SECURITY_STATUS result = SEC_I_CONTINUE_NEEDED;
};

TEST(SecurityInterface, DispatchesToRegisteredPackage)
{
    // Registration passes a bare pointer and the test does not take it back, so static storage
    // keeps the object valid after the test body returns.
    static ScriptedPackage package;
    sspiRegisterPackage(&package);
    // Registering the same object again must not list it twice; the count of 1 below checks that.
    sspiRegisterPackage(&package);
    const SecurityFunctionTableA *t = InitSecurityInterfaceA();
    uint32_t count = 0;
    SecPkgInfoA *list = nullptr;
    ASSERT_EQ(t->EnumerateSecurityPackagesA(&count, &list), SEC_E_OK);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(list[i].Name);
    t->FreeContextBuffer(list);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "Scripted");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Scripted"), 1);
    if (gss::api()) {
        EXPECT_EQ(names[0], "Negotiate");
        EXPECT_EQ(names[1], "Kerberos");
    }

    CredHandle cred{};
    EXPECT_EQ(t->AcquireCredentialsHandleA(nullptr, "nosuch", SECPKG_CRED_OUTBOUND, nullptr, nullptr, nullptr, nullptr,
                                           &cred, nullptr),
              SEC_E_SECPKG_NOT_FOUND);
    // The package calls itself "Scripted", so finding it as "scripted" shows that the lookup
    // ignores case.
    ASSERT_EQ(t->AcquireCredentialsHandleA(nullptr, "scripted", SECPKG_CRED_OUTBOUND, nullptr, nullptr, nullptr,
                                           nullptr, &cred, nullptr),
              SEC_E_OK);
    EXPECT_FALSE(package.sawIdentity);

    unsigned char buf[16];
    SecBuffer outBuf{sizeof buf, SECBUFFER_TOKEN, buf};
    SecBufferDesc out{SECBUFFER_VERSION, 1, &outBuf};
    CtxtHandle ctx{};
    uint32_t attrs = 4;
    // attrs goes in by value as the request flags and by address for the result, so one variable
    // carries 4 in and 0x104 out. The null context marks the opening call, and ctx receives the
    // new handle.
    ASSERT_EQ(t->InitializeSecurityContextA(&cred, nullptr, "HTTP@h", attrs, 0, SECURITY_NATIVE_DREP, nullptr, 0,
                                            &ctx, &out, &attrs, nullptr),
              SEC_I_CONTINUE_NEEDED);
    EXPECT_EQ(outBuf.cbBuffer, 3u);
    EXPECT_EQ(attrs, 0x104u);
    EXPECT_EQ(package.lastTarget, "HTTP@h");
    unsigned char peer[2] = {7, 8};
    SecBuffer inBuf{2, SECBUFFER_TOKEN, peer};
    SecBufferDesc in{SECBUFFER_VERSION, 1, &inBuf};
    package.result = SEC_E_OK;
    // The first call cut cbBuffer to the token's length, 3, so the full 16 bytes have to be
    // offered again before the buffer is reused.
    outBuf.cbBuffer = sizeof buf;
    ASSERT_EQ(t->InitializeSecurityContextA(&cred, &ctx, nullptr, attrs, 0, SECURITY_NATIVE_DREP, &in, 0, &ctx, &out,
                                            &attrs, nullptr),
              SEC_E_OK);
    EXPECT_EQ(package.calls, (std::vector<std::string>{"first", "next"}));
    EXPECT_EQ(package.lastInput, (std::vector<unsigned char>{7, 8}));
    EXPECT_EQ(t->DeleteSecurityContext(&ctx), SEC_E_OK);
    EXPECT_EQ(t->FreeCredentialsHandle(&cred), SEC_E_OK);
    EXPECT_TRUE(package.deletedContext);
    EXPECT_TRUE(package.freedCredential);
}

TEST(SecurityInterface, GssFailuresWithoutRealm)
{
    ASSERT_NE(gss::api(), nullptr) << "libgssapi_krb5.so.2 missing: install libgssapi-krb5-2 (krb5-user)";
    ::setenv("KRB5CCNAME", "FILE:/nonexistent/zandrel-ccache", 1);
    const SecurityFunctionTableA *t = InitSecurityInterfaceA();
    for (const char *name : {"Negotiate", "Kerberos"}) {
        SCOPED_TRACE(name);
        CredHandle cred{};
        ASSERT_EQ(t->AcquireCredentialsHandleA(nullptr, name, SECPKG_CRED_OUTBOUND, nullptr, nullptr, nullptr, nullptr,
                                               &cred, nullptr),
                  SEC_E_OK);
        std::vector<unsigned char> buf(48256);
        SecBuffer outBuf{uint32_t(buf.size()), SECBUFFER_TOKEN, buf.data()};
        SecBufferDesc out{SECBUFFER_VERSION, 1, &outBuf};
        CtxtHandle ctx{};
        uint32_t attrs = 4;
        // Without a target the answer is about the name, although credentials are missing too, so
        // the name has to be judged first.
        EXPECT_EQ(t->InitializeSecurityContextA(&cred, nullptr, nullptr, attrs, 0, SECURITY_NATIVE_DREP, nullptr, 0,
                                                &ctx, &out, &attrs, nullptr),
                  SEC_E_TARGET_UNKNOWN);
        // The next call starts over with a null context and offers the full buffer size, whatever
        // the failed call left in cbBuffer.
        outBuf.cbBuffer = uint32_t(buf.size());
        const SECURITY_STATUS status = t->InitializeSecurityContextA(
            &cred, nullptr, "HTTP@localhost", attrs, 0, SECURITY_NATIVE_DREP, nullptr, 0, &ctx, &out, &attrs, nullptr);
        EXPECT_EQ(status, SEC_E_NO_CREDENTIALS) << std::hex << status;
        EXPECT_EQ(outBuf.cbBuffer, 0u);
        t->FreeCredentialsHandle(&cred);
    }
}

} // namespace
