// Connection settings: normalised values and the choice of the HTTP proxy
// (configured, registry system proxy, or the environment's).
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/socket/EnvironmentProxy.h"
#include "net/socket/TcpSettings.h"
#include "os/ZdRegistry.h"
#include "tests/os/RecordingLog.h"
#include "tests/support/TempDir.h"

namespace {

TEST(TcpSettings, NormalisesValues)
{
    _clsTcp s;
    s.put_ConnectTimeout(45);
    EXPECT_EQ(s.get_ConnectTimeoutMs(), 45000);
    s.put_ConnectTimeoutMs(1999);
    EXPECT_EQ(s.get_ConnectTimeout(), 1);
    s.put_SoSndBuf(0);
    EXPECT_TRUE(s.sendBufIsDefault());
    s.put_SoSndBuf(8192);
    EXPECT_FALSE(s.sendBufIsDefault());
    s.put_SocksVersion(3);
    EXPECT_EQ(s.get_SocksVersion(), 0);
    s.put_SocksVersion(5);
    EXPECT_EQ(s.get_SocksVersion(), 5);

    XString proxy("HTTPS://Proxy.Example.COM/");
    s.put_HttpProxyHostname(proxy);
    XString out;
    s.get_HttpProxyHostname(out);
    EXPECT_STREQ(out.getUtf8(), "proxy.example.com");

    XString ip("  http://10.1.2.3/ \r\n");
    s.put_ClientIpAddress(ip);
    EXPECT_TRUE(s.clientIpAddress().equals("10.1.2.3"));
    XString capital("HTTP://10.1.2.3");
    s.put_ClientIpAddress(capital);
    EXPECT_TRUE(s.clientIpAddress().equals("HTTP:10.1.2.3"));

    s.put_HttpProxyPort(0);
    EXPECT_FALSE(s.hasHttpProxy());
}

struct ProxyTextCase {
    const char *text;
    const char *host;
    int32_t port;
};

class ProxyText : public ::testing::TestWithParam<ProxyTextCase> {};

TEST_P(ProxyText, HostAndPort)
{
    _clsHttpProxyClient c;
    c.setHttpProxyFromText(GetParam().text);
    XString h;
    c.get_HttpProxyHostname(h);
    EXPECT_STREQ(h.getUtf8(), GetParam().host);
    EXPECT_EQ(c.get_HttpProxyPort(), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Texts, ProxyText,
                         ::testing::Values(ProxyTextCase{"proxy", "proxy", 80}, ProxyTextCase{"proxy:0", "proxy", 80},
                                           ProxyTextCase{"proxy: 3128", "proxy", 3128},
                                           ProxyTextCase{"proxy:-5", "proxy", 80},
                                           ProxyTextCase{"proxy:65535", "proxy", 65535},
                                           // Past 65535 the port stays out of range instead of wrapping.
                                           ProxyTextCase{"proxy:73727", "proxy", 65536},
                                           ProxyTextCase{"proxy:4294975487", "proxy", 65536}));

// Each test gets its own registry folder and a clean proxy environment.
class SystemProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZANDREL_REGISTRY_DIR", m_dir.path().c_str(), 1);
        for (const char *v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "HTTP_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(v);
    }
    void TearDown() override
    {
        unsetenv("ZANDREL_REGISTRY_DIR");
        for (const char *v : {"http_proxy", "https_proxy", "no_proxy"})
            unsetenv(v);
    }
    void setRegistry(const char *server, const char *enable)
    {
        RecordingLog log;
        auto key = ZD_Registry::createCurrentUserKeyPath(
            "Software/Microsoft/Windows/CurrentVersion/Internet Settings", &log);
        ASSERT_TRUE(key);
        ZD_Registry::setStringValue(key, "ProxyServer", server);
        ZD_Registry::setStringValue(key, "ProxyEnable", enable);
        ZD_Registry::closeKey(key);
    }
    zdtest::TempDir m_dir;
};

TEST_F(SystemProxy, PerSchemeRegistryValueIsKept)
{
    setRegistry("http=a.example:8080;https=b.example:8443", "1");
    _clsHttpProxyClient c;
    c.put_UseIeProxy(true);
    RecordingLog log;
    StringBuffer host;
    int32_t port = 0;
    c.getHttpProxyHostAndPort(true, host, port, log);
    EXPECT_TRUE(host.equals("b.example"));
    EXPECT_EQ(port, 8443);
    c.getHttpProxyHostAndPort(false, host, port, log);
    EXPECT_TRUE(host.equals("b.example"));
}

TEST_F(SystemProxy, DisabledRegistryProxyIsIgnored)
{
    setRegistry("a.example:8080", "0");
    _clsHttpProxyClient c;
    c.put_UseIeProxy(true);
    RecordingLog log;
    StringBuffer host;
    int32_t port = 0;
    c.getHttpProxyHostAndPort(false, host, port, log);
    EXPECT_TRUE(host.isEmpty());
}

struct EnvCase {
    const char *name;
    const char *target;
    const char *noProxy;
    bool proxied;
};

class EnvironmentRoad : public SystemProxy, public ::testing::WithParamInterface<EnvCase> {};

TEST_P(EnvironmentRoad, NoProxyAndLoopbackGoDirect)
{
    const EnvCase &c = GetParam();
    setenv("http_proxy", "http://user:secret@proxy.example:3128/", 1);
    if (c.noProxy)
        setenv("no_proxy", c.noProxy, 1);
    _clsHttpProxyClient client;
    client.put_UseIeProxy(true);
    RecordingLog log;
    StringBuffer host;
    int32_t port = 0;
    client.getHttpProxyHostAndPort(false, c.target, host, port, log);
    if (c.proxied) {
        EXPECT_TRUE(host.equals("proxy.example")) << host.getString();
        EXPECT_EQ(port, 3128);
    } else {
        EXPECT_TRUE(host.isEmpty()) << host.getString();
    }
    // The environment's proxy is chosen per target, never stored.
    XString stored;
    client.get_HttpProxyHostname(stored);
    EXPECT_TRUE(stored.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, EnvironmentRoad,
    ::testing::Values(EnvCase{"Plain", "www.example.org", nullptr, true},
                      EnvCase{"Loopback127", "127.8.9.1", nullptr, false},
                      EnvCase{"LoopbackName", "LOCALHOST", nullptr, false},
                      EnvCase{"LoopbackV6", "[::1]", nullptr, false},
                      EnvCase{"ExactName", "intra.example", "other, intra.example", false},
                      EnvCase{"SuffixNoDot", "a.b.corp.example", "corp.example", false},
                      EnvCase{"SuffixDot", "x.corp.example", ".corp.example", false},
                      EnvCase{"SuffixIsNotSubstring", "evilcorp.example", "corp.example", true},
                      EnvCase{"Star", "anything.example", "*", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SystemProxy, HttpsUsesHttpsProxyVariable)
{
    setenv("https_proxy", "secure.example:8443", 1);
    setenv("http_proxy", "plain.example:3128", 1);
    _clsHttpProxyClient c;
    c.put_UseIeProxy(true);
    RecordingLog log;
    StringBuffer host;
    int32_t port = 0;
    c.getHttpProxyHostAndPort(true, "www.example.org", host, port, log);
    EXPECT_TRUE(host.equals("secure.example"));
    EXPECT_EQ(port, 8443);
}

} // namespace
