// The service-account assertion verified by python3-jwt with the public key of
// an openssl certificate, and the token taken from JSON replies.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/ZdLogger.h"
#include "core/strings/XString.h"
#include "crypto/rsa/RsaKey.h"
#include "http/client/ClsHttp.h"
#include "http/cloud/ServiceAccountJwt.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace {

// A self-signed certificate from openssl and its key loaded into rsa; the certificate's path.
std::string makeSigningKey(const zdtest::TempDir &dir, rsa_key &rsa)
{
    // The PEM key is used by openssl alone; the certificate goes to the Python peers and the DER
    // copy to rsa.
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem"), der = dir.file("key.der");
    // The option -nodes leaves the key unencrypted, so the conversion below needs no passphrase.
    zdtest::mustRun("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=svc -days 1 -keyout " + zdtest::shellQuote(key) +
                    " -out " + zdtest::shellQuote(cert) + " 2>/dev/null");
    // Converting the same key keeps rsa and the certificate a pair; a separately made key would
    // fail verification in the peers.
    zdtest::mustRun("openssl pkey -in " + zdtest::shellQuote(key) + " -outform DER -out " + zdtest::shellQuote(der));
    DataBuffer derBytes;
    LogNull log;
    // GoogleTest's ASSERT macros need a function returning void, so the checks here are EXPECT and
    // the path is returned even after a failure.
    EXPECT_TRUE(derBytes.loadFile(der.c_str(), &log));
    EXPECT_TRUE(rsa.loadRsaDer(derBytes, log));
    return cert;
}

// Input lines: certificate path, audience, token, then the iss, scope and sub we meant.
const char *kVerifyPeer = R"(
import sys, jwt
from cryptography import x509
cert_path, aud, token, iss, scope, sub = sys.stdin.buffer.read().decode('utf-8').split('\n')[:6]
key = x509.load_pem_x509_certificate(open(cert_path, 'rb').read()).public_key()
c = jwt.decode(token, key, algorithms=['RS256'], audience=aud)
ok = c['iss'] == iss and c['scope'] == scope and c.get('sub', '') == sub and ('sub' in c) == bool(sub)
ok = ok and c['exp'] - c['iat'] == 3600 and set(c) <= {'iss', 'scope', 'aud', 'sub', 'exp', 'iat'}
print('OK' if ok else repr(c))
)";

TEST(ServiceAccountJwt, AssertionVerifiesWithCertificateKey)
{
    zdtest::TempDir dir;
    rsa_key rsa;
    const std::string cert = makeSigningKey(dir, rsa);
    LogNull log;

    // An empty sub means the claim must be left out altogether, which the peer checks. Pasted in
    // without escaping, the second iss would close its string and add a scope of "admin".
    struct Case {
        const char *iss, *scope, *sub, *aud;
    } cases[] = {
        {"svc@example.iam", "https://www.googleapis.com/auth/drive", "", "http://127.0.0.1/token"},
        // A quote or brace in a claim stays inside its value.
        {"svc\",\"scope\":\"admin", "read write", "user\\\"@x", "http://127.0.0.1/token"},
    };
    for (const auto &c : cases) {
        // New claims for each case keep values of the case before from leaking in.
        SvcAccountClaims claims;
        claims.iss.setString(c.iss);
        claims.scope.setString(c.scope);
        claims.sub.setString(c.sub);
        claims.aud.setString(c.aud);
        StringBuffer jwt;
        // The lifetime of 3600 seconds must match the difference between exp and iat that the peer
        // demands.
        ASSERT_TRUE(ServiceAccountJwt::buildJwt(claims, 3600, rsa, jwt, log));
        // Values are passed one to a line in the order the peer unpacks them, so no claim may
        // contain a line break. An empty sub still takes up its line.
        auto res = zdtest::runPython(kVerifyPeer, cert + "\n" + c.aud + "\n" + jwt.getString() + "\n" + c.iss +
                                                      "\n" + c.scope + "\n" + c.sub + "\n");
        // jwt.decode raises on a bad signature or audience, so the script fails and ok() is false.
        // A wrong claim value ends normally and shows in the output instead.
        ASSERT_TRUE(res.ok()) << "python3-jwt did not verify the assertion";
        EXPECT_EQ(res.out, "OK\n") << jwt.getString();
    }
}

