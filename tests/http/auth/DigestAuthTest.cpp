// HTTP Digest: the RFC 2617 example, the challenge parse, refused challenges,
// MD5-sess and the two-part response against hashlib, and apache2's
// mod_auth_digest as the verifying server.
#include <gtest/gtest.h>

#include <string>

#include "core/log/ZdLogger.h"
#include "crypto/rng/ZandrelRand.h"
#include "http/auth/DigestAuth.h"
#include "tests/http/auth/AuthTestSupport.h"

using namespace authtest;

namespace {

// Scripts the bytes ZandrelRand hands out next, which fixes the client nonce: "0a4f113b" decodes
// to 0a 4f 11 3b and comes back as the same eight digits in the header. Call it before
// calcDigestAuthHeader, since the cnonce is also hashed into the response.
void scriptCnonce(const char *hex)
{
    const Bytes b = fromHex(hex);
    ZandrelRand::scriptBytesForTest(b.data(), uint32_t(b.size()));
}

// The text between name=" and the closing quote of the header value.
std::string quotedParam(const std::string &header, const std::string &name)
{
    // The marker includes the opening quote, so a bare parameter such as qop=auth or nc=00000001
    // is not found and gives an empty string. The match is a plain substring search: "nonce" would
    // also hit inside cnonce=" if that came first.
    const std::string marker = name + "=\"";
    const size_t at = header.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    // The value ends at the next quote with no regard for backslash escapes, so this suits cnonce
    // and response but not a realm with an escaped quote. Without a closing quote the length is
    // huge and substr stops at the end of the header.
    return header.substr(start, header.find('"', start) - start);
}

// Has digest_peer.py compute the expected response with Python. User, password, method and path
// are fixed here, so a caller must pass the same four values to calcDigestAuthHeader or the two
// responses cannot agree.
std::string hashlibResponse(const char *algorithm, const char *realm, const char *nonce, const std::string &cnonce,
                            const char *qop)
{
    std::string out = runFixture("digest_peer.py", {"expect", algorithm, "Mufasa", realm, "Circle Of Life", nonce,
                                                    cnonce, qop, "GET", "/dir/index.html"});
    // Keeps the first line of the output; without a newline, find gives npos and substr returns it
    // whole.
    return out.substr(0, out.find('\n'));
}

// Offers both auth and auth-int; the expected header below answers with auth.
const char *const kRfcChallenge = "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                                  "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                  "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";

TEST(DigestAuth, Rfc2617Example)
{
    scriptCnonce("0a4f113b");
    StringBuffer header;
    LogNull log;
    ASSERT_TRUE(calcDigestAuthHeader("Mufasa", "Circle Of Life", "GET", "/dir/index.html", kRfcChallenge, header, log));
    // The full text is compared, so parameter order and quoting count too: qop and nc stand bare
    // while the other values are quoted.
    EXPECT_STREQ(header.getString(),
                 "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
                 "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", qop=auth, nc=00000001, "
                 "cnonce=\"0a4f113b\", response=\"6629fae49393a05397450978507c4ef1\", "
                 "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");

    // Each call draws a new client nonce; the nonce count stays 1.
    StringBuffer again;
    // Runs without a second scriptCnonce, because the scripted bytes must serve the first call
    // only.
    ASSERT_TRUE(calcDigestAuthHeader("Mufasa", "Circle Of Life", "GET", "/dir/index.html", kRfcChallenge, again, log));
    EXPECT_NE(quotedParam(again.getString(), "cnonce"), "0a4f113b");
    EXPECT_NE(std::string(again.getString()).find("nc=00000001"), std::string::npos);
}

// One challenge and what its answer must hold. The realm is given unescaped because that form is
// hashed, while headerPart shows it as escaped in the header.
struct ChallengeCase {
    const char *name;
    const char *challenge;
    const char *realm;         // as it enters the digest
    const char *headerPart;    // must appear in the value
    const char *algorithm;     // for the hashlib check
    // Empty when the challenge offers no qop; the header must then carry no nc either.
    const char *qop;           // answered qop
};

class DigestChallenges : public ::testing::TestWithParam<ChallengeCase> {};

// The client nonce is random here, so no fixed response can be listed. The test reads the cnonce
// back from the finished header and lets hashlib compute the response for that value.
TEST_P(DigestChallenges, AnsweredAsHashlibComputes)
{
    // A missing peer fails the test instead of skipping it, so a run without Python cannot pass
    // unnoticed.
    if (!havePythonModule("hashlib"))
        FAIL() << "peer missing: python3";
    const ChallengeCase &c = GetParam();
    StringBuffer header;
    LogNull log;
    ASSERT_TRUE(calcDigestAuthHeader("Mufasa", "Circle Of Life", "GET", "/dir/index.html", c.challenge, header, log));
    const std::string value = header.getString();
    EXPECT_NE(value.find(c.headerPart), std::string::npos) << value;
    const std::string cnonce = quotedParam(value, "cnonce");
    // The nonce is fixed to "abc", so each row of kChallenges must use that nonce. In a row
    // without qop the header may hold no cnonce; quotedParam then yields an empty string, which
    // goes to the peer as it is.
    EXPECT_EQ(quotedParam(value, "response"), hashlibResponse(c.algorithm, c.realm, "abc", cnonce, c.qop)) << value;
    if (!*c.qop) {
        EXPECT_EQ(value.find("nc="), std::string::npos);
    }
}

// The rows pair input spelling with answered spelling: a bare algorithm=md5-sess comes back quoted
// in the same case, and "AUTH" is both echoed and hashed in upper case. AfterAnotherScheme gives
// Basic a different realm, "b", so taking the wrong scheme's realm would show.
const ChallengeCase kChallenges[] = {
    {"NoQop", "Digest realm=\"r\", nonce=\"abc\"", "r", "realm=\"r\", nonce=\"abc\", uri=\"/dir/index.html\", response=",
     "md5", ""},
    {"Md5Sess", "Digest realm=\"r\", nonce=\"abc\", algorithm=MD5-sess, qop=\"auth\"", "r",
     "algorithm=\"MD5-sess\", qop=auth, nc=00000001", "md5-sess", "auth"},
    {"Md5SessLowerCase", "Digest realm=\"r\", nonce=abc, algorithm=md5-sess, qop=auth", "r", "algorithm=\"md5-sess\"",
     "md5-sess", "auth"},
    {"CommaInRealm", "Digest realm=\"a, b\", nonce=\"abc\", qop=\"auth\"", "a, b", "realm=\"a, b\"", "md5", "auth"},
    {"EscapedQuoteInRealm", "Digest realm=\"say \\\"hi\\\"\", nonce=\"abc\"", "say \"hi\"", "realm=\"say \\\"hi\\\"\"",
     "md5", ""},
    {"QopListAnsweredWithAuth", "Digest nonce=\"abc\", realm=\"r\", qop=\"auth-int, AUTH\"", "r", "qop=AUTH", "md5",
     "AUTH"},
    {"LowerCaseSchemeAndNames", "digest REALM=\"r\", Nonce=\"abc\"", "r", "realm=\"r\"", "md5", ""},
    {"WithFieldName", "WWW-Authenticate: Digest realm=\"r\", nonce=\"abc\"", "r", "realm=\"r\"", "md5", ""},
    {"AfterAnotherScheme", "Basic realm=\"b\", Digest realm=\"r\", nonce=\"abc\"", "r", "realm=\"r\"", "md5", ""},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Digest, DigestChallenges, ::testing::ValuesIn(kChallenges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DigestAuth, RefusedChallenges)
{
    struct Case {
        const char *challenge;
        const char *error;
    };
    // In the unterminated row the realm's quote closes only at the one before n, so the realm
    // swallows nonce= and no usable nonce is left. The whole value is then reported as holding no
    // Digest challenge.
    const Case cases[] = {
        {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", "Unsupported qop for HTTP digest authentication."},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", "Unsupported algorithm for HTTP digest authentication."},
        {"Digest realm=\"r\", nonce=\"n\", algorithm=\"SHA-512-256-sess\"",
         "Unsupported algorithm for HTTP digest authentication."},
        {"Basic realm=\"r\"", "No Digest challenge in the WWW-Authenticate value."},
        {"Digest realm=\"unterminated, nonce=\"n\"", "No Digest challenge in the WWW-Authenticate value."},
        {"", "No Digest challenge in the WWW-Authenticate value."},
    };
    for (const Case &c : cases) {
        // A new logger per case, so a message left by an earlier row cannot satisfy the check.
        _zdLogger log;
        // Filled beforehand to prove that a refusal empties the output, so a caller cannot send an
        // old header by mistake.
        StringBuffer header("stale");
        EXPECT_FALSE(calcDigestAuthHeader("u", "p", "GET", "/", c.challenge, header, log)) << c.challenge;
        EXPECT_TRUE(header.isEmpty());
        EXPECT_NE(logText(log).find(c.error), std::string::npos) << c.challenge;
    }
    StringBuffer header;
    LogNull log;
    // A null challenge must be refused like an empty one.
    EXPECT_FALSE(calcDigestAuthHeader("u", "p", "GET", "/", nullptr, header, log));
}

// A Python server's SHA-256 challenge is refused, never answered with MD5.
TEST(DigestAuth, Sha256ChallengeFromServerIsRefused)
{
    BackgroundFixture fixture;
    ASSERT_TRUE(fixture.start("digest_peer.py", "challenge-server",
                              {"Digest realm=\"py\", nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
                               "algorithm=SHA-256, qop=\"auth\""}));
    const HttpReply reply = httpGet(fixture.port(), "/");
    ASSERT_EQ(reply.status, 401);
    _zdLogger log;
    StringBuffer header;
    // The qop "auth" on offer would be acceptable, so the refusal comes from the algorithm alone,
    // as the logged message confirms.
    EXPECT_FALSE(calcDigestAuthHeader("u", "p", "GET", "/", reply.wwwAuthenticate.c_str(), header, log));
    EXPECT_TRUE(header.isEmpty());
    EXPECT_NE(logText(log).find("Unsupported algorithm for HTTP digest authentication."), std::string::npos);
}

// apache2 with mod_auth_digest verifies our answers; the realm holds a comma.
// (Apache 2.4 offers only qop "auth": the qop lists are the cases above.)
TEST(DigestAuth, ApacheVerifiesOurAnswer)
{
    ASSERT_TRUE(haveProgram("apache2")) << "peer missing: install apache2";
    const char *realm = "Zandrel test, realm";
    BackgroundFixture apache;
    ASSERT_TRUE(apache.start("digest_peer.py", "apache", {"carol", "s3cret pass", realm, "auth"}));
    // A header is produced for the wrong password as well, since the client cannot tell; the
    // difference shows only in the server's verdict.
    for (const char *password : {"s3cret pass", "wrong"}) {
        SCOPED_TRACE(password);
        // Each round fetches its own challenge, so an answer with nc=00000001 is the first use of
        // it.
        const HttpReply challenge = httpGet(apache.port(), "/index.html");
        ASSERT_EQ(challenge.status, 401);
        StringBuffer header;
        LogNull log;
        ASSERT_TRUE(calcDigestAuthHeader("carol", password, "GET", "/index.html", challenge.wwwAuthenticate.c_str(),
                                         header, log));
        EXPECT_NE(std::string(header.getString()).find(realm), std::string::npos);
        const HttpReply answer = httpGet(apache.port(), "/index.html", header.getString());
        // The std::string conversion matters: comparing the two char pointers directly would
        // compare addresses, not text.
        EXPECT_EQ(answer.status, std::string(password) == "wrong" ? 401 : 200) << header.getString();
    }
}

} // namespace
