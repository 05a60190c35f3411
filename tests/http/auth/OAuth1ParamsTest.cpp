// OAuth 1.0a signing: the RFC 5849 section 3.4.1.1 base string, oauthlib's
// normalisation, base string and HMAC signatures byte for byte, the header
// text and signed URL, the generators, and the refused methods.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/log/ZdLogger.h"
#include "core/platform/Psdk.h"
#include "http/auth/OAuth1Params.h"
#include "tests/http/auth/AuthTestSupport.h"

using namespace authtest;

namespace {

std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

using Params = std::vector<std::pair<std::string, std::string>>;

struct SigningCase {
    const char *name;
    Params params;
    const char *token, *tokenSecret, *callback, *verifier, *version;
};

void fill(OAuth1Params &o, const SigningCase &c, const char *method)
{
    o.m_verb.setString("POST");
    o.m_baseUrl.setString("https://api.example.com/1/statuses/update.json");
    o.m_consumerKey.setString("xvz1evFS4wEEPTGEFPHBog");
    o.m_consumerSecret.setString("kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw");
    o.m_token.setString(c.token);
    o.m_tokenSecret.setString(c.tokenSecret);
    o.m_callback.setString(c.callback);
    o.m_verifier.setString(c.verifier);
    o.m_version.setString(c.version);
    o.m_signatureMethod.setString(method);
    o.m_timestamp.setString("1318622958");
    o.m_nonce.setString("kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg");
    for (const auto &p : c.params)
        o.addParam(p.first.c_str(), p.second.c_str());
}

std::string peerJson(const OAuth1Params &o, const SigningCase &c)
{
    std::string json = "{\"verb\":\"POST\",\"url\":" + jsonString(o.m_baseUrl.getString()) + ",\"params\":[";
    for (size_t i = 0; i < c.params.size(); ++i)
        json += (i ? "," : "") + std::string("[") + jsonString(c.params[i].first) + "," +
                jsonString(c.params[i].second) + "]";
    json += "]";
    const std::pair<const char *, std::string> fields[] = {
        {"oauth_consumer_key", o.m_consumerKey.getString()},
        {"oauth_nonce", o.m_nonce.getString()},
        {"oauth_timestamp", o.m_timestamp.getString()},
        {"oauth_signature_method", o.m_signatureMethod.getString()},
        {"oauth_verifier", c.verifier},
        {"oauth_token", c.token},
        {"oauth_callback", *c.verifier ? "" : c.callback},
        {"oauth_version", c.version},
        {"client_secret", o.m_consumerSecret.getString()},
        {"token_secret", c.tokenSecret},
    };
    for (const auto &f : fields)
        json += "," + jsonString(f.first) + ":" + jsonString(f.second);
    return json + "}";
}

class OAuthSigning : public ::testing::TestWithParam<SigningCase> {};

TEST_P(OAuthSigning, MatchesOauthlib)
{
    ASSERT_TRUE(havePythonModule("oauthlib")) << "peer missing: install python3-oauthlib";
    const SigningCase &c = GetParam();
    for (const char *method : {"HMAC-SHA1", "HMAC-SHA256"}) {
        SCOPED_TRACE(method);
        OAuth1Params o;
        fill(o, c, method);
        LogNull log;
        ASSERT_TRUE(o.oauth1_generate(log));
        const std::string peer = runFixture("oauth_peer.py", {"sign", peerJson(o, c)});
        EXPECT_EQ(o.m_normalizedParams.getString(), jsonField(peer, "normalized")) << peer;
        EXPECT_EQ(o.m_signatureBaseString.getString(), jsonField(peer, "base_string"));
        EXPECT_EQ(o.m_signature.getString(),
                  jsonField(peer, std::string(method) == "HMAC-SHA1" ? "hmac_sha1" : "hmac_sha256"));
    }
}

const SigningCase kSigningCases[] = {
    {"TwitterStyle", {{"status", "Hello Ladies + Gentlemen, a signed OAuth request!"}, {"include_entities", "true"}},
     "370773112-GmHxMAgYyLbNEtIKZeRNFsMKPR9EyMZeS9weJAEb", "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE", "", "", "1.0"},
    {"ReservedAndUnicode", {{"q", "a&b=c/d?e"}, {"name", "Z\xc3\xbcrich \xe2\x82\xac"}, {"a", "2"}, {"a", "1"}},
     "", "", "https://client.example/cb?x=1", "", ""},
    {"VerifierDropsCallback", {{"b", "0"}}, "tok", "sec ret", "oob", "verif", "1.0"},
};

INSTANTIATE_TEST_SUITE_P(OAuth, OAuthSigning, ::testing::ValuesIn(kSigningCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OAuth1Params, Rfc5849BaseString)
{
    OAuth1Params o;
    o.m_verb.setString("POST");
    o.m_baseUrl.setString("http://example.com/request");
    o.m_consumerKey.setString("9djdj82h48djs9d2");
    o.m_token.setString("kkk9d7dh3k39sjv7");
    o.m_signatureMethod.setString("HMAC-SHA1");
    o.m_timestamp.setString("137131201");
    o.m_nonce.setString("7d8f3e4a");
    const char *params[][2] = {{"b5", "=%3D"}, {"a3", "a"}, {"c@", ""}, {"a2", "r b"}, {"c2", ""}, {"a3", "2 q"}};
    for (auto &p : params)
        ASSERT_TRUE(o.addParam(p[0], p[1]));
    ASSERT_TRUE(o.addParam(nullptr, "x"));
    LogNull log;
    ASSERT_TRUE(o.oauth1_generate(log));
    EXPECT_STREQ(o.m_signatureBaseString.getString(),
                 "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%"
                 "2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_"
                 "method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkk9d7dh3k39sjv7");
    // The extra parameters keep their unencoded values.
    EXPECT_EQ(o.m_extraParams.getSize(), 6);
}

TEST(OAuth1Params, HeaderTextAndSignedUrl)
{
    OAuth1Params o;
    o.m_verb.setString("GET");
    o.m_baseUrl.setString("https://h.example/p");
    o.m_consumerKey.setString("ck");
    o.m_signatureMethod.setString("HMAC-SHA1");
    o.m_callback.setString("oob");
    o.addParam("b", "0");
    o.addParam("a", "2");
    o.addParam("a", "a b");
    o.addParam("realm", "R");
    LogNull log;
    ASSERT_TRUE(o.oauth1_generate(log));
    EXPECT_STREQ(o.m_normalizedParams.getString(),
                 "a=2&a=a%20b&b=0&oauth_callback=oob&oauth_consumer_key=ck&oauth_signature_method=HMAC-SHA1&realm=R");
    EXPECT_NE(std::string(o.m_signatureBaseString.getString()).find("a%3Da%2520b"), std::string::npos);
    EXPECT_STREQ(o.m_signedUrl.getString(), (std::string("https://h.example/p?") + o.m_normalizedParams.getString()).c_str());
    const std::string header = o.m_headerParams.getString();
    EXPECT_EQ(header.rfind("oauth_callback=\"oob\", oauth_consumer_key=\"ck\", oauth_signature_method=\"HMAC-SHA1\", "
                           "realm=\"R\", oauth_signature=\"",
                           0),
              0u)
        << header;
    EXPECT_EQ(header.substr(header.size() - 4), "%3D\"") << header; // base64 padding, percent-encoded
    EXPECT_STREQ(o.m_hmacKey.getString(), "&");
}

TEST(OAuth1Params, Generators)
{
    OAuth1Params o;
    Psdk::setFixedUnixTime(1318622958);
    o.genTimestamp();
    Psdk::setFixedUnixTime(0);
    EXPECT_STREQ(o.m_timestamp.getString(), "1318622958");
    LogNull log;
    EXPECT_FALSE(o.genNonce(0, log));
    ASSERT_TRUE(o.genNonce(16, log));
    EXPECT_EQ(o.m_nonce.getSize(), 32u);
    const std::string first = o.m_nonce.getString();
    ASSERT_TRUE(o.genNonce(16, log));
    EXPECT_NE(first, o.m_nonce.getString());
    ASSERT_TRUE(o.genNonce(5000, log));
    EXPECT_EQ(o.m_nonce.getSize(), 4096u);
    EXPECT_EQ(std::string(o.m_nonce.getString()).find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(OAuth1Params, RefusedMethods)
{
    struct Case {
        const char *method;
        bool withKey;
        const char *error;
    };
    const Case cases[] = {
        {"PLAINTEXT", false, "Unrecognized OAUTH PLAINTEXT method not yet implemented"},
        {"hmac-sha1", false, "Unrecognized OAUTH signature method"},
        {"RSA-SHA1", false, "No RSA key has been provided for OAUTH RSA-SHA*."},
        // DER bytes alone are not a key: the client must hand over the parsed key too.
        {"RSA-SHA256", true, "No RSA key has been provided for OAUTH RSA-SHA*."},
    };
    for (const Case &c : cases) {
        OAuth1Params o;
        o.m_verb.setString("GET");
        o.m_baseUrl.setString("https://h.example/");
        o.m_signatureMethod.setString(c.method);
        if (c.withKey)
            o.m_rsaKey.append("\x30\x82", 2);
        _zdLogger log;
        EXPECT_FALSE(o.oauth1_generate(log)) << c.method;
        EXPECT_NE(logText(log).find(c.error), std::string::npos) << c.method << logText(log);
        EXPECT_TRUE(o.m_signature.isEmpty());
        EXPECT_TRUE(o.m_headerParams.isEmpty());
        EXPECT_FALSE(o.m_signatureBaseString.isEmpty());
    }
}

} // namespace
