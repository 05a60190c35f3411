// The public client's members that take a key or a certificate: an RSA-SHA1
// OAuth 1.0a request that python3-oauthlib verifies, and the service-account
// token calls against a token endpoint, also as tasks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/ZdCert.h"
#include "api/ZdHashtable.h"
#include "api/ZdHttp.h"
#include "api/ZdPrivateKey.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

using zdtest::mustRun;
using zdtest::shellQuote;

TEST(ZdHttpKeys, OAuthRsaKeySignsWhatOauthlibAccepts)
{
    ASSERT_TRUE(authtest::havePythonModule("oauthlib")) << "python3-oauthlib is needed";
    zdtest::TempDir dir;
    const std::string pem = dir.file("key.pem"), pub = dir.file("pub.pem");
    mustRun("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + shellQuote(pem) + " 2>/dev/null");
    mustRun("openssl pkey -in " + shellQuote(pem) + " -pubout -out " + shellQuote(pub));
    authtest::BackgroundFixture peer;
    ASSERT_TRUE(peer.start("oauth1_resource_peer.py", "serve", {"ck", "cs", "tok", "ts", pub, "60"}));

    ZdHttp http;
    http.put_OAuthConsumerKey("ck");
    http.put_OAuthConsumerSecret("cs");
    http.put_OAuthToken("tok");
    http.put_OAuthTokenSecret("ts");
    http.put_OAuthSignatureMethod("RSA-SHA1");
    http.put_OAuth1(true);
    ZdPrivateKey empty;
    EXPECT_FALSE(http.SetOAuthRsaKey(empty));
    EXPECT_FALSE(http.get_LastCallSucceeded());
    ZdPrivateKey key;
    ASSERT_TRUE(key.LoadPemFile(pem.c_str()));
    ASSERT_TRUE(http.SetOAuthRsaKey(key));
    EXPECT_TRUE(http.get_LastCallSucceeded());
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/get?a=b%20c";
    EXPECT_STREQ(http.quickGetStr(url.c_str()), "valid RSA-SHA1") << http.lastLogText();
}

TEST(ZdHttpKeys, ServiceAccountTokensSignAndPost)
{
    zdtest::TempDir dir;
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem"), pfx = dir.file("cert.pfx");
    mustRun("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=svc -days 1 -keyout " + shellQuote(key) + " -out " +
            shellQuote(cert) + " 2>/dev/null");
    mustRun("openssl pkcs12 -export -legacy -in " + shellQuote(cert) + " -inkey " + shellQuote(key) +
            " -passout pass:pfxpw -out " + shellQuote(pfx));
    ZdCert withKey;
    ASSERT_TRUE(withKey.LoadPfxFile(pfx.c_str(), "pfxpw"));

    enginetest::ScriptedPeer peer;
    const std::string json = "Content-Type: application/json\r\n";
    ASSERT_TRUE(peer.start({{"/token", {enginetest::sized("200 OK", "{\"access_token\":\"tok-1\"}", json)}}}));
    ZdHttp http;
    ZdHashtable claims;
    claims.AddStr("iss", "svc@example");
    claims.AddStr("scope", "s");
    claims.AddStr("aud", peer.url("/token").c_str());
    ZdString token;
    ASSERT_TRUE(http.G_SvcOauthAccessToken2(claims, 3600, withKey, token)) << http.lastLogText();
    EXPECT_STREQ(token.getString(), "tok-1");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_NE(enginetest::loggedField(peer.requests().back(), "body").find("assertion="), std::string::npos);

    std::unique_ptr<ZdTask> task(http.G_SvcOauthAccessToken2Async(claims, 3600, withKey));
    ASSERT_TRUE(task && task->RunSynchronously());
    EXPECT_STREQ(task->getResultString(), "tok-1");
    EXPECT_EQ(peer.requests().size(), 2u);

    // The string form posts to the service's own https endpoint, which this build cannot reach;
    // without a key nothing is posted at all.
    EXPECT_EQ(http.g_SvcOauthAccessToken("svc@example", "s", "", 3600, withKey), nullptr);
    EXPECT_NE(std::string(http.lastLogText()).find("TLS"), std::string::npos) << http.lastLogText();
    ZdCert noKey;
    ASSERT_TRUE(noKey.LoadFromFile(cert.c_str()));
    EXPECT_FALSE(http.G_SvcOauthAccessToken2(claims, 3600, noKey, token));
    EXPECT_NE(std::string(http.lastLogText()).find("No RSA private key"), std::string::npos);
    EXPECT_EQ(peer.requests().size(), 2u);
}

// The TLS members reach the client, whose TLS engine is not part of this build: each says so.
TEST(ZdHttpKeys, TlsCertificateMembersSayWhatIsMissing)
{
    enginetest::ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/", {enginetest::sized("200 OK", "plain")}}}));
    ZdHttp http;
    http.put_LastCallSucceeded(true);
    EXPECT_EQ(http.GetServerSslCert("127.0.0.1", peer.port()), nullptr);
    EXPECT_FALSE(http.get_LastCallSucceeded());
    EXPECT_NE(std::string(http.lastLogText()).find("GetServerSslCert"), std::string::npos) << http.lastLogText();
    std::unique_ptr<ZdTask> task(http.GetServerSslCertAsync("127.0.0.1", peer.port()));
    ASSERT_TRUE(task && task->RunSynchronously());
    ZdCert adopted;
    EXPECT_FALSE(adopted.adoptTaskResult(*task)) << "no certificate came back";

    ZdCert cert;
    EXPECT_FALSE(http.SetSslClientCert(cert));
    EXPECT_NE(std::string(http.lastLogText()).find("TLS engine"), std::string::npos) << http.lastLogText();
}

} // namespace
