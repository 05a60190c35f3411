// A port past 65535 never reaches a socket as the port it wraps to: not from
// the URL of a request or download, nor from a redirect's Location, nor as
// the port of an HTTP proxy (set or from http_proxy) or a SOCKS server.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/net/LoopbackListener.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::ScriptedPeer;
using enginetest::sized;

// Feeds out-of-range port numbers to the client and keeps a real listener on the port each would
// become if cut to 16 bits. A pass needs two things: the log names the range error, and the
// listener saw no connection. wrappingTo makes the numbers, local puts them into a URL, and Client
// gives each attempt a fresh ClsHttp with a log of its own. Requests, downloads, redirects,
// proxies and the environment are covered in turn, and a last test checks that 65535 itself is
// still allowed.
struct Client {
    enginetest::Engine isolation;  // a registry of its own, no proxy variables
    // Declared after isolation, so it is created once the isolated setup is in place; members are
    // initialised in the order they are declared.
    ClsHttp *http = ClsHttp::createNew();
    Client()
    {
        // Short limits keep a case brief if a connection is made after all, since the bare
        // listeners are not there to answer HTTP.
        http->put_ConnectTimeout(2);
        http->put_ReadTimeout(1);
    }
    ~Client() { http->release(); }
    bool get(const std::string &url)
    {
        XString u(url.c_str()), out;
        return http->QuickGetStr(u, out, nullptr);
    }
    std::string log() { return authtest::logText(http->objectLog()); }
};

// Decimal numbers whose low 16 bits (and, for the last, low 32 bits) are port.
std::vector<std::string> wrappingTo(int port)
{
    // For port 8080 these are 73616, 139152 and 4294975376. The last needs 64-bit arithmetic, and
    // the | adds the port because the low 16 bits of the shifted one are zero.
    return {std::to_string(65536 + port), std::to_string(2 * 65536 + port),
            std::to_string(uint64_t(1) << 32 | uint64_t(port))};
}

// The port is text, so that a number too large for an int can still be put into the URL.
std::string local(const std::string &port, const std::string &path = "/x")
{
    return "http://127.0.0.1:" + port + path;
}

TEST(PortRange, UrlPortsPastTheRangeAreRefusedOnEveryRoad)
{
    LoopbackListener wrapped;
    ASSERT_TRUE(wrapped.listening());
    zdtest::TempDir dir;
    using Road = std::function<bool(Client &, const std::string &)>;
    const struct {
        const char *what;
        // Returns whether the call reported success, so calls with different result types can
        // share one loop.
        Road call;
    } roads[] = {
        {"QuickGetStr", [](Client &c, const std::string &url) { return c.get(url); }},
        {"Download",
         [&](Client &c, const std::string &url) {
             XString u(url.c_str()), p(dir.file("d").c_str());
             return c.http->Download(u, p, nullptr);
         }},
        {"PostJson",
         [](Client &c, const std::string &url) {
             XString u(url.c_str()), json("{}");
             ClsHttpResponse *r = c.http->PostJson(u, json, nullptr);
             if (r)
                 r->release();
             // The pointer is only compared with null here; the response itself has already been
             // released.
             return r != nullptr;
         }},
    };
    for (const auto &road : roads) {
        for (const std::string &port : wrappingTo(wrapped.port())) {
            SCOPED_TRACE(std::string(road.what) + " port " + port);
            // A new client for each number, so the log text found below comes from this attempt.
            Client c;
            EXPECT_FALSE(road.call(c, local(port)));
            EXPECT_NE(c.log().find("Port out of range"), std::string::npos) << c.log();
            // This is the port a truncated number would reach, so a connection here means the
            // value wrapped.
            EXPECT_FALSE(wrapped.connected());
        }
    }
}

// The number of the issue: 99999999 wraps to 57599, which may be taken here.
TEST(PortRange, NinetyNineMillionWrapsToNoListener)
{
    LoopbackListener wrapped(99999999 % 65536);
    Client c;
    EXPECT_FALSE(c.get(local("99999999")));
    EXPECT_NE(c.log().find("Port out of range"), std::string::npos) << c.log();
    // If another program holds the port, the listener cannot watch it, and only the refusal and
    // the log are checked.
    if (wrapped.listening()) {
        EXPECT_FALSE(wrapped.connected());
    }
}

