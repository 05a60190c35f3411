// The request loops: redirect chains and their limits, credentials that stay
// within one origin, 401 answers (Digest chosen by its own field, Basic never
// over plain HTTP) and the one retry after a kept-alive connection died.
#include <gtest/gtest.h>

#include "http/engine/HttpConnection.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

namespace {

// Tests script a local peer with fixed answers per path, drive an Engine against it and then check
// both sides: what the call returned and what the peer logged. The helpers here build redirect
// answers and whole chains of them. An Engine carries its connection pool, credentials and last
// result from call to call, so a test that needs a clean start makes a new one. Counting the
// peer's logged requests is how an unwanted retry or a followed redirect shows up.
std::string redirectTo(const std::string &location, const std::string &status = "302 Found")
{
    return sized(status, "", "Location: " + location + "\r\n");
}

// /c<k> answers with a redirect to /c<k-1>; /c0 with the final page.
std::vector<Route> chain(int length)
{
    // Starting at /c<k> costs k redirects and k + 1 requests: from /c2 the client goes to /c1,
    // then /c0. A length of 0 leaves just the final page.
    std::vector<Route> routes{{"/c0", {sized("200 OK", "end")}}};
    for (int k = 1; k <= length; ++k)
        routes.push_back({"/c" + std::to_string(k), {redirectTo("/c" + std::to_string(k - 1))}});
    return routes;
}

TEST(RequestLoops, PostRedirectFollowedWithRedirectVerb)
{
    ScriptedPeer peer;
    // The Location is relative and is resolved against /submit, so next?x=1 becomes /next?x=1. The
    // route is listed without the query and still has to match.
    ASSERT_TRUE(peer.start({{"/submit", {redirectTo("next?x=1", "303 See Other")}}, {"/next", {sized("200 OK", "done")}}}));
    Engine e;
    DataBuffer body;
    ASSERT_TRUE(e.post(peer.port(), "/submit", "{}", body)) << e.logText();
    EXPECT_EQ(text(body), "done");
    const auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(loggedField(reqs[1], "method"), "GET");
    EXPECT_EQ(loggedField(reqs[1], "target"), "/next?x=1");
    EXPECT_EQ(e.result.wasRedirected, 1);
}

TEST(RequestLoops, RedirectLimits)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(chain(17)));
    zdtest::TempDir dir;
    struct Case {
        const char *kind;
        int start;
        bool ok;
        // Status of the last response. A post or download follows nine redirects and fails on the
        // tenth, leaving the 302. A get follows sixteen, and at the seventeenth it still returns
        // true and hands back the 302 as its answer.
        int status;
    } cases[] = {{"post", 9, true, 200}, {"post", 10, false, 302}, {"download", 9, true, 200},
                 {"download", 10, false, 302}, {"get", 16, true, 200}, {"get", 17, true, 302}};
    for (const auto &c : cases) {
        Engine e;
        DataBuffer body;
        int64_t added = 0;
        const std::string path = "/c" + std::to_string(c.start);
        bool ok = false;
        if (std::string(c.kind) == "post")
            ok = e.post(peer.port(), path, "{}", body);
        else if (std::string(c.kind) == "get")
            ok = e.get(peer.url(path), body);
        else
            ok = e.download(peer.url(path), dir.file("f"), false, false, added);
        EXPECT_EQ(ok, c.ok) << c.kind << " " << c.start;
        EXPECT_EQ(e.status(), c.status) << c.kind << " " << c.start;
        // Keyed on the return value, not the status: the get from /c17 also ends on a 302 but
        // counts as a success.
        if (!c.ok) {
            EXPECT_EQ(e.result.redirectFailed, 1);
            EXPECT_NE(e.logText().find("Too many redirects."), std::string::npos);
        }
    }
}

TEST(RequestLoops, CredentialsStayWithinOneOrigin)
{
    ScriptedPeer other;
    ASSERT_TRUE(other.start({{"/land", {sized("200 OK", "landed")}}}));
    ScriptedPeer first;
    // Two ways to leave the origin: /port leads to another port, /name to the same port under the
    // name localhost. The peer fills in its own port for {port}.
    ASSERT_TRUE(first.start({{"/port", {redirectTo(other.url("/land"))}},
                             {"/name", {redirectTo("http://localhost:{port}/land")}},
                             {"/land", {sized("200 OK", "landed")}}}));
    zdtest::TempDir dir;
    for (const char *path : {"/port", "/name"}) {
        for (int kind = 0; kind < 2; ++kind) {
            Engine e;
            XString token;
            token.setFromUtf8("bearer-token");
            e.control.AuthToken.copyFromX(token);
            DataBuffer body;
            int64_t added = 0;
            const bool ok = kind == 0 ? e.get(first.url(path), body)
                                      : e.download(first.url(path), dir.file("f"), false, false, added);
            ASSERT_TRUE(ok) << path << e.logText();
            // The token is held back from the redirected request only. The caller's control object
            // must still have it, or later calls would go out without credentials.
            EXPECT_STREQ(e.control.AuthToken.getUtf8(), "bearer-token");
        }
    }
    const auto sent = first.requests();
    // Per kind, /port costs this peer one request and /name two, the redirect and /land. Over two
    // kinds that makes 2 + 4 = 6.
    ASSERT_EQ(sent.size(), 6u);
    for (const auto &r : sent) {
        if (loggedField(r, "target") == "/land")
            EXPECT_EQ(loggedHeader(r, "authorization"), "") << r;
        else
            EXPECT_EQ(loggedHeader(r, "authorization"), "Bearer bearer-token") << r;
    }
    for (const auto &r : other.requests())
        EXPECT_EQ(loggedHeader(r, "authorization"), "") << r;
}

