// The SSPI client over a scripted function table: every row of the status
// table, credential choice, package look-up, context and flag hand-over, and
// what never reaches the log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log/ZdLogger.h"
#include "http/auth/MsSspi.h"
#include "http/auth/SspiPackageExchange.h"
#include "http/auth/ZandrelSSPI.h"
#include "tests/http/auth/AuthTestSupport.h"

using namespace win32;
using authtest::logText;

namespace {

// What the scripted table saw and must answer.
struct Script {
    SECURITY_STATUS acquireStatus = SEC_E_OK;
    std::vector<SECURITY_STATUS> initStatus;
    size_t initCalls = 0;
    bool lastAuthDataNull = false;
    std::string lastPackage, lastTarget, lastUser, lastPassword;
    bool lastContextNull = true, lastInputNull = true;
    uint32_t lastInputLength = 0;
    std::vector<uint32_t> requestedFlags;
    int completeCalls = 0, deleteCalls = 0, freeCalls = 0;
};
Script g_script;

SecPkgInfoA g_records[2] = {
    {0, 1, 0, 64, const_cast<char *>("Negotiate"), const_cast<char *>("scripted negotiate")},
    {0, 1, 0, 64, const_cast<char *>("NTLM"), const_cast<char *>("scripted ntlm")},
};

SECURITY_STATUS enumerate(uint32_t *count, SecPkgInfoA **out)
{
    *count = 2;
    *out = g_records;
    return SEC_E_OK;
}

SECURITY_STATUS acquire(const char *, const char *package, uint32_t, void *, void *authData, void *, void *,
                        CredHandle *cred, TimeStamp *)
{
    g_script.lastPackage = package;
    g_script.lastAuthDataNull = authData == nullptr;
    if (authData) {
        auto *id = static_cast<SEC_WINNT_AUTH_IDENTITY_A *>(authData);
        g_script.lastUser.assign(reinterpret_cast<char *>(id->User), id->UserLength);
        g_script.lastPassword.assign(reinterpret_cast<char *>(id->Password), id->PasswordLength);
    }
    *cred = {1, 2};
    return g_script.acquireStatus;
}

SECURITY_STATUS initialize(CredHandle *, CtxtHandle *ctx, const char *target, uint32_t flags, uint32_t, uint32_t,
                           SecBufferDesc *input, uint32_t, CtxtHandle *newCtx, SecBufferDesc *output, uint32_t *attrs,
                           TimeStamp *)
{
    g_script.lastContextNull = ctx == nullptr;
    g_script.lastInputNull = input == nullptr;
    g_script.lastInputLength = input ? input->pBuffers[0].cbBuffer : 0;
    g_script.lastTarget = target ? target : "";
    g_script.requestedFlags.push_back(flags);
    const SECURITY_STATUS status = g_script.initStatus.at(g_script.initCalls++);
    *newCtx = {3, 4};
    std::memcpy(output->pBuffers[0].pvBuffer, "token", 5);
    output->pBuffers[0].cbBuffer = 5;
    *attrs = flags | 0x10 << g_script.initCalls;
    return status;
}

SECURITY_STATUS complete(CtxtHandle *, SecBufferDesc *)
{
    ++g_script.completeCalls;
    return SEC_E_OK;
}

SECURITY_STATUS deleteContext(CtxtHandle *)
{
    ++g_script.deleteCalls;
    return SEC_E_OK;
}

SECURITY_STATUS freeCredentials(CtxtHandle *)
{
    ++g_script.freeCalls;
    return SEC_E_OK;
}

SECURITY_STATUS freeBuffer(void *) { return SEC_E_OK; }

const SecurityFunctionTableA kTable = {1, enumerate, acquire, initialize, complete, deleteContext, freeCredentials,
                                       freeBuffer};

class SspiScripted : public ::testing::Test {
protected:
    void SetUp() override { g_script = Script(); }

    bool begin(const char *package, const char *user, const char *password, DataBuffer &token)
    {
        XString d("CORP"), u(user), p(password);
        return sspi.sspiBegin(package, d, u, p, "www.example", token, log);
    }