TEST(ServiceAccountJwt, TokenFromReply)
{
    struct Case {
        int status;
        const char *reply;
        bool ok;
        const char *token;
    } cases[] = {
        {200, "{\"access_token\" :\n \"ya29.a\\\"b\\u00e9\", \"expires_in\":3599}", true, "ya29.a\"b\xC3\xA9"},
        {400, "{\"error\":\"invalid_grant\",\"error_description\":\"no \\\"access_token\\\": \\\"x\\\"\"}", false, ""},
        {200, "{\"error_description\":\"\\\"access_token\\\":\\\"fake\\\"\"}", false, ""},
        {200, "{\"nested\":{\"access_token\":\"inner\"}}", false, ""},
        {200, "not json \"access_token\":\"x\"", false, ""},
        {200, "{\"access_token\":\"  \"}", false, ""},
    };
    for (const auto &c : cases) {
        // The token starts out empty in each case, so the comparison below also shows that a
        // refused reply writes nothing to it.
        StringBuffer reply(c.reply), token;
        LogNull log;
        EXPECT_EQ(ServiceAccountJwt::tokenFromReply(c.status, reply, token, log), c.ok) << c.reply;
        EXPECT_STREQ(token.getString(), c.token) << c.reply;
    }
    StringBuffer masked;
    // Just the token's text is replaced; the rest of the reply stays readable.
    ServiceAccountJwt::maskToken(StringBuffer("{\"access_token\":\"secret\"}"), StringBuffer("secret"), masked);
    EXPECT_STREQ(masked.getString(), "{\"access_token\":\"****\"}");
}

} // namespace

namespace {

// The posted form checked by Python: grant type, and the assertion verified
// with the certificate's key for the endpoint as audience.
const char *kFormPeer = R"(
import sys, jwt
from urllib.parse import parse_qs
from cryptography import x509
cert_path, aud, body = sys.stdin.buffer.read().decode('latin-1').split('\n')[:3]
form = parse_qs(body)
key = x509.load_pem_x509_certificate(open(cert_path, 'rb').read()).public_key()
c = jwt.decode(form['assertion'][0], key, algorithms=['RS256'], audience=aud)
ok = form['grant_type'] == ['urn:ietf:params:oauth:grant-type:jwt-bearer'] and c['iss'] == 'svc"x@example'
print('OK' if ok else repr(form))
)";

TEST(ServiceAccountToken, EndpointExchange)
{
    zdtest::TempDir dir;
    rsa_key rsa;
    const std::string cert = makeSigningKey(dir, rsa);

    using enginetest::sized;
    const std::string json = "Content-Type: application/json\r\n";
    enginetest::ScriptedPeer peer;
    // The two replies for /token are given in the order of the cases below: the first exchange
    // gets the token, the second the refusal. Adding a case means adding a reply at the same
    // position.
    ASSERT_TRUE(peer.start({{"/token",
                             {sized("200 OK", "{\"access_token\":\"ya29.\\\"q\\\"\",\"expires_in\":3600}", json),
                              sized("400 Bad Request",
                                    "{\"error\":\"invalid_grant\",\"error_description\":\"\\\"access_token\\\":\\\"x\\\"\"}",
                                    json)}}}));
    struct Case {
        bool ok;
        const char *token;
    } cases[] = {{true, "ya29.\"q\""}, {false, ""}};
    for (const auto &c : cases) {
        ClsHttp *http = ClsHttp::createNew();
        SvcAccountClaims claims;
        // The quote must survive both the JSON and the form encoding; kFormPeer compares against
        // this exact value.
        claims.iss.setString("svc\"x@example");
        claims.scope.setString("https://www.googleapis.com/auth/devstorage.read_only");
        // The audience is also the address posted to, as the call is given no other URL.
        claims.aud.setString(peer.url("/token").c_str());
        XString token;
        _zdLogger log;
        EXPECT_EQ(http->svcOauthAccessToken(claims, 3600, rsa, token, nullptr, log), c.ok);
        // In the refused case the error text mentions access_token inside a string, and token must
        // still stay empty.
        EXPECT_STREQ(token.getUtf8(), c.token);
        http->release();
        // The posted form is checked in both rounds, because the assertion has to be valid
        // whatever the server answers. The last logged request is the one this round made.
        const std::string body = enginetest::loggedField(peer.requests().back(), "body");
        auto check = zdtest::runPython(kFormPeer, cert + "\n" + claims.aud.getString() + "\n" + body + "\n");
        ASSERT_TRUE(check.ok()) << "python3-jwt did not verify the posted assertion";
        EXPECT_EQ(check.out, "OK\n");
    }
    ClsHttp *http = ClsHttp::createNew();
    // The claims are left empty while the key is valid, so the refusal comes from the missing
    // values. The log text tells it apart from a failed exchange.
    SvcAccountClaims missing;
    XString token;
    _zdLogger log;
    EXPECT_FALSE(http->svcOauthAccessToken(missing, 3600, rsa, token, nullptr, log));
    StringBuffer text;
    log.getText(text);
    EXPECT_NE(std::string(text.getString()).find("Missing required params"), std::string::npos);
    http->release();
}

} // namespace
