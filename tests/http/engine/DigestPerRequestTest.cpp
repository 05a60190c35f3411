// A Digest logon answers one challenge; every later request on the connection
// sends a value of its own: its method and request-target, the next nonce
// count. apache2 checks them, and hashlib recomputes each response.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "http/auth/DigestChallenge.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

namespace {

// A parameter of an Authorization value as the peer's JSON log holds it.
std::string param(const std::string &logged, const char *name)
{
    StringBuffer authorization(logged.c_str());
    authorization.replaceAll("\\\"", "\"");
    DigestChallenge parsed;
    StringBuffer value;
    if (parsed.parse(authorization.getString()))
        parsed.getParam(name, value);
    return value.getString();
}

} // namespace

TEST(DigestPerRequest, LaterRequestsOnTheConnectionAreAnsweredAfresh)
{
    ScriptedPeer peer;
    const std::string challenge =
        sized("401 Unauthorized", "", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n1\", qop=\"auth\", opaque=\"o\"\r\n");
    ASSERT_TRUE(peer.start({{"/a", {challenge, sized("200 OK", "a")}},
                            {"/b", {sized("200 OK", "b")}},
                            {"/c", {sized("200 OK", "c")}}}));
    Engine e;
    e.control.Login.setFromUtf8("user");
    e.control.Password.setFromUtf8("secret");
    DataBuffer body;
    for (const char *path : {"/a", "/b?x=1", "/c", "/b?x=1"})
        ASSERT_TRUE(e.get(peer.url(path), body)) << path << e.logText();
    const auto sent = peer.requests();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(loggedHeader(sent[0], "authorization"), "");
    const char *uris[] = {"/a", "/b?x=1", "/c", "/b?x=1"};
    for (size_t i = 1; i < sent.size(); ++i) {
        const std::string a = loggedHeader(sent[i], "authorization");
        SCOPED_TRACE(a);
        ASSERT_EQ(a.rfind("Digest ", 0), 0u);
        char nc[17];
        std::snprintf(nc, sizeof nc, "%08x", static_cast<unsigned>(i));
        EXPECT_EQ(param(a, "uri"), uris[i - 1]);
        EXPECT_EQ(param(a, "nc"), nc);
        EXPECT_EQ(param(a, "opaque"), "o");
        EXPECT_EQ(param(a, "cnonce"), param(loggedHeader(sent[1], "authorization"), "cnonce"));
        int code = -1;
        const std::string want = authtest::runFixture(
            "digest_peer.py",
            {"expect", "md5", "user", "r", "secret", "n1", param(a, "cnonce"), "auth", "GET", uris[i - 1], nc}, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(param(a, "response") + "\n", want);
    }
}

TEST(DigestPerRequest, ApacheTakesEveryRequestOfTheConnection)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/sbin/apache2")) << "apache2 is needed (tools/setup-debian.sh)";
    authtest::BackgroundFixture apache;
    ASSERT_TRUE(apache.start("digest_peer.py", "apache", {"user", "secret", "zd realm", "auth"}));
    const std::string base = "http://127.0.0.1:" + std::to_string(apache.port());
    zdtest::TempDir dir;
    for (int kind = 0; kind < 3; ++kind) {
        Engine e;
        e.control.Login.setFromUtf8("user");
        e.control.Password.setFromUtf8("secret");
        for (const char *page : {"/index.html", "/second.html", "/index.html"}) {
            SCOPED_TRACE(std::to_string(kind) + page);
            DataBuffer body;
            int64_t added = 0;
            const std::string file = dir.file("page.html");
            std::filesystem::remove(file);
            bool ok;
            if (kind == 0)
                ok = e.get(base + page, body);
            else if (kind == 1)
                ok = e.download(base + page, file, false, false, added);
            else
                ok = e.post(apache.port(), page, "{}", body);
            ASSERT_TRUE(ok) << e.logText();
            EXPECT_EQ(e.status(), 200) << e.logText();
            const std::string want = std::string(page) == "/second.html" ? "second ok\n" : "digest ok\n";
            if (kind == 0) {
                EXPECT_EQ(text(body), want);
            } else if (kind == 1) {
                std::ifstream in(file);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), want);
            }
        }
    }
}
