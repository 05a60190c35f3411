// Credentials after a redirect: every kind the caller can give reaches the
// origin it was given for and nothing else, whatever the call, and the client
// and the request object keep them as the caller set them.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::loggedField;
using enginetest::loggedHeader;
using enginetest::ScriptedPeer;
using enginetest::sized;

// Sends one kind of credential with one kind of call to a scripted peer that redirects, then reads
// the peers' request logs to see where the credential went. Client hands the credential over with
// give, makes the call with run and confirms with expectKept that the caller's settings survived.
// expectedField and sends give the expected header and whether the call carries it at all, so the
// main test can form its expectation for every combination. A second test looks at what happens to
// the method and body under each redirect status.
enum class Credential { DefaultAuthorization, OwnAuthorization, Basic, Bearer, CookieField };
// The calls differ in where their fields come from: SynchronousRequest sends a request object the
// caller filled in, while the others are given a URL and rely on the client's own settings.
enum class Call { PostJson, SynchronousRequest, QuickGetStr, Download };

const char *name(Credential c)
{
    // Indexed by the enumerator's value, so the order must match the declaration; a new enumerator
    // needs a name in the same place.
    const char *names[] = {"default Authorization", "own Authorization", "Basic", "bearer", "Cookie field"};
    return names[static_cast<int>(c)];
}

const char *name(Call c)
{
    // Kept in the order of Call for the same reason.
    const char *names[] = {"PostJson", "SynchronousRequest", "QuickGetStr", "Download"};
    return names[static_cast<int>(c)];
}

// The field a credential travels in and the value it must have there.
std::pair<std::string, std::string> expectedField(Credential c)
{
    // The values must agree with what give sets. For Basic, this is the header that the login and
    // password set there produce under the Basic scheme.
    switch (c) {
    case Credential::DefaultAuthorization:
        return {"authorization", "Secret default"};
    case Credential::OwnAuthorization:
        return {"authorization", "Secret own"};
    case Credential::Basic:
        return {"authorization", "Basic dXNlcjpwYXNz"};
    case Credential::Bearer:
        return {"authorization", "Bearer secret-token"};
    case Credential::CookieField:
        return {"cookie", "sid=secret"};
    }
    return {};
}

// The calls that send a credential at all: SynchronousRequest sends the request
// as the caller built it, without the client's default fields.
bool sends(Credential c, Call call)
{
    // This credential lives in the request object, which the URL calls never see. Download with
    // it, for example, is expected to send no Authorization at all.
    if (c == Credential::OwnAuthorization)
        return call == Call::SynchronousRequest;
    if (c == Credential::DefaultAuthorization || c == Credential::CookieField)
        return call != Call::SynchronousRequest;
    // Login, password and bearer token are settings of the client itself and apply to all four
    // calls.
    return true;
}

// Owns one client and one request object and releases both, so each combination starts without
// credentials from the one before.
struct Client {
    ClsHttp *http = ClsHttp::createNew();
    ClsHttpRequest *request = ClsHttpRequest::createNew();
    ~Client()
    {
        request->release();
        http->release();
    }

    void setDefault(const char *field, const char *value)
    {
        XString n(field), v(value);
        http->SetRequestHeader(n, v);
    }
    bool defaultField(const char *field, XString &out)
    {
        XString n(field);
        return http->GetRequestHeader(n, out);
    }

    // Puts the credential where a caller would: in the client's default fields, in the request
    // object, or in the client's login and token settings. Only one kind is given per Client, so a
    // header seen at a peer can be traced to it.
    void give(Credential c)
    {
        XString v;
        switch (c) {
        case Credential::DefaultAuthorization:
            setDefault("Authorization", "Secret default");
            break;
        case Credential::OwnAuthorization: {
            XString n("Authorization"), value("Secret own");
            request->AddHeader(n, value);
            break;
        }
        case Credential::Basic: {
            XString login("user"), password("pass");
            http->put_Login(login);
            http->put_Password(password);
            // Login and password go together with this switch, which selects the Basic scheme.
            http->put_BasicAuth(true);
            break;
        }
        case Credential::Bearer:
            v.setFromUtf8("secret-token");
            http->put_BearerToken(v);
            break;
        case Credential::CookieField:
            setDefault("Cookie", "sid=secret");
            break;
        }
    }

