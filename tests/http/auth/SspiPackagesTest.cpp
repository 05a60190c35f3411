// The SSPI client over the platform's packages: NTLM through our own messages,
// and Negotiate and Kerberos against a throw-away MIT realm on 127.0.0.1 with
// a python-gssapi acceptor, with default and explicit credentials.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/log/ZdLogger.h"
#include "http/auth/ClsNtlm.h"
#include "http/auth/ZandrelSSPI.h"
#include "tests/http/auth/AuthTestSupport.h"

using namespace authtest;

namespace {

TEST(SspiNtlmPackage, ExchangeWithOurServer)
{
    ZandrelSSPI sspi;
    _zdLogger log;
    XString domain("CORP"), user("carol"), password("s3cret");
    DataBuffer type1;
    ASSERT_TRUE(sspi.sspiBegin("ntlm", domain, user, password, "www.example", type1, log)) << logText(log);
    ASSERT_GE(type1.getSize(), 32u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(type1.getData()), 7), "NTLMSSP");

    Ref<ClsNtlm> server{ClsNtlm::createClsNtlm()};
    XString t1(base64Of(type1).c_str()), t2;
    XString target("CORP"), nb("SRV");
    server->put_TargetName(target);
    server->put_NetBiosComputerName(nb);
    server->put_NetBiosDomainName(target);
    ASSERT_TRUE(server->GenType2(t1, t2));
    DataBuffer type3;
    bool finished = false, authenticated = false;
    ASSERT_TRUE(sspi.sspiNext(fromBase64(t2.getUtf8()), type3, finished, authenticated, log)) << logText(log);
    EXPECT_TRUE(finished && authenticated);

    // The server side recomputes the NTLMv2 proof from the blob.
    XString t3(base64Of(type3).c_str());
    DataBuffer lm, nt, proof, stamp, cc, info, key, nt2, lm2;
    XString d, u, w;
    uint32_t flags = 0;
    ASSERT_TRUE(server->parseType3(t3, lm, nt, d, u, w, flags, log));
    EXPECT_STREQ(u.getUtf8(), "carol");
    ASSERT_TRUE(server->splitNtlmV2Response(nt, proof, stamp, cc, info, log));
    server->NTOWFv2(password, u, d, key, log);
    DataBuffer challenge;
    challenge.append(fromBase64(t2.getUtf8()).getData() + 24, 8);
    server->computeNtlmV2Response(key, challenge, cc, stamp, info, nt2, lm2, log);
    EXPECT_TRUE(nt2.equals(nt));

    // Garbage instead of a TYPE2 is an invalid token.
    ZandrelSSPI other;
    DataBuffer first, bad, out;
    ASSERT_TRUE(other.sspiBegin("NTLM", domain, user, password, nullptr, first, log));
    bad.append("nonsense", 8);
    EXPECT_FALSE(other.sspiNext(bad, out, finished, authenticated, log));
    EXPECT_NE(logText(log).find("MS SSPI authentication failed."), std::string::npos);
}

TEST(SspiNtlmPackage, LoggedOnUserHasNoNtlmCredentials)
{
    ZandrelSSPI sspi;
    _zdLogger log;
    XString domain, user, password("x");
    DataBuffer token;
    EXPECT_FALSE(sspi.sspiBegin("NTLM", domain, user, password, "h", token, log));
    const std::string text = logText(log);
    EXPECT_NE(text.find("SEC_E_NO_CREDENTIALS"), std::string::npos) << text;
    EXPECT_NE(text.find("NTLM needs an explicit login"), std::string::npos) << text;
}

