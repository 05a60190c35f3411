// SOCKS4, SOCKS5 and HTTP CONNECT against microsocks, danted, tinyproxy and a
// stub for the answers those do not send; secrets never reach the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "http/auth/ClsNtlm.h"
#include "net/socket/HttpProxyClient.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocksClient.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ProxyPeers.h"

namespace {

// Everything a log was told, as one text.
std::string allOf(const RecordingLog &log)
{
    std::string all;
    for (const auto *v : {&log.errors, &log.infos, &log.data, &log.contexts})
        for (const std::string &s : *v)
            all += s + "\n";
    return all;
}

struct Tunnel {
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;
    Socket2 *sock = nullptr;

    Tunnel()
    {
        sock = Socket2::createNewSocket2(0);
        sock->addRef();
        settings.put_ConnectTimeoutMs(3000);
    }
    ~Tunnel() { sock->release(); }
    bool connect(const char *host, int port)
    {
        StringBuffer h(host);
        return sock->socket2Connect(h, port, false, settings, 3000, sp, log);
    }
    // A round trip through the echo peer at the end of the tunnel.
    bool echoes()
    {
        StringBuffer msg("through the proxy");
        if (!sock->sendString(msg, 0, 2000, log, sp))
            return false;
        DataBuffer back;
        return sock->receiveAtLeast(back, msg.getSize(), 4096, 2000, sp, log) &&
               back.equalsBytes(msg.getString(), msg.getSize());
    }
};

void setSocks(_clsTls &s, int version, int port, const char *user = "", const char *password = "")
{
    s.put_SocksVersion(version);
    s.put_SocksPort(port);
    XString h("127.0.0.1"), u(user), p(password);
    s.put_SocksHostname(h);
    s.put_SocksUsername(u);
    s.put_SocksPassword(p);
}

void setHttpProxy(_clsTls &s, int port, const char *method = "", const char *user = "", const char *password = "")
{
    XString h("127.0.0.1"), m(method), u(user), p(password);
    s.put_HttpProxyHostname(h);
    s.put_HttpProxyPort(port);
    s.put_HttpProxyAuthMethod(m);
    s.put_HttpProxyUsername(u);
    s.put_HttpProxyPassword(p);
}

class ProxyRoads : public ::testing::Test {
protected:
    void SetUp() override { m_echoPort = startTcpPeer(m_echo, "echo"); ASSERT_GT(m_echoPort, 0); }
    PeerProcess m_echo;
    int m_echoPort = 0;
    TempDir m_dir;
};

TEST_F(ProxyRoads, Socks5WithoutAuthenticationToNameAndAddress)
{
    ProxyPeer ms;
    ASSERT_TRUE(startMicrosocks(ms)) << ms.error;
    for (const char *target : {"127.0.0.1", "localhost"}) {
        Tunnel t;
        setSocks(t.settings, 5, ms.port);
        ASSERT_TRUE(t.connect(target, m_echoPort)) << target << "\n" << allOf(t.log);
        EXPECT_TRUE(t.log.hasInfo("SOCKS5 server is allowing no authentication."));
        EXPECT_TRUE(t.echoes());
    }
}

TEST_F(ProxyRoads, Socks5UserAndPassword)
{
    ProxyPeer ms;
    ASSERT_TRUE(startMicrosocks(ms, "alice", "s0cks-Secret")) << ms.error;
    Tunnel good;
    setSocks(good.settings, 5, ms.port, "alice", "s0cks-Secret");
    ASSERT_TRUE(good.connect("127.0.0.1", m_echoPort)) << allOf(good.log);
    EXPECT_TRUE(good.log.hasInfo("SOCKS5 server selected username/password authentication."));
    EXPECT_TRUE(good.echoes());

    Tunnel wrong;
    setSocks(wrong.settings, 5, ms.port, "alice", "not-it");
    EXPECT_FALSE(wrong.connect("127.0.0.1", m_echoPort));
    EXPECT_TRUE(wrong.log.hasError("SOCKS5 server rejected username/password"));
    EXPECT_TRUE(wrong.sock->isSocketInvalid());

    // A user name without a password offers no authentication, which this server refuses.
    Tunnel half;
    setSocks(half.settings, 5, ms.port, "alice", "");
    EXPECT_FALSE(half.connect("127.0.0.1", m_echoPort));
    EXPECT_TRUE(half.log.hasInfo("No SOCKS5 username and/or password, requesting No-Authentication..."));
}

TEST_F(ProxyRoads, Socks5RefusesBadNumericTargetBeforeConnecting)
{
    Tunnel t;
    setSocks(t.settings, 5, PeerProcess::freePort());
    EXPECT_FALSE(t.connect("10.1.2", m_echoPort));
    EXPECT_TRUE(t.log.hasError("Invalid SOCKS5 destination IP address"));
    EXPECT_FALSE(t.log.hasError("Failed to connect to SOCKS5 server."));
}

TEST_F(ProxyRoads, Socks4GrantedAndRefused)
{
    const int blocked = PeerProcess::freePort();
    ProxyPeer d;
    ASSERT_TRUE(startDanted(d, m_dir, blocked)) << d.error;
    for (const char *target : {"127.0.0.1", "localhost"}) {
        Tunnel t;
        setSocks(t.settings, 4, d.port);
        ASSERT_TRUE(t.connect(target, m_echoPort)) << target << "\n" << allOf(t.log);
        EXPECT_TRUE(t.echoes());
    }
    Tunnel refused;
    setSocks(refused.settings, 4, d.port);
    EXPECT_FALSE(refused.connect("127.0.0.1", blocked));
    EXPECT_TRUE(refused.log.hasError("SOCKS4 connect request denied."));
    EXPECT_TRUE(refused.log.hasData("resultCode=91"));
}

struct ConnectCase {
    const char *name;
    const char *method;
    const char *password;
    bool ok;
    int basicLines; // requests that carried credentials
};

class TinyproxyConnect : public ProxyRoads, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(TinyproxyConnect, BasicRules)
{
    const ConnectCase &c = GetParam();
    ProxyPeer tp;
    ASSERT_TRUE(startTinyproxy(tp, m_dir, m_echoPort, "bob", "tiny-Pass")) << tp.error;
    _clsTls settings;
    setHttpProxy(settings, tp.port, c.method, "bob", c.password);
    ZandrelSocket sock;
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer target("127.0.0.1");
    EXPECT_EQ(HttpProxyClient::httpProxyConnect(false, sock, target, m_echoPort, 3000, settings, sp, log), c.ok)
        << allOf(log);
    if (c.ok) {
        uint32_t sent = 0;
        ASSERT_TRUE(sock.sockSend(reinterpret_cast<const unsigned char *>("ping"), 4, 0, false, 2000, sent, log, sp));
        unsigned char b[4];
        uint32_t n = 4;
        ASSERT_TRUE(sock.sockRecvN(b, n, false, 2000, sp, log));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 4), "ping");
    } else {
        // tinyproxy answers wrong credentials with 401, not a second 407.
        EXPECT_TRUE(log.hasError("Non-success CONNECT response.")) << allOf(log);
    }
    int redacted = 0;
    for (const std::string &d : log.data)
        if (d.rfind("connectRequest=", 0) == 0 && d.find("Proxy-Authorization: Basic ********") != std::string::npos)
            ++redacted;
    EXPECT_EQ(redacted, c.basicLines);
}

