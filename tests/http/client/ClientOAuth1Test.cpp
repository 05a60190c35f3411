// OAuth 1.0a through the client's properties, end to end: python3-oauthlib's
// ResourceEndpoint, with a validator that knows one client and token, must
// accept the Authorization header of every signature method.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "pki/keys/ClsPrivateKey.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

// The same four values go to the peer as arguments and to the client as properties, so a change
// here reaches both sides.
constexpr const char *kClientKey = "ck0123456789abcdefghij";
// OAuth joins the two percent-encoded secrets with an ampersand to form the HMAC key. The
// ampersand here and the space in the token secret make that encoding matter: the key is
// cs-secret%26more&ts%20secret.
constexpr const char *kClientSecret = "cs-secret&more";
constexpr const char *kToken = "tok0123456789abcdefghij";
constexpr const char *kTokenSecret = "ts secret";

// Sets up a client ready to sign with the given method. The secret is a parameter so that a row
// can sign with a wrong one while the peer keeps the right one. The destructor releases the
// client, also when an ASSERT ends the test early.
struct OAuthClient {
    ClsHttp *http = ClsHttp::createNew();
    explicit OAuthClient(const char *method, const char *clientSecret = kClientSecret)
    {
        XString key(kClientKey), secret(clientSecret), token(kToken), tokenSecret(kTokenSecret), sig(method);
        http->put_OAuthConsumerKey(key);
        http->put_OAuthConsumerSecret(secret);
        http->put_OAuthToken(token);
        http->put_OAuthTokenSecret(tokenSecret);
        http->put_OAuthSignatureMethod(sig);
        http->put_OAuth1(true);
    }
    ~OAuthClient() { http->release(); }
};

TEST(ClientOAuth1, ResourceEndpointAcceptsOurHeader)
{
    ASSERT_TRUE(authtest::havePythonModule("oauthlib")) << "python3-oauthlib is needed";
    zdtest::TempDir dir;
    const std::string pem = dir.file("key.pem"), pub = dir.file("pub.pem");
    zdtest::mustRun("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + zdtest::shellQuote(pem) +
                    " 2>/dev/null");
    // The client signs with the private file; the peer is given just the public half.
    zdtest::mustRun("openssl pkey -in " + zdtest::shellQuote(pem) + " -pubout -out " + zdtest::shellQuote(pub));
    XString pemPath(pem.c_str());
    authtest::BackgroundFixture peer;
    ASSERT_TRUE(peer.start("oauth1_resource_peer.py", "serve",
                           {kClientKey, kClientSecret, kToken, kTokenSecret, pub, "60"}));
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());

    // Form rows send a signed POST, the others a signed GET with a query. The last row differs
    // from the first in its secret alone, so its 401 shows that the peer does check signatures.
    struct Case {
        const char *method;
        const char *clientSecret;
        bool form;
        int status;
    } cases[] = {
        {"HMAC-SHA1", kClientSecret, false, 200}, {"HMAC-SHA256", kClientSecret, true, 200},
        {"RSA-SHA1", kClientSecret, false, 200},  {"RSA-SHA256", kClientSecret, true, 200},
        {"HMAC-SHA1", "wrong", false, 401},
    };
    for (const auto &c : cases) {
        OAuthClient client(c.method, c.clientSecret);
        if (std::string(c.method).rfind("RSA-", 0) == 0) {
            ClsPrivateKey *key = ClsPrivateKey::createNewCls();
            EXPECT_TRUE(key->LoadPemFile(pemPath));
            EXPECT_TRUE(client.http->SetOAuthRsaKey(*key));
            // The key object is released before the request is sent, so the client must hold what
            // it needs once SetOAuthRsaKey returns.
            key->release();
        }
        ClsHttpResponse *r = nullptr;
        if (c.form) {
            ClsHttpRequest *req = ClsHttpRequest::createNew();
            // Form fields are part of what OAuth signs. The blanks, plus sign and comma make the
            // signature fail if the signer and the body encode them differently.
            req->addParam("status", "Hello Ladies + Gentlemen, a signed OAuth request!");
            XString url((base + "/form?include_entities=true").c_str());
            r = client.http->PostUrlEncoded(url, *req, nullptr);
            req->release();
        } else {
            // The signer has to decode the query before encoding it again: %7E is a tilde, which
            // OAuth leaves unencoded, so copying the escape would give a different signature.
            XString url((base + "/get?a=b%20c&x=%7E1").c_str());
            r = client.http->QuickGetObj(url, nullptr);
        }
        ASSERT_NE(r, nullptr) << c.method;
        XString body;
        r->BodyStr(body);
        EXPECT_EQ(r->get_StatusCode(), c.status) << c.method << " " << body.getUtf8();
        if (c.status == 200) {
            // The peer names the method it verified, which rules out a silent fall back to another
            // one.
            EXPECT_EQ(std::string(body.getUtf8()), std::string("valid ") + c.method);
        }
        r->release();
    }
    // An RSA method without a key fails before anything is sent; an empty key object is refused.
    OAuthClient client("RSA-SHA1");
    ClsPrivateKey *empty = ClsPrivateKey::createNewCls();
    EXPECT_FALSE(client.http->SetOAuthRsaKey(*empty));
    empty->release();
    // A refused key must leave the stored one empty; the request below depends on that to fail.
    EXPECT_TRUE(client.http->settings().OAuth1.m_rsaKey.isEmpty());
    XString url((base + "/get").c_str());
    EXPECT_EQ(client.http->QuickGetObj(url, nullptr), nullptr);
}

} // namespace