TEST(PortRange, RedirectToAPortPastTheRangeIsNotFollowed)
{
    LoopbackListener wrapped;
    ASSERT_TRUE(wrapped.listening());
    const std::vector<std::string> ports = wrappingTo(wrapped.port());
    std::vector<enginetest::Route> routes;
    // One route for each number: /r0, /r1 and /r2 answer with a Location that differs only in its
    // port.
    for (size_t i = 0; i < ports.size(); ++i)
        routes.push_back({"/r" + std::to_string(i), {sized("302 Found", "", "Location: " + local(ports[i]) + "\r\n")}});
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(routes));
    for (size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE("Location port " + ports[i]);
        Client c;
        // The first hop has a valid port and is answered, so the failure has to come from the
        // Location.
        EXPECT_FALSE(c.get(peer.url("/r" + std::to_string(i))));
        EXPECT_NE(c.log().find("Port out of range"), std::string::npos) << c.log();
        EXPECT_NE(c.log().find("Redirect URL is invalid."), std::string::npos);
        EXPECT_FALSE(wrapped.connected());
    }
}

TEST(PortRange, ProxyAndSocksPortsPastTheRangeReachNoListener)
{
    // target is a reachable destination with a valid port, which leaves the proxy port as the only
    // thing wrong. It also shows whether the client went around the proxy and connected directly.
    LoopbackListener wrapped, target;
    ASSERT_TRUE(wrapped.listening() && target.listening());
    XString host("127.0.0.1");
    const struct {
        const char *what;
        std::function<void(Client &, int32_t)> setPort;
    } rows[] = {
        {"HTTP proxy",
         [&](Client &c, int32_t port) {
             c.http->putHttpProxyHostname(host);
             c.http->put_HttpProxyPort(port);
         }},
        {"SOCKS5",
         [&](Client &c, int32_t port) {
             c.http->put_SocksHostname(host);
             c.http->put_SocksPort(port);
             c.http->put_SocksVersion(5);
         }},
        {"SOCKS4",
         [&](Client &c, int32_t port) {
             c.http->put_SocksHostname(host);
             c.http->put_SocksPort(port);
             c.http->put_SocksVersion(4);
         }},
    };
    for (const auto &row : rows) {
        // Only two of the three wrapping numbers are used: the setters take an int32_t, which
        // cannot hold 2^32 plus the port.
        for (int32_t port : {65536 + wrapped.port(), 2 * 65536 + wrapped.port()}) {
            SCOPED_TRACE(std::string(row.what) + " port " + std::to_string(port));
            Client c;
            row.setPort(c, port);
            EXPECT_FALSE(c.get(local(std::to_string(target.port()))));
            EXPECT_NE(c.log().find("Port out of range"), std::string::npos) << c.log();
            EXPECT_FALSE(wrapped.connected());
            EXPECT_FALSE(target.connected(0));
        }
    }
}

// The proxy text of http_proxy is read digit by digit too: past 32 bits it
// stays out of range instead of wrapping.
TEST(PortRange, EnvironmentProxyPortPastTheRangeReachesNoListener)
{
    LoopbackListener wrapped;
    ASSERT_TRUE(wrapped.listening());
    for (const std::string &port : wrappingTo(wrapped.port())) {
        SCOPED_TRACE("http_proxy port " + port);
        Client c;
        // Set after the client's isolation has taken the proxy variables away; the other way
        // round, the variable would be lost. It is also undone first, as locals are destroyed in
        // reverse order.
        zdtest::ScopedEnv env({{"http_proxy", "http://127.0.0.1:" + port + "/"}});
        c.http->put_UseIeProxy(true);
        // The .test domain is reserved and has no public hosts, so the request depends on the
        // proxy.
        EXPECT_FALSE(c.get("http://outside.test/x"));
        EXPECT_NE(c.log().find("Port out of range"), std::string::npos) << c.log();
        EXPECT_FALSE(wrapped.connected());
    }
}

TEST(PortRange, TopPortStillConnects)
{
    LoopbackListener top(65535);
    Client c;
    // The result is ignored, because the listener only has to see the connection; whether an HTTP
    // answer follows does not matter.
    c.get(local("65535"));
    EXPECT_EQ(c.log().find("Port out of range"), std::string::npos) << c.log();
    // Another program may hold the port; then the connect was at least tried.
    if (!top.listening())
        GTEST_SKIP() << "127.0.0.1:65535 is taken";
    // The counterpart of the refusals above: a check that wrongly shut out the highest valid port
    // would fail here.
    EXPECT_TRUE(top.connected(2000));
}

} // namespace
