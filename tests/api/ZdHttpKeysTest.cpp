// The public client's members that take a key or a certificate: an RSA-SHA1
// OAuth 1.0a request that python3-oauthlib verifies, the service-account
// token calls against a token endpoint, also as tasks, and the server's and
// the client's certificates against OpenSSL's s_server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "api/ZdCert.h"
#include "api/ZdHashtable.h"
#include "api/ZdHttp.h"
#include "api/ZdPrivateKey.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsTestPki.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/support/Command.h"
#include "tests/support/OpensslPkcs12.h"
#include "tests/support/TempDir.h"

namespace {

using zdtest::mustRun;
using zdtest::shellQuote;

TEST(ZdHttpKeys, OAuthRsaKeySignsWhatOauthlibAccepts)
{
    ASSERT_TRUE(authtest::havePythonModule("oauthlib")) << "python3-oauthlib is needed";
    zdtest::TempDir dir;
    const std::string pem = dir.file("key.pem"), pub = dir.file("pub.pem");
    mustRun("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + shellQuote(pem));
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
            shellQuote(cert));
    mustRun("openssl pkcs12 -export" + std::string(zdtest::kOpensslPkcs12Pbe) + " -in " + shellQuote(cert) +
            " -inkey " + shellQuote(key) + " -passout pass:pfxpw -out " + shellQuote(pfx));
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

    // The string form posts to the service's own https endpoint; a proxy on a closed port keeps the
    // test off the network, after the claims were built and signed. Without a key nothing is posted.
    http.put_HttpProxyHostname("127.0.0.1");
    http.put_HttpProxyPort(1);
    EXPECT_EQ(http.g_SvcOauthAccessToken("svc@example", "s", "", 3600, withKey), nullptr);
    EXPECT_NE(std::string(http.lastLogText()).find("jwtClaimSet: {\"iss\":\"svc@example\",\"scope\":\"s\""),
              std::string::npos)
        << http.lastLogText();
    ZdCert noKey;
    ASSERT_TRUE(noKey.LoadFromFile(cert.c_str()));
    EXPECT_FALSE(http.G_SvcOauthAccessToken2(claims, 3600, noKey, token));
    EXPECT_NE(std::string(http.lastLogText()).find("No RSA private key"), std::string::npos);
    EXPECT_EQ(peer.requests().size(), 2u);
}

// The server's certificate from OpenSSL's s_server, also through a task; a
// client certificate is refused by the TLS settings, which say why.
TEST(ZdHttpKeys, ServerCertificateAndClientCertificate)
{
    zdtest::TempDir dir;
    const std::string key = dir.file("srv.key"), cert = dir.file("srv.pem");
    mustRun("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 -keyout " + shellQuote(key) +
            " -out " + shellQuote(cert));
    std::string want = mustRun("openssl x509 -noout -fingerprint -sha1 -in " + shellQuote(cert));
    want = want.substr(want.find('=') + 1);
    want.erase(std::remove_if(want.begin(), want.end(), [](char c) { return c == ':' || c == '\n'; }), want.end());
    PeerProcess server;
    int port = 0;
    ASSERT_TRUE(server.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-cert", cert, "-key", key}) &&
                (port = server.readPort()) > 0)
        << "openssl s_server did not start: " << server.stderrText();

    // A self-signed server is refused while verification is on (the default).
    ZdHttp http;
    EXPECT_EQ(http.GetServerSslCert("127.0.0.1", port), nullptr);
    EXPECT_NE(std::string(http.lastLogText()).find("not trusted"), std::string::npos) << http.lastLogText();
    http.put_RequireSslCertVerify(false);
    http.put_Utf8(true);
    std::unique_ptr<ZdCert> got(http.GetServerSslCert("127.0.0.1", port));
    ASSERT_NE(got, nullptr) << http.lastLogText();
    EXPECT_TRUE(http.get_LastCallSucceeded());
    EXPECT_TRUE(got->get_Utf8());
    EXPECT_STREQ(got->sha1Thumbprint(), want.c_str());
    EXPECT_STREQ(got->subjectCN(), "localhost");
    std::unique_ptr<ZdTask> task(http.GetServerSslCertAsync("127.0.0.1", port));
    ASSERT_TRUE(task && task->RunSynchronously());
    ZdCert adopted;
    ASSERT_TRUE(adopted.adoptTaskResult(*task)) << http.lastLogText();
    EXPECT_STREQ(adopted.sha1Thumbprint(), want.c_str());
    http.put_LastCallSucceeded(true);
    EXPECT_EQ(http.GetServerSslCert("127.0.0.1", PeerProcess::freePort()), nullptr) << "nothing listens there";
    EXPECT_FALSE(http.get_LastCallSucceeded());

    ZdCert client;
    EXPECT_FALSE(http.SetSslClientCert(client));
    EXPECT_FALSE(http.get_LastCallSucceeded());
    EXPECT_NE(std::string(http.lastLogText()).find("SetSslClientCert"), std::string::npos) << http.lastLogText();
}

// A client certificate from a PFX with its key reaches a server that requires
// one signed by the test CA; the same certificate without its key is taken,
// but the handshake stops where it would sign, and says why.
TEST(ZdHttpKeys, ClientCertificateFromPfx)
{
    zdtest::TempDir dir;
    tlstest::makeTestPki(dir.path().string());
    const std::string pfx = dir.file("client.pfx");
    mustRun("openssl pkcs12 -export" + std::string(zdtest::kOpensslPkcs12Pbe) + " -in " +
            shellQuote(dir.file("client.pem")) + " -inkey " +
            shellQuote(dir.file("client.key")) + " -certfile " + shellQuote(dir.file("ca.pem")) +
            " -passout pass:pfxpw -out " + shellQuote(pfx));
    struct Roots {
        explicit Roots(const std::string &der) { tlstest::activateRootDers({tlstest::readFileBytes(der)}); }
        ~Roots() { tlstest::activateRootDers({}); }
    } roots(dir.file("ca.der"));
    PeerProcess server;
    int port = 0;
    ASSERT_TRUE(server.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-cert", dir.file("rsa.pem"),
                              "-key", dir.file("rsa.key"), "-Verify", "1", "-CAfile", dir.file("ca.pem")}) &&
                (port = server.readPort()) > 0)
        << "openssl s_server did not start: " << server.stderrText();
    const std::string url = "https://localhost:" + std::to_string(port) + "/";

    ZdCert withKey;
    ASSERT_TRUE(withKey.LoadPfxFile(pfx.c_str(), "pfxpw"));
    ASSERT_TRUE(withKey.HasPrivateKey());
    ZdHttp http;
    ASSERT_TRUE(http.SetSslClientCert(withKey)) << http.lastLogText();
    EXPECT_TRUE(http.get_LastCallSucceeded());
    const char *page = http.quickGetStr(url.c_str());
    ASSERT_NE(page, nullptr) << http.lastLogText() << server.stderrText();
    const std::string text(page);
    EXPECT_NE(text.find("Client certificate"), std::string::npos) << text;
    EXPECT_NE(text.find("CN=Test Client"), std::string::npos) << text;

    // Without a client certificate the server ends the handshake.
    ZdHttp none;
    EXPECT_EQ(none.quickGetStr(url.c_str()), nullptr);
    EXPECT_FALSE(none.get_LastCallSucceeded());

    ZdCert noKey;
    ASSERT_TRUE(noKey.LoadFromFile(dir.file("client.pem").c_str()));
    EXPECT_FALSE(noKey.HasPrivateKey());
    ZdHttp keyless;
    EXPECT_TRUE(keyless.SetSslClientCert(noKey)) << keyless.lastLogText();
    EXPECT_EQ(keyless.quickGetStr(url.c_str()), nullptr);
    EXPECT_FALSE(keyless.get_LastCallSucceeded());
    EXPECT_NE(std::string(keyless.lastLogText()).find("Failed to get certificate's private key for sending the CertificateVerify"),
              std::string::npos)
        << keyless.lastLogText();
}

} // namespace