// The realm fixture with its environment applied to this process.
class KerberosRealm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(haveProgram("krb5kdc") && haveProgram("kdb5_util") && haveProgram("kinit"))
            << "peers missing: install krb5-kdc, krb5-admin-server and krb5-user";
        ASSERT_TRUE(havePythonModule("gssapi")) << "peer missing: install python3-gssapi";
        ASSERT_TRUE(realm.start("krb5_realm.py", "serve", {})) << "the Kerberos realm did not start";
        std::ifstream env(realm.path("port.env"));
        std::string line;
        while (std::getline(env, line)) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos)
                ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
        }
    }

    std::string control(const std::string &command)
    {
        const int fd = connectLoopback(realm.port());
        std::string reply;
        if (fd >= 0) {
            sendLine(fd, command);
            readLine(fd, reply);
            ::close(fd);
        }
        return reply;
    }

    // Drives the acceptor with our tokens until both sides are done; the
    // initiator name the acceptor saw, or "ERROR ...".
    std::string handshake(ZandrelSSPI &sspi, DataBuffer token)
    {
        const int fd = connectLoopback(realm.port());
        if (fd < 0)
            return "ERROR no acceptor";
        sendLine(fd, "ACCEPT");
        std::string result = "ERROR too many rounds";
        for (int round = 0; round < 6; ++round) {
            std::string reply;
            if (!sendLine(fd, "TOKEN " + base64Of(token)) || !readLine(fd, reply)) {
                result = "ERROR acceptor closed";
                break;
            }
            const size_t sp = reply.find(' ');
            const std::string kind = reply.substr(0, sp);
            const std::string rest = sp == std::string::npos ? "" : reply.substr(sp + 1);
            if (kind == "ERROR") {
                result = reply;
                break;
            }
            const std::string serverToken = rest.substr(0, rest.find(' '));
            bool finished = true, authenticated = false;
            DataBuffer next;
            if (serverToken != "-" && serverToken != "" &&
                !sspi.sspiNext(fromBase64(serverToken), next, finished, authenticated, log)) {
                result = "ERROR our side refused the server's token";
                break;
            }
            if (kind == "COMPLETE") {
                result = rest.substr(rest.find(' ') + 1);
                break;
            }
            token.clearData();
            token.appendDb(next);
        }
        ::close(fd);
        return result;
    }

    BackgroundFixture realm;
    _zdLogger log;
};

TEST_F(KerberosRealm, DefaultCredentialsAfterKinit)
{
    ASSERT_EQ(control("KINIT"), "OK");
    for (const char *package : {"Negotiate", "Kerberos"}) {
        SCOPED_TRACE(package);
        ZandrelSSPI sspi;
        XString domain, user, password("unused");
        DataBuffer token;
        ASSERT_TRUE(sspi.sspiBegin(package, domain, user, password, "localhost", token, log)) << logText(log);
        EXPECT_NE(logText(log).find("Using default NTLM credentials."), std::string::npos);
        EXPECT_EQ(handshake(sspi, token), "alice@ZANDREL.TEST") << logText(log);
    }
}

TEST_F(KerberosRealm, ExplicitPassword)
{
    for (const char *package : {"negotiate", "kerberos"}) {
        SCOPED_TRACE(package);
        ZandrelSSPI sspi;
        XString domain("zandrel.test"), user("alice"), password("alice-pass");
        DataBuffer token;
        ASSERT_TRUE(sspi.sspiBegin(package, domain, user, password, "localhost", token, log)) << logText(log);
        EXPECT_EQ(handshake(sspi, token), "alice@ZANDREL.TEST") << logText(log);
    }
    // Kerberos cannot work without the service's host.
    ZandrelSSPI sspi;
    XString domain("ZANDREL.TEST"), user("alice"), password("alice-pass");
    DataBuffer token;
    EXPECT_FALSE(sspi.sspiBegin("Kerberos", domain, user, password, "", token, log));
    EXPECT_NE(logText(log).find("SEC_E_TARGET_UNKNOWN"), std::string::npos);
}

TEST_F(KerberosRealm, WrongPasswordAndStoppedKdc)
{
    ZandrelSSPI wrong;
    XString domain("ZANDREL.TEST"), user("alice"), bad("not-her-password"), good("alice-pass");
    DataBuffer token;
    EXPECT_FALSE(wrong.sspiBegin("Kerberos", domain, user, bad, "localhost", token, log));
    std::string text = logText(log);
    EXPECT_NE(text.find("Failed to acquire credentials handle"), std::string::npos) << text;
    EXPECT_NE(text.find("8009030c"), std::string::npos) << text; // SEC_E_LOGON_DENIED
    EXPECT_NE(text.find("The logon was refused"), std::string::npos) << text;
    EXPECT_EQ(text.find("not-her-password"), std::string::npos);
    EXPECT_TRUE(token.isEmpty());

    ASSERT_EQ(control("STOPKDC"), "OK");
    _zdLogger stopped;
    ZandrelSSPI sspi;
    EXPECT_FALSE(sspi.sspiBegin("Negotiate", domain, user, good, "localhost", token, stopped));
    text = logText(stopped);
    EXPECT_NE(text.find("80090311"), std::string::npos) << text; // SEC_E_NO_AUTHENTICATING_AUTHORITY
    EXPECT_NE(text.find("No authenticating authority (Kerberos KDC) could be reached."), std::string::npos) << text;
}

} // namespace
