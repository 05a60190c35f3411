// A proxy taken from http_proxy authenticates with the user information of
// that variable's URL, as curl does, and the credentials appear in no log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/engine/EngineTestSupport.h"

using namespace enginetest;

namespace {

// "us@er" and "p:ss+w%" written as a proxy URL's user information.
const char *const kUserInfo = "us%40er:p%3Ass+w%25";
const char *const kBasic = "Basic dXNAZXI6cDpzcyt3JQ=="; // base64 of "us@er:p:ss+w%"

struct EnvProxy {
    explicit EnvProxy(const std::string &value) { ::setenv("http_proxy", value.c_str(), 1); }
    ~EnvProxy() { ::unsetenv("http_proxy"); }
};

std::string clientLog(ClsHttp &http) { return authtest::logText(http.objectLog()); }

TEST(EnvironmentProxyAuth, UserInformationAnswersTheProxysBasicChallenge)
{
    ScriptedPeer proxy;
    const std::string challenge = sized("407 Proxy Authentication Required", "",
                                        "Proxy-Authenticate: Basic realm=\"proxy\"\r\n");
    ASSERT_TRUE(proxy.start({{"/q", {challenge, sized("200 OK", "through")}},
                             {"/p", {challenge, sized("200 OK", "posted")}}}));
    Engine settingsOnly; // the engine's environment: a registry of its own, no proxy variables
    EnvProxy env("http://" + std::string(kUserInfo) + "@127.0.0.1:" + std::to_string(proxy.port()) + "/");
    ClsHttp *http = ClsHttp::createNew();
    ASSERT_NE(http, nullptr);
    http->put_UseIeProxy(true);
    http->put_VerboseLogging(true);
    XString url("http://outside.test/q"), out;
    ASSERT_TRUE(http->QuickGetStr(url, out, nullptr)) << clientLog(*http);
    EXPECT_STREQ(out.getUtf8(), "through");
    std::string log = clientLog(*http);
    XString postUrl("http://outside.test/p"), json("{}");
    ClsHttpResponse *r = http->PostJson(postUrl, json, nullptr);
    ASSERT_NE(r, nullptr) << clientLog(*http);
    EXPECT_EQ(r->get_StatusCode(), 200);
    r->release();
    log += clientLog(*http);
    http->release();

    const auto sent = proxy.requests();
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(loggedField(sent[i], "target").rfind("http://outside.test/", 0), 0u) << sent[i];
        // Once the proxy asked for Basic, the client sends it from the start.
        EXPECT_EQ(loggedHeader(sent[i], "proxy-authorization"), i == 0 ? "" : kBasic) << sent[i];
    }
    for (const char *secret : {"us@er", "us%40er", "p:ss", "p%3Ass", "dXNAZXI6"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the log";
}

// A proxy the caller configured keeps its own credentials; without user
// information nothing is sent; a variable naming another proxy gives nothing.
TEST(EnvironmentProxyAuth, OnlyTheVariablesOwnProxyGetsItsUserInformation)
{
    ScriptedPeer proxy;
    const std::string challenge = sized("407 Proxy Authentication Required", "",
                                        "Proxy-Authenticate: Basic realm=\"proxy\"\r\n");
    ASSERT_TRUE(proxy.start({{"/q", {challenge}}}));
    Engine settingsOnly;
    const std::string at = "@127.0.0.1:" + std::to_string(proxy.port()) + "/";
    struct Case {
        std::string variable;
        bool configured;
    } cases[] = {{"http://127.0.0.1:" + std::to_string(proxy.port()) + "/", false},
                 {"http://" + std::string(kUserInfo) + "@127.0.0.1:1/", true},
                 {"http://" + std::string(kUserInfo) + at, true}};
    for (const Case &c : cases) {
        EnvProxy env(c.variable);
        ClsHttp *http = ClsHttp::createNew();
        ASSERT_NE(http, nullptr);
        if (c.configured) {
            XString host("127.0.0.1");
            http->putHttpProxyHostname(host);
            http->put_HttpProxyPort(proxy.port());
        } else {
            http->put_UseIeProxy(true);
        }
        XString url("http://outside.test/q"), out;
        http->QuickGetStr(url, out, nullptr);
        http->release();
    }
    for (const auto &r : proxy.requests())
        EXPECT_EQ(loggedHeader(r, "proxy-authorization"), "") << r;
    EXPECT_EQ(proxy.requests().size(), 6u);
}

} // namespace