    // What the caller set is still there after the call.
    void expectKept(Credential c)
    {
        XString v;
        switch (c) {
        case Credential::DefaultAuthorization:
            EXPECT_TRUE(defaultField("Authorization", v));
            EXPECT_STREQ(v.getUtf8(), "Secret default");
            break;
        case Credential::OwnAuthorization: {
            XString n("Authorization");
            request->GetHeaderField(n, v);
            EXPECT_STREQ(v.getUtf8(), "Secret own");
            break;
        }
        case Credential::Basic:
            // The switch is checked along with the login, since clearing either would change later
            // requests.
            EXPECT_TRUE(http->get_BasicAuth());
            http->get_Login(v);
            EXPECT_STREQ(v.getUtf8(), "user");
            break;
        case Credential::Bearer:
            http->get_BearerToken(v);
            EXPECT_STREQ(v.getUtf8(), "secret-token");
            break;
        case Credential::CookieField:
            EXPECT_TRUE(defaultField("Cookie", v));
            EXPECT_STREQ(v.getUtf8(), "sid=secret");
            break;
        }
    }

    // Makes the call and returns true only if the redirect was followed to a good answer: status
    // 200, the body "landed", or a successful download, depending on what the call reports. A null
    // response counts as failure. Only Download uses file.
    bool run(Call call, const ScriptedPeer &first, const std::string &path, const std::string &file)
    {
        XString url(first.url(path).c_str());
        switch (call) {
        case Call::PostJson: {
            XString json("{}");
            ClsHttpResponse *r = http->PostJson(url, json, nullptr);
            const bool ok = r && r->get_StatusCode() == 200;
            if (r)
                r->release();
            return ok;
        }
        case Call::SynchronousRequest: {
            XString verb("POST"), p(path.c_str()), body("{}"), charset("utf-8"), domain("127.0.0.1");
            // Verb, path and body are added to the same object that give may already have put an
            // Authorization field in, so both travel in one request.
            request->put_Verb(verb);
            request->put_Path(p);
            request->LoadBodyFromString(body, charset);
            ClsHttpResponse *r = http->SynchronousRequest(domain, first.port(), false, *request, nullptr);
            const bool ok = r && r->get_StatusCode() == 200;
            if (r)
                r->release();
            return ok;
        }
        case Call::QuickGetStr: {
            XString out;
            return http->QuickGetStr(url, out, nullptr) && std::string(out.getUtf8()) == "landed";
        }
        case Call::Download: {
            XString local(file.c_str());
            return http->Download(url, local, nullptr);
        }
        }
        return false;
    }
};