TEST(RequestLoops, StoredDigestValueNeverReachesAnotherOrigin)
{
    ScriptedPeer other;
    ASSERT_TRUE(other.start({{"/land", {sized("200 OK", "landed")}}}));
    ScriptedPeer first;
    // The answers of a route are given in turn: the first request gets the 401, the repeat with
    // credentials gets the redirect.
    ASSERT_TRUE(first.start(
        {{"/auth",
          {sized("401 Unauthorized", "", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n1\", qop=\"auth\"\r\n"),
           redirectTo(other.url("/land"))}}}));
    Engine e;
    e.control.Login.setFromUtf8("user");
    e.control.Password.setFromUtf8("secret");
    DataBuffer body;
    ASSERT_TRUE(e.post(first.port(), "/auth", "{}", body)) << e.logText();
    EXPECT_EQ(text(body), "landed");
    ASSERT_EQ(first.requests().size(), 2u);
    // rfind from position 0 can match only at the start, so 0 means the value begins with Digest.
    // It shows that a computed value existed before the redirect; without that, the empty header
    // at the other peer would prove nothing.
    EXPECT_EQ(loggedHeader(first.requests()[1], "authorization").rfind("Digest ", 0), 0u);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(loggedHeader(other.requests()[0], "authorization"), "");
}

TEST(RequestLoops, DigestAnsweredFromItsOwnFieldAfterBasic)
{
    ScriptedPeer peer;
    // Basic stands in the first field, so code that looked only there would miss Digest or answer
    // with realm b.
    ASSERT_TRUE(peer.start({{"/dg",
                             {sized("401 Unauthorized", "",
                                    "WWW-Authenticate: Basic realm=\"b\"\r\n"
                                    "WWW-Authenticate: Digest realm=\"dr\", nonce=\"xyz\", qop=\"auth\"\r\n"),
                              sized("200 OK", "in")}}}));
    Engine e;
    e.control.Login.setFromUtf8("user");
    e.control.Password.setFromUtf8("secret");
    DataBuffer body;
    ASSERT_TRUE(e.get(peer.url("/dg"), body)) << e.logText();
    EXPECT_EQ(text(body), "in");
    const std::string auth = loggedHeader(peer.requests()[1], "authorization");
    EXPECT_EQ(auth.rfind("Digest ", 0), 0u) << auth;
    // The peer's log keeps quotes escaped, hence the backslashes in the text searched for.
    EXPECT_NE(auth.find("nonce=\\\"xyz\\\""), std::string::npos) << auth;
    EXPECT_NE(auth.find("realm=\\\"dr\\\""), std::string::npos) << auth;
}

TEST(RequestLoops, BasicIsNotOfferedOverPlainHttp)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/b", {sized("401 Unauthorized", "", "WWW-Authenticate: Basic realm=\"b\"\r\n")}}}));
    Engine e;
    e.control.Login.setFromUtf8("user");
    e.control.Password.setFromUtf8("secret");
    DataBuffer body;
    // The call succeeds because a complete response arrived; the refusal shows in the status, the
    // log and the single request.
    EXPECT_TRUE(e.post(peer.port(), "/b", "{}", body));
    EXPECT_EQ(e.status(), 401);
    EXPECT_EQ(peer.requests().size(), 1u);
    EXPECT_NE(e.logText().find("Cannot automatically choose non-secure Basic authentication"), std::string::npos);
}