INSTANTIATE_TEST_SUITE_P(Cases, TinyproxyConnect,
                         ::testing::Values(ConnectCase{"BasicConfigured", "basic", "tiny-Pass", true, 1},
                                           ConnectCase{"RetryAfter407", "", "tiny-Pass", true, 1},
                                           ConnectCase{"WrongAfterRetry", "", "wrong", false, 1},
                                           ConnectCase{"ConfiguredWrong", "Basic", "wrong", false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProxyRoads, TinyproxyWithoutAuthenticationAndPortOutsideConnectPort)
{
    ProxyPeer tp;
    ASSERT_TRUE(startTinyproxy(tp, m_dir, m_echoPort)) << tp.error;
    _clsTls settings;
    setHttpProxy(settings, tp.port);
    SocketParams sp(nullptr);
    RecordingLog log;
    ZandrelSocket ok;
    StringBuffer target("127.0.0.1");
    EXPECT_TRUE(HttpProxyClient::httpProxyConnect(false, ok, target, m_echoPort, 3000, settings, sp, log));
    ZandrelSocket refused;
    EXPECT_FALSE(HttpProxyClient::httpProxyConnect(false, refused, target, m_echoPort + 1, 3000, settings, sp, log));
    EXPECT_TRUE(log.hasError("Non-success CONNECT response."));
}

struct StubCase {
    const char *name;
    const char *answers;
    bool ok;
    int requests;
};

class ConnectStub : public ProxyRoads, public ::testing::WithParamInterface<StubCase> {};

TEST_P(ConnectStub, AnswersReadWhole)
{
    const StubCase &c = GetParam();
    ProxyPeer stub;
    std::string record;
    ASSERT_TRUE(startConnectStub(stub, m_dir, c.answers, record)) << stub.error;
    _clsTls settings;
    setHttpProxy(settings, stub.port, "", "carol", "stub-Secret");
    ZandrelSocket sock;
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer target("example.test");
    EXPECT_EQ(HttpProxyClient::httpProxyConnect(false, sock, target, 80, 3000, settings, sp, log), c.ok)
        << allOf(log);
    if (c.requests == 2 && !c.ok) {
        EXPECT_EQ(sp.m_connectFailReason, 50);
    }
    const std::string requests = TempDir::read(record);
    // The first request carries no credentials; the retry after a 407 does (redacted in the log).
    EXPECT_EQ(requests.find("Proxy-Authorization: Basic Y2Fyb2w6c3R1Yi1TZWNyZXQ=") != std::string::npos,
              c.requests == 2);
    size_t count = 0;
    for (size_t at = requests.find("====="); at != std::string::npos; at = requests.find("=====", at + 1))
        ++count;
    EXPECT_EQ(count, static_cast<size_t>(c.requests)) << requests;
    // The authority form, also for port 80, in the request line and in Host.
    EXPECT_NE(requests.find("CONNECT example.test:80 HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(requests.find("Host: example.test:80\r\n"), std::string::npos);
    if (c.ok) {
        // The tunnel starts right after the answer: nothing of a body is left to read.
        uint32_t sent = 0;
        ASSERT_TRUE(sock.sockSend(reinterpret_cast<const unsigned char *>("abc"), 3, 0, false, 2000, sent, log, sp));
        unsigned char b[3];
        uint32_t n = 3;
        ASSERT_TRUE(sock.sockRecvN(b, n, false, 2000, sp, log));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(b), 3), "abc");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConnectStub,
    ::testing::Values(
        StubCase{"Chunked407ThenOk",
                 "HTTP/1.1 407 Proxy Authentication Required\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\n"
                 "Transfer-Encoding: chunked\\r\\n\\r\\n5\\r\\nhello\\r\\n0\\r\\n\\r\\n\n=====\n"
                 "HTTP/1.1 200 Connection established\\r\\n\\r\\n",
                 true, 2},
        StubCase{"Length407ThenOk",
                 "HTTP/1.1 407 Proxy Authentication Required\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\n"
                 "content-length: 11\\r\\n\\r\\nnot allowed\n=====\nHTTP/1.1 200 OK\\r\\nContent-Length: 0\\r\\n\\r\\n",
                 true, 2},
        StubCase{"Http10Ok", "HTTP/1.0 200\\r\\n\\r\\n", true, 1},
        StubCase{"OkInReasonTextIsNotOk", "HTTP/1.1 302 Moved 200 away\\r\\n\\r\\n", false, 1},
        StubCase{"GarbageStatusLine", "ICY 200 OK\\r\\n\\r\\n", false, 1},
        StubCase{"Http10ProxyAuthTwice",
                 "HTTP/1.0 407 Denied\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\n\\r\\n\n=====\n"
                 "HTTP/1.0 407 Denied\\r\\nProxy-Authenticate: Basic realm=\"x\"\\r\\n\\r\\n",
                 false, 2}),
    [](const auto &info) { return std::string(info.param.name); });

// A type-2 challenge made by a server-side NTLM object for the stub to send.
std::string ntlmChallenge()
{
    ClsNtlm *client = ClsNtlm::createClsNtlm();
    ClsNtlm *server = ClsNtlm::createClsNtlm();
    XString user("henry"), pw("x"), target("PROXY"), type1, type2;
    client->put_UserName(user);
    client->put_Password(pw);
    server->put_TargetName(target);
    LogNull log;
    client->genType1(type1, log);
    server->genType2(type1, type2, log);
    client->release();
    server->release();
    return type2.getUtf8();
}

struct NtlmCase {
    const char *name;
    const char *finalAnswer;
    bool ok;
    int reason;
};

class NtlmProxy : public ProxyRoads, public ::testing::WithParamInterface<NtlmCase> {};

TEST_P(NtlmProxy, ExchangeOnOneConnection)
{
    const NtlmCase &c = GetParam();
    const std::string challenge = ntlmChallenge();
    ASSERT_FALSE(challenge.empty());
    ProxyPeer stub;
    std::string record;
    const std::string answers = "HTTP/1.1 407 Proxy Authentication Required\\r\\nProxy-Authenticate: NTLM " +
                                challenge + "\\r\\nContent-Length: 4\\r\\n\\r\\ndeny\n=====\n" + c.finalAnswer;
    ASSERT_TRUE(startConnectStub(stub, m_dir, answers, record)) << stub.error;
    _clsTls settings;
    setHttpProxy(settings, stub.port, "NTLM", "henry", "Ntlm-Pw");
    ZandrelSocket sock;
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer target("example.test");
    EXPECT_EQ(HttpProxyClient::httpProxyConnect(false, sock, target, 443, 3000, settings, sp, log), c.ok)
        << allOf(log);
    EXPECT_EQ(sp.m_connectFailReason, c.reason);
    const std::string requests = TempDir::read(record);
    const size_t type3At = requests.rfind("Proxy-Authorization: NTLM ");
    ASSERT_NE(type3At, std::string::npos) << requests;
    XString type3(requests.substr(type3At + 26, requests.find("\r\n", type3At) - type3At - 26).c_str());
    // The authenticate message names the user, and no log line holds it or the password.
    ClsNtlm *server = ClsNtlm::createClsNtlm();
    DataBuffer lm, nt;
    XString domain, user, workstation;
    uint32_t flags = 0;
    LogNull quiet;
    EXPECT_TRUE(server->parseType3(type3, lm, nt, domain, user, workstation, flags, quiet));
    server->release();
    EXPECT_STREQ(user.getUtf8(), "henry");
    const std::string all = allOf(log);
    EXPECT_EQ(all.find(type3.getUtf8()), std::string::npos);
    EXPECT_EQ(all.find("Ntlm-Pw"), std::string::npos);
    EXPECT_NE(all.find("Proxy-Authorization: NTLM ********"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NtlmProxy,
    ::testing::Values(NtlmCase{"Established", "HTTP/1.1 200 Connection established\\r\\n\\r\\n", true, 0},
                      NtlmCase{"Http10Established", "HTTP/1.0 200\\r\\n\\r\\n", true, 0},
                      NtlmCase{"Http10ProxyAuthIsNoSuccess", "HTTP/1.0 407 Denied\\r\\nContent-Length: 0\\r\\n\\r\\n",
                               false, 50},
                      NtlmCase{"RedirectIsNoSuccess", "HTTP/1.1 302 Found\\r\\nContent-Length: 0\\r\\n\\r\\n", false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProxyRoads, NtlmOnlyOfferSwitchesFromBasic)
{
    const std::string challenge = ntlmChallenge();
    ProxyPeer stub;
    std::string record;
    const std::string answers =
        "HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: NTLM\\r\\nContent-Length: 0\\r\\n\\r\\n\n=====\n"
        "HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: NTLM " + challenge + "\\r\\nContent-Length: 0\\r\\n\\r\\n\n=====\n"
        "HTTP/1.1 200 OK\\r\\n\\r\\n";
    ASSERT_TRUE(startConnectStub(stub, m_dir, answers, record)) << stub.error;
    _clsTls settings;
    setHttpProxy(settings, stub.port, "Basic", "ivan", "Basic-Pw");
    ZandrelSocket sock;
    SocketParams sp(nullptr);
    RecordingLog log;
    StringBuffer target("example.test");
    EXPECT_TRUE(HttpProxyClient::httpProxyConnect(false, sock, target, 443, 3000, settings, sp, log)) << allOf(log);
    EXPECT_TRUE(log.hasInfo("Re-trying with NTLM proxy authentication..."));
    const std::string requests = TempDir::read(record);
    EXPECT_NE(requests.find("Proxy-Authorization: Basic"), std::string::npos);
    EXPECT_NE(requests.find("Proxy-Authorization: NTLM"), std::string::npos);
}

// The passwords of every proxy road, and their base64 forms, reach no
// rendering of the object's log and not its debug log file.
struct SecretRoad {
    const char *name;
    const char *secret;
    const char *base64; // of user:password where the road sends that
};

class SecretsStayOut : public ProxyRoads, public ::testing::WithParamInterface<SecretRoad> {};

TEST_P(SecretsStayOut, OfEveryRendering)
{
    const SecretRoad &road = GetParam();
    ProxyPeer peer;
    std::string record;
    _clsTls settings;
    const std::string road_ = road.name;
    if (road_ == "Socks5") {
        ASSERT_TRUE(startMicrosocks(peer, "erin", road.secret)) << peer.error;
        setSocks(settings, 5, peer.port, "erin", road.secret);
    } else if (road_ == "ConnectBasic") {
        ASSERT_TRUE(startTinyproxy(peer, m_dir, m_echoPort, "frank", road.secret)) << peer.error;
        setHttpProxy(settings, peer.port, "basic", "frank", road.secret);
    } else {
        ASSERT_TRUE(startConnectStub(peer, m_dir,
                                     "HTTP/1.1 407 Auth\\r\\nProxy-Authenticate: Basic realm=\"r\"\\r\\n\\r\\n\n=====\n"
                                     "HTTP/1.1 200 OK\\r\\n\\r\\n",
                                     record))
            << peer.error;
        setHttpProxy(settings, peer.port, "", "gina", road.secret);
    }
    const std::string debugFile = m_dir.path() + "/debug.log";
    XString debugPath(debugFile.c_str());
    settings.put_DebugLogPath(debugPath);
    settings.put_VerboseLogging(true);
    settings.enterMethod("Connect");
    LogBase &log = settings.log();
    SocketParams sp(nullptr);
    ZandrelSocket sock;
    StringBuffer target("127.0.0.1");
    const bool ok = settings.hasHttpProxy()
                        ? HttpProxyClient::httpProxyConnect(false, sock, target, m_echoPort, 3000, settings, sp, log)
                        : SocksClient::Socks5Connect(sock, target, m_echoPort, 3000, settings, sp, log);
    settings.httpProxyInfo(log);
    log.leaveContext();
    EXPECT_TRUE(ok);
    XString text, xml, html;
    settings.get_LastLogText(text);
    settings.get_LastLogXml(xml);
    settings.get_LastLogHtml(html);
    XString none;
    settings.put_DebugLogPath(none);
    for (const std::string &all : {std::string(text.getUtf8()), std::string(xml.getUtf8()), std::string(html.getUtf8()),
                                   TempDir::read(debugFile)}) {
        EXPECT_EQ(all.find(road.secret), std::string::npos) << all;
        if (road.base64) {
            EXPECT_EQ(all.find(road.base64), std::string::npos) << all;
        }
    }
    EXPECT_FALSE(TempDir::read(debugFile).empty()) << "the debug log file was not written";
}

INSTANTIATE_TEST_SUITE_P(Roads, SecretsStayOut,
                         ::testing::Values(SecretRoad{"Socks5", "Sock5-Pw", nullptr},
                                           SecretRoad{"ConnectBasic", "Tiny-Pw", "ZnJhbms6VGlueS1Qdw=="},
                                           SecretRoad{"ConnectRetryAfter407", "Stub-Pw", "Z2luYTpTdHViLVB3"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProxyText, StatusLinesAndRedaction)
{
    const struct {
        const char *line;
        int code;
    } rows[] = {{"HTTP/1.1 200 Connection established", 200}, {"HTTP/1.0 200", 200},
                {"HTTP/1.1 407 Proxy Authentication Required", 407}, {"HTTP/1.1 2000 x", -1},
                {"HTTP/2 200", -1}, {"xHTTP/1.1 200 OK", -1}, {"HTTP/1.1  200 OK", -1}};
    for (const auto &r : rows)
        EXPECT_EQ(HttpProxyClient::parseStatusCode(StringBuffer(r.line)), r.code) << r.line;
    StringBuffer req("CONNECT a:1 HTTP/1.1\r\nproxy-authorization: NTLM TlRMTVNTUAAB\r\nHost: a:1\r\n");
    HttpProxyClient::redactProxyAuthorization(req);
    EXPECT_STREQ(req.getString(), "CONNECT a:1 HTTP/1.1\r\nproxy-authorization: NTLM ********\r\nHost: a:1\r\n");
}

} // namespace

namespace {

// The user's proxy from http_proxy, through the registry stand-in, carries a
// tunnel to an outside name; loopback targets go direct.
TEST_F(ProxyRoads, EnvironmentProxyTunnelsOutsideNamesOnly)
{
    ProxyPeer stub;
    std::string record;
    ASSERT_TRUE(startConnectStub(stub, m_dir, "HTTP/1.1 200 Connection established\\r\\n\\r\\n", record)) << stub.error;
    setenv("ZANDREL_REGISTRY_DIR", m_dir.path().c_str(), 1);
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(stub.port) + "/").c_str(), 1);
    XString method("digest");
    Tunnel outside;
    outside.settings.put_UseIeProxy(true);
    outside.settings.put_HttpProxyAuthMethod(method);
    const bool viaProxy = outside.connect("www.example.test", 80);
    Tunnel local;
    local.settings.put_UseIeProxy(true);
    local.settings.put_HttpProxyAuthMethod(method);
    const bool direct = local.connect("localhost", m_echoPort);
    unsetenv("http_proxy");
    unsetenv("ZANDREL_REGISTRY_DIR");
    ASSERT_TRUE(viaProxy) << allOf(outside.log);
    EXPECT_TRUE(outside.echoes());
    EXPECT_NE(TempDir::read(record).find("CONNECT www.example.test:80 HTTP/1.1"), std::string::npos);
    ASSERT_TRUE(direct) << allOf(local.log);
    EXPECT_TRUE(local.echoes());
    EXPECT_EQ(TempDir::read(record).find("localhost"), std::string::npos);
}

} // namespace