    ZandrelSSPI sspi{new MsSspi(&kTable)};
    _zdLogger log;
};

struct StatusRow {
    const char *name;
    SECURITY_STATUS status;
    bool result, finished, authenticated;
    std::vector<const char *> logs;
    bool completes;
};

class SspiStatusTable : public ::testing::TestWithParam<StatusRow> {};

TEST_P(SspiStatusTable, Row)
{
    const StatusRow &row = GetParam();
    g_script = Script();
    g_script.initStatus = {SEC_I_CONTINUE_NEEDED, row.status};
    ZandrelSSPI sspi{new MsSspi(&kTable)};
    _zdLogger log;
    XString d, u("user"), p("pw");
    DataBuffer first, next;
    ASSERT_TRUE(sspi.sspiBegin("NTLM", d, u, p, "h", first, log));
    bool finished = false, authenticated = true;
    DataBuffer server;
    server.append("T2", 2);
    EXPECT_EQ(sspi.sspiNext(server, next, finished, authenticated, log), row.result);
    EXPECT_EQ(finished, row.finished);
    EXPECT_EQ(authenticated, row.authenticated);
    EXPECT_EQ(next.getSize(), row.result ? 5u : 0u);
    EXPECT_EQ(g_script.completeCalls, row.completes ? 1 : 0);
    const std::string text = logText(log);
    for (const char *line : row.logs)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

const StatusRow kRows[] = {
    {"Ok", SEC_E_OK, true, true, true, {"SSPI finished and authenticated."}, false},
    {"ContinueNeeded", SEC_I_CONTINUE_NEEDED, true, false, false, {"SSPI not finished yet..."}, false},
    {"CompleteNeeded", SEC_I_COMPLETE_NEEDED, true, true, true,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_I_COMPLETE_NEEDED", "SSPI finished and authenticated."}, true},
    {"CompleteAndContinue", SEC_I_COMPLETE_AND_CONTINUE, true, false, false,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_I_COMPLETE_AND_CONTINUE", "SSPI not finished yet..."}, true},
    {"InvalidToken", SEC_E_INVALID_TOKEN, false, true, false, {"MS SSPI authentication failed."}, false},
    // A refused logon is a failure, so no token of it reaches the server.
    {"LogonDenied", SEC_E_LOGON_DENIED, false, true, false, {"LOGON_DENIED", "SEC_E_LOGON_DENIED"}, false},
    {"InvalidHandle", SEC_E_INVALID_HANDLE, false, true, false,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_E_INVALID_HANDLE", "Finished and NOT authenticated"}, false},
    {"TargetUnknown", SEC_E_TARGET_UNKNOWN, false, true, false,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_E_TARGET_UNKNOWN", "Finished and NOT authenticated"}, false},
    {"InternalError", SEC_E_INTERNAL_ERROR, false, true, false,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_E_INTERNAL_ERROR", "Finished and NOT authenticated"}, false},
    {"NoCredentials", SEC_E_NO_CREDENTIALS, false, true, false,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_E_NO_CREDENTIALS", "Finished and NOT authenticated"}, false},
    {"NoAuthority", SEC_E_NO_AUTHENTICATING_AUTHORITY, false, true, false,
     {"ZandrelSSPI.prepareOutboundPackage: SEC_E_NO_AUTHENTICATING_AUTHORITY", "Finished and NOT authenticated"},
     false},
    {"AnyOther", SECURITY_STATUS(0x8009000D), false, true, false, {"statusCode", "8009000", "Finished and NOT authenticated"},
     false},
};

INSTANTIATE_TEST_SUITE_P(Statuses, SspiStatusTable, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SspiScripted, PackageLookUpIgnoresCase)
{
    EXPECT_EQ(sspi.getNumPackages(), 2);
    EXPECT_EQ(sspi.getPackageIndex("negotiate"), 0);
    EXPECT_EQ(sspi.getPackageIndex("ntlm"), 1);
    EXPECT_EQ(sspi.getPackageIndex("Kerberos"), -1);
    XString name, comment;
    sspi.getPackageName(name, 0);
    sspi.getPackageComment(comment, 1);
    sspi.getPackageName(name, 7);
    EXPECT_STREQ(name.getUtf8(), "Negotiate");
    EXPECT_STREQ(comment.getUtf8(), "scripted ntlm");
    sspi.logPackages(log);
    EXPECT_NE(logText(log).find("Negotiate"), std::string::npos);

    DataBuffer token;
    EXPECT_FALSE(begin("Kerberos", "u", "p", token));
    EXPECT_NE(logText(log).find("Failed to get SSPI package index by name"), std::string::npos);
    EXPECT_NE(logText(log).find("Kerberos"), std::string::npos);
}

TEST_F(SspiScripted, DefaultCredentials)
{
    struct Case {
        const char *user, *password;
        bool isDefault;
    };
    const Case cases[] = {{"", "pw", true}, {"default", "default", true}, {"Default", "default", false},
                          {"default", "x", false}, {"carol", "pw", false}};
    for (const Case &c : cases) {
        g_script = Script();
        g_script.initStatus = {SEC_I_CONTINUE_NEEDED};
        ZandrelSSPI fresh{new MsSspi(&kTable)};
        _zdLogger caseLog;
        XString d, u(c.user), p(c.password);
        DataBuffer token;
        ASSERT_TRUE(fresh.sspiBegin("negotiate", d, u, p, "h", token, caseLog)) << c.user;
        EXPECT_EQ(g_script.lastAuthDataNull, c.isDefault) << c.user;
        EXPECT_EQ(logText(caseLog).find("Using default NTLM credentials.") != std::string::npos, c.isDefault);
        EXPECT_EQ(g_script.lastPackage, "Negotiate");
        if (!c.isDefault) {
            EXPECT_EQ(g_script.lastUser, c.user);
            EXPECT_EQ(g_script.lastPassword, c.password);
        }
    }
}

TEST_F(SspiScripted, ContextAndFlagsCarryOver)
{
    g_script.initStatus = {SEC_I_CONTINUE_NEEDED, SEC_I_CONTINUE_NEEDED, SEC_E_OK};
    DataBuffer token, next;
    ASSERT_TRUE(begin("Negotiate", "u", "p", token));
    EXPECT_EQ(token.getSize(), 5u);
    EXPECT_TRUE(g_script.lastContextNull);
    EXPECT_TRUE(g_script.lastInputNull);
    EXPECT_EQ(g_script.lastTarget, "HTTP@www.example");
    bool finished = true, authenticated = true;
    DataBuffer server;
    server.append("abc", 3);
    ASSERT_TRUE(sspi.sspiNext(server, next, finished, authenticated, log));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(g_script.lastContextNull);
    EXPECT_EQ(g_script.lastInputLength, 3u);
    ASSERT_TRUE(sspi.sspiNext(server, next, finished, authenticated, log));
    EXPECT_TRUE(finished && authenticated);
    ASSERT_EQ(g_script.requestedFlags.size(), 3u);
    EXPECT_EQ(g_script.requestedFlags[0], 4u);
    EXPECT_EQ(g_script.requestedFlags[1], 4u | 0x20u);
    EXPECT_EQ(g_script.requestedFlags[2], 4u | 0x20u | 0x40u);
}

TEST_F(SspiScripted, NextWithoutBeginAndDestruction)
{
    {
        ZandrelSSPI fresh{new MsSspi(&kTable)};
        DataBuffer in, out;
        bool finished = false, authenticated = true;
        EXPECT_FALSE(fresh.sspiNext(in, out, finished, authenticated, log));
        EXPECT_TRUE(finished);
        EXPECT_FALSE(authenticated);
        EXPECT_NE(logText(log).find("No SSPI package is selected."), std::string::npos);
    }
    EXPECT_EQ(g_script.deleteCalls, 0);
    EXPECT_EQ(g_script.freeCalls, 0);
    {
        g_script.initStatus = {SEC_I_CONTINUE_NEEDED};
        ZandrelSSPI fresh{new MsSspi(&kTable)};
        XString d, u("u"), p("p");
        DataBuffer token;
        ASSERT_TRUE(fresh.sspiBegin("NTLM", d, u, p, nullptr, token, log));
        EXPECT_EQ(g_script.lastTarget, "");
    }
    EXPECT_EQ(g_script.deleteCalls, 1);
    EXPECT_EQ(g_script.freeCalls, 1);
}

TEST_F(SspiScripted, FailedAcquisitionNeverLogsThePassword)
{
    struct Case {
        SECURITY_STATUS status;
        const char *name;
    };
    const Case cases[] = {{SEC_E_UNKNOWN_CREDENTIALS, "SEC_E_UNKNOWN_CREDENTIALS"},
                          {SEC_E_NO_CREDENTIALS, "SEC_E_NO_CREDENTIALS"},
                          {SEC_E_NOT_OWNER, "SEC_E_NOT_OWNER"},
                          {SEC_E_INSUFFICIENT_MEMORY, "SEC_E_INSUFFICIENT_MEMORY"},
                          {SEC_E_INTERNAL_ERROR, "SEC_E_INTERNAL_ERROR"},
                          {SEC_E_SECPKG_NOT_FOUND, "SEC_E_SECPKG_NOT_FOUND"},
                          {SEC_E_LOGON_DENIED, "8009030"}};
    for (const Case &c : cases) {
        for (bool verbose : {false, true}) {
            g_script = Script();
            g_script.acquireStatus = c.status;
            ZandrelSSPI fresh{new MsSspi(&kTable)};
            _zdLogger caseLog;
            caseLog.m_verboseLogging = verbose;
            XString d("CORP"), u("carol"), p("Sup3rSecret!");
            DataBuffer token;
            EXPECT_FALSE(fresh.sspiBegin("NTLM", d, u, p, "h", token, caseLog));
            const std::string text = logText(caseLog);
            EXPECT_NE(text.find("Failed to acquire credentials handle"), std::string::npos);
            EXPECT_NE(text.find("ZandrelSSPI.sspiBegin: cannot acquire alternate credentials"), std::string::npos);
            EXPECT_NE(text.find(c.name), std::string::npos) << text;
            EXPECT_NE(text.find("carol"), std::string::npos);
            EXPECT_EQ(text.find("Sup3rSecret!"), std::string::npos) << text;
        }
    }
}

// A transport that answers each of our tokens with "srv" and records the last one.
class RecordingExchange : public SspiPackageExchange {
public:
    bool exchange(const DataBuffer &ours, DataBuffer &theirs, void *value1, void *, LogBase &) override
    {
        ++exchanges;
        EXPECT_EQ(value1, this);
        EXPECT_EQ(ours.getSize(), 5u);
        theirs.append("srv", 3);
        return exchangeOk;
    }
    bool finish(const DataBuffer &last, void *, void *, LogBase &) override
    {
        finishedWith = last.getSize();
        return finishOk;
    }
    int exchanges = 0;
    uint32_t finishedWith = 0;
    bool exchangeOk = true, finishOk = true;
};

TEST_F(SspiScripted, AuthenticateRunsTheWholeExchange)
{
    XString d, u("u"), p("p");
    EXPECT_FALSE(sspi.authenticate(1, d, u, p, "h", nullptr, nullptr, log));
    EXPECT_NE(logText(log).find("ZandrelSSPI.authenticate: no package exchange object"), std::string::npos);

    RecordingExchange transport;
    sspi.setExchange(&transport);
    g_script.initStatus = {SEC_I_CONTINUE_NEEDED, SEC_I_CONTINUE_NEEDED, SEC_E_OK};
    EXPECT_TRUE(sspi.authenticate(1, d, u, p, "h", &transport, nullptr, log));
    EXPECT_EQ(transport.exchanges, 2);
    EXPECT_EQ(transport.finishedWith, 5u);
    EXPECT_EQ(g_script.lastInputLength, 3u);

    g_script = Script();
    g_script.initStatus = {SEC_I_CONTINUE_NEEDED};
    transport.exchangeOk = false;
    EXPECT_FALSE(sspi.authenticate(1, d, u, p, "h", &transport, nullptr, log));
    EXPECT_NE(logText(log).find("ZandrelSSPI.authenticate: exchange failed"), std::string::npos);

    g_script = Script();
    g_script.initStatus = {SEC_E_OK};
    transport.finishOk = false;
    EXPECT_FALSE(sspi.authenticate(1, d, u, p, "h", &transport, nullptr, log));
    EXPECT_FALSE(sspi.authenticate(9, d, u, p, "h", &transport, nullptr, log));
    EXPECT_NE(logText(log).find("package index out of range"), std::string::npos);
}

TEST(SspiNoPackages, BeginFailsClearly)
{
    ZandrelSSPI sspi{new MsSspi(nullptr)};
    _zdLogger log;
    XString d, u("u"), p("p");
    DataBuffer token;
    EXPECT_EQ(sspi.getNumPackages(), 0);
    EXPECT_FALSE(sspi.sspiBegin("Negotiate", d, u, p, "h", token, log));
    EXPECT_NE(logText(log).find("Failed to get SSPI package index by name"), std::string::npos);
}

} // namespace