TEST(RequestLoops, DeadKeptAliveConnectionIsRetriedOnceAndANewOneNever)
{
    ScriptedPeer peer;
    Route quiet{"/quiet", {sized("200 OK", "ok")}};
    quiet.then = "close";
    Route dead{"/dead", {""}};
    // With an empty answer and a reset, the connection is lost before any byte of a response.
    dead.then = "reset";
    ASSERT_TRUE(peer.start({quiet, dead}));
    Engine e;
    DataBuffer body;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(e.post(peer.port(), "/quiet", "{}", body)) << i << e.logText();
        EXPECT_EQ(text(body), "ok");
    }
    // The peer closes after each answer, so the second and third post each needed a new
    // connection, yet the caller saw only successes.
    EXPECT_EQ(peer.connections(), 3);
    Engine fresh;
    EXPECT_FALSE(fresh.post(peer.port(), "/dead", "{}", body));
    // Three from the loop and one for /dead; a retry would make it five.
    EXPECT_EQ(peer.requests().size(), 4u);
    EXPECT_EQ(fresh.logText().find("retryAfterLostConnectionDiscovered2"), std::string::npos);
}

} // namespace

namespace {

TEST(RequestLoops, FollowedUrlEqualsCurls)
{
    // All are resolved against /dir/s<i>: relative/y becomes /dir/relative/y, and ../up/z becomes
    // /up/z. The targets have no routes, since only the URL reached is compared.
    const std::vector<std::string> locations = {"//127.0.0.1:{port}/scheme-relative", "/rooted/x?a=1", "relative/y",
                                                "HTTP://127.0.0.1:{port}/capitals", "../up/z", "with%20space/w"};
    std::vector<Route> routes;
    for (size_t i = 0; i < locations.size(); ++i)
        routes.push_back({"/dir/s" + std::to_string(i), {redirectTo(locations[i])}});
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(routes));
    for (size_t i = 0; i < locations.size(); ++i) {
        const std::string start = peer.url("/dir/s" + std::to_string(i));
        // The -w format prints the URL finally fetched without a newline, so the output can be
        // compared as it is.
        const auto curl = zdtest::runCommand("curl -s -L --max-redirs 1 -o /dev/null -w '%{url_effective}' " +
                                             zdtest::shellQuote(start));
        ASSERT_FALSE(curl.out.empty()) << "curl is needed (tools/setup-debian.sh)";
        Engine e;
        DataBuffer body;
        ASSERT_TRUE(e.get(start, body)) << locations[i];
        // The scheme is compared without case: the result keeps "HTTP:" as the Location wrote it.
        std::string ours = e.result.finalRedirectUrl.getString();
        for (size_t k = 0; k < ours.size() && ours[k] != ':'; ++k)
            ours[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(ours[k])));
        EXPECT_EQ(ours, curl.out) << locations[i];
        // curl ran first, so the last logged request is the Engine's. Its target must begin with a
        // slash even where the Location was absolute.
        EXPECT_EQ(loggedField(peer.requests().back(), "target").rfind("/", 0), 0u);
    }
}

TEST(RequestLoops, HeadIsNotRedirectedAndTlsFailsClearly)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/h", {redirectTo("/other", "303 See Other")}}}));
    Engine e;
    UrlObject u;
    ASSERT_TRUE(u.urlObject_loadUrl(peer.url("/h").c_str(), e.log));
    HttpConnection *conn = e.pool.findAddHttpConn(u.host.getString(), u.port, false, false, e.control, e.client, e.log);
    DataBuffer body;
    ASSERT_TRUE(HttpRequestLoops::retryAfterLostConnectionDiscovered3(conn, e.pool, u, "HEAD", e.control, e.client,
                                                                      body, e.result, e.sp, e.log));
    EXPECT_EQ(e.status(), 303);
    EXPECT_EQ(peer.requests().size(), 1u);

    // The peer speaks plain HTTP, so the TLS handshake cannot finish and the status stays 0 for
    // want of a response.
    Engine tls;
    EXPECT_FALSE(tls.get("https://127.0.0.1:" + std::to_string(peer.port()) + "/h", body));
    EXPECT_EQ(tls.status(), 0);
}

TEST(RequestLoops, RequestVerbAndPathComeBackAfterRedirects)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/a", {redirectTo("/b")}}, {"/b", {sized("200 OK", "b")}}}));
    Engine e;
    _zdHttpRequest request;
    request.setVerb("PUT");
    request.setPath("/a");
    request.setBodyString("x");
    HttpConnection *conn = e.pool.findAddHttpConn("127.0.0.1", peer.port(), false, false, e.control, e.client, e.log);
    DataBuffer body;
    ASSERT_TRUE(HttpRequestLoops::retryAfterLostConnectionDiscovered2(conn, e.pool, e.control, e.client, "127.0.0.1",
                                                                      peer.port(), false, false, request, e.result,
                                                                      body, e.sp, e.log));
    // The loop sends GET /b on behalf of this same object, so it must put the caller's verb and
    // path back, or a reuse of the request would go to the wrong place.
    StringBuffer verb, path;
    request.getVerb(verb);
    request.getPath(path);
    EXPECT_STREQ(verb.getString(), "PUT");
    EXPECT_STREQ(path.getString(), "/a");
    EXPECT_EQ(loggedField(peer.requests()[1], "method"), "GET");
}

} // namespace