TEST(RedirectCredentials, ReachTheSameOriginOnly)
{
    // Started before first, because the /port route below needs this peer's URL.
    ScriptedPeer other;
    ASSERT_TRUE(other.start({{"/land", {sized("200 OK", "landed")}}}));
    ScriptedPeer first;
    // Every path but /land redirects. /same stays on the origin, /port moves to the other peer,
    // and /host comes back to this peer under another host name.
    ASSERT_TRUE(first.start({{"/same", {sized("302 Found", "", "Location: /land\r\n")}},
                             {"/port", {sized("302 Found", "", "Location: " + other.url("/land") + "\r\n")}},
                             {"/host", {sized("302 Found", "", "Location: http://localhost:{port}/land\r\n")}},
                             {"/land", {sized("200 OK", "landed")}}}));
    const std::string firstAuthority = "127.0.0.1:" + std::to_string(first.port());
    struct Target {
        const char *path;
        const ScriptedPeer *lands;
        std::string authority;
        // An origin is scheme, host and port together. /port changes only the port and /host only
        // the name, so either difference alone must hold the credential back, even when the same
        // listener answers.
        bool sameOrigin;
    } targets[] = {{"/same", &first, firstAuthority, true},
                   {"/port", &other, "127.0.0.1:" + std::to_string(other.port()), false},
                   {"/host", &first, "localhost:" + std::to_string(first.port()), false}};
    zdtest::TempDir dir;
    // Five credentials, four calls and three targets make 60 combinations, all against the same
    // two peers.
    for (Credential cred : {Credential::DefaultAuthorization, Credential::OwnAuthorization, Credential::Basic,
                            Credential::Bearer, Credential::CookieField}) {
        for (Call call : {Call::PostJson, Call::SynchronousRequest, Call::QuickGetStr, Call::Download}) {
            for (const Target &t : targets) {
                const std::string what = std::string(name(cred)) + " x " + name(call) + " x " + t.path;
                // The peers' logs grow over the whole test, so the sizes before the call mark
                // where this combination begins.
                const size_t firstSeen = first.requests().size(), otherSeen = other.requests().size();
                Client c;
                c.give(cred);
                ASSERT_TRUE(c.run(call, first, t.path, dir.file("f"))) << what;
                c.expectKept(cred);
                // Local copies of the logs, which landing, asked and landed refer to until the end
                // of this round.
                const auto sentFirst = first.requests();
                const auto sentOther = other.requests();
                const auto &landing = t.lands == &first ? sentFirst : sentOther;
                // A redirect that stays on first adds two entries there, the asking and the
                // landing; otherwise it adds one. An extra request, such as a retry, fails here.
                ASSERT_EQ(sentFirst.size(), firstSeen + (t.lands == &first ? 2u : 1u)) << what;
                // With firstSeen at 10, a landing on first must leave 12 entries; with otherSeen
                // at 4, a landing on other must leave 5.
                ASSERT_EQ(landing.size(), (t.lands == &first ? firstSeen + 1 : otherSeen) + 1) << what;
                // Safe to index, as the size check above stops the test if the entry is missing.
                const std::string &asked = sentFirst[firstSeen];
                const std::string &landed = landing.back();
                EXPECT_EQ(loggedField(landed, "target"), "/land") << what;
                EXPECT_EQ(loggedHeader(landed, "host"), t.authority) << what;
                const auto [field, value] = expectedField(cred);
                // An empty string stands for a field that was not sent, so a combination that
                // sends nothing is checked as well.
                EXPECT_EQ(loggedHeader(asked, field), sends(cred, call) ? value : "") << what;
                // Basic with Download over /port, for example, must show the credential at the
                // first peer and an empty field at the second.
                EXPECT_EQ(loggedHeader(landed, field), sends(cred, call) && t.sameOrigin ? value : "") << what;
            }
        }
    }
}

// 307 and 308 repeat the method and the body; 301, 302 and 303 keep the redirect verb.
TEST(RedirectCredentials, MethodAndBodyFollowTheStatus)
{
    ScriptedPeer peer;
    std::vector<enginetest::Route> routes{{"/land", {sized("200 OK", "landed")}}};
    // The first three characters of the status name the route, so "307 Temporary Redirect" is
    // served at /s307.
    for (const char *status : {"301 Moved Permanently", "302 Found", "303 See Other", "307 Temporary Redirect",
                               "308 Permanent Redirect"})
        routes.push_back({std::string("/s") + std::string(status, 3), {sized(status, "", "Location: /land\r\n")}});
    ASSERT_TRUE(peer.start(routes));
    struct Case {
        // The body is written as the peer logs it, with a backslash before each quote, which is
        // why the literals look escaped twice.
        const char *code, *method, *body;
    } cases[] = {{"301", "GET", ""}, {"302", "GET", ""}, {"303", "GET", ""}, {"307", "POST", "{\\\"a\\\":1}"},
                 {"308", "POST", "{\\\"a\\\":1}"}};
    for (const Case &k : cases) {
        Client c;
        XString url(peer.url(std::string("/s") + k.code).c_str()), json("{\"a\":1}");
        ClsHttpResponse *r = c.http->PostJson(url, json, nullptr);
        ASSERT_NE(r, nullptr) << k.code;
        EXPECT_EQ(r->get_StatusCode(), 200) << k.code;
        r->release();
        // Cases run one after another against one peer, so the last entry is this case's landing.
        const std::string landed = peer.requests().back();
        EXPECT_EQ(loggedField(landed, "target"), "/land") << k.code;
        // The call was a POST, so GET here means the redirect changed the method, and the empty
        // body shows that the JSON was dropped with it.
        EXPECT_EQ(loggedField(landed, "method"), k.method) << k.code;
        EXPECT_EQ(loggedField(landed, "body"), k.body) << k.code;
    }
}

} // namespace
