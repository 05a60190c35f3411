// The public service-account token calls: claims from strings or a table and
// the key taken from the certificate; nothing is posted without the claims
// or without a private key.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/ClsHashtable.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "pki/api/ClsCert.h"
#include "tests/http/cloud/SelfSignedCert.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

std::string logOf(ClsHttp &http)
{
    XString t;
    http.get_LastLogText(t);
    return t.getUtf8();
}

TEST(ServiceAccountToken, PublicCallsNeedClaimsAndKey)
{
    zdtest::TempDir dir;
    ClsCert *c = certtest::selfSignedCertWithoutKey(dir);
    ASSERT_NE(c, nullptr);

    enginetest::ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/token", {enginetest::sized("200 OK", "{\"access_token\":\"t\"}")}}}));
    const std::string aud = peer.url("/token");
    struct Case {
        const char *iss, *scope;
        bool table;
        const char *error;
    } cases[] = {
        {"", "s", true, "Missing iss param"},
        {"svc@x", "", true, "Missing scope param"},
        {"svc@x", "s", true, "No RSA private key"},
        {"svc@x", "s", false, "No RSA private key"},
    };
    for (const auto &k : cases) {
        ClsHttp *http = ClsHttp::createNew();
        XString token("stale");
        bool ok;
        if (k.table) {
            ClsHashtable *claims = ClsHashtable::createNewCls();
            if (*k.iss)
                claims->insertUtf8("iss", k.iss);
            if (*k.scope)
                claims->insertUtf8("scope", k.scope);
            claims->insertUtf8("aud", aud.c_str());
            ok = http->G_SvcOauthAccessToken2(*claims, 3600, *c, token, nullptr);
            claims->release();
        } else {
            XString iss(k.iss), scope(k.scope), sub("");
            ok = http->G_SvcOauthAccessToken(iss, scope, sub, 3600, *c, token, nullptr);
        }
        EXPECT_FALSE(ok) << k.error;
        EXPECT_STREQ(token.getUtf8(), "");
        const std::string text = logOf(*http);
        EXPECT_NE(text.find(k.error), std::string::npos) << text;
        http->release();
    }
    EXPECT_TRUE(peer.requests().empty());
    c->release();
}

// With a certificate that holds its key the calls sign and post, and the
// token comes back.
TEST(ServiceAccountToken, CertificateFromPfxSignsAndPosts)
{
    zdtest::TempDir dir;
    ClsCert *c = certtest::selfSignedCertFromPfx(dir);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->get_HasPrivateKey());
    using enginetest::sized;
    const std::string json = "Content-Type: application/json\r\n";
    enginetest::ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/token", {sized("200 OK", "{\"access_token\":\"one\"}", json)}}}));
    ClsHttp *http = ClsHttp::createNew();
    ClsHashtable *claims = ClsHashtable::createNewCls();
    claims->insertUtf8("iss", "svc@example");
    claims->insertUtf8("scope", "s");
    claims->insertUtf8("aud", peer.url("/token").c_str());
    XString token;
    EXPECT_TRUE(http->G_SvcOauthAccessToken2(*claims, 3600, *c, token, nullptr)) << logOf(*http);
    EXPECT_STREQ(token.getUtf8(), "one");
    claims->release();
    http->release();
    ASSERT_EQ(peer.requests().size(), 1u);
    const std::string body = enginetest::loggedField(peer.requests().back(), "body");
    EXPECT_NE(body.find("assertion="), std::string::npos) << body;
    c->release();
}

} // namespace
