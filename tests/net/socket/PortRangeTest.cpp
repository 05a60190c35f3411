// Ports outside 1..65535 never reach a socket as another port: not as the
// port of a direct connect, nor as the port of an HTTP proxy or SOCKS server,
// nor as the target port a SOCKS or CONNECT request carries in 16 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/socket/PortNumber.h"
#include "net/socket/Socket2.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/LoopbackListener.h"
#include "tests/net/NetTestSupport.h"

namespace {

// Numbers that a 16-bit narrowing turns into port.
std::vector<int32_t> wrappingTo(int port)
{
    return {65536 + port, 3 * 65536 + port, port - 65536, static_cast<int32_t>(0x80000000u + uint32_t(port))};
}

TEST(PortRange, DigitsStopPastTheRange)
{
    const struct {
        const char *text;
        int32_t port;
    } rows[] = {{"8080", 8080}, {"65535", 65535}, {"0", 0}, {"", 0}, {"x80", 0}, {"+80", 0}, {" 80", 0},
                {"-1", 0}, {"00080/x", 80}, {"65536", 65536}, {"99999999", 65536},
                {"4294975487", 65536}, {"000000000000000000008191", 8191}};
    for (const auto &r : rows)
        EXPECT_EQ(parsePortDigits(r.text), r.port) << r.text;
    EXPECT_EQ(parsePortDigits(nullptr), 0);
}

TEST(PortRange, ConnectRefusesPortsOutsideTheRange)
{
    LoopbackListener wrapped;
    ASSERT_TRUE(wrapped.listening());
    std::vector<int32_t> ports = wrappingTo(wrapped.port());
    ports.push_back(0);
    for (const char *host : {"127.0.0.1", "::ffff:127.0.0.1"}) {
        for (int32_t port : ports) {
            SCOPED_TRACE(std::string(host) + " port " + std::to_string(port));
            PlainConnection c;
            c.settings.put_ConnectTimeoutMs(2000);
            EXPECT_FALSE(c.connect(host, port));
            EXPECT_TRUE(c.log.hasError("Port out of range"));
            EXPECT_TRUE(c.log.hasData("port=" + std::to_string(port)));
            EXPECT_FALSE(wrapped.connected());
        }
    }
}

TEST(PortRange, TopPortStillConnects)
{
    LoopbackListener top(kMaxPortNumber);
    PlainConnection c;
    c.settings.put_ConnectTimeoutMs(2000);
    const bool ok = c.connect("127.0.0.1", kMaxPortNumber);
    EXPECT_FALSE(c.log.hasError("Port out of range"));
    // Another program may hold the port; then the connect was at least tried.
    if (!top.listening())
        GTEST_SKIP() << "127.0.0.1:65535 is taken";
    EXPECT_TRUE(ok);
    EXPECT_TRUE(top.connected(2000));
}

struct ProxyRow {
    const char *what;
    int socksVersion;  // 0: an HTTP proxy, with CONNECT as for TLS
};
const ProxyRow kProxies[] = {{"SOCKS4", 4}, {"SOCKS5", 5}, {"HTTP CONNECT", 0}};

void setProxy(_clsTls &s, const ProxyRow &row, int32_t port)
{
    XString local("127.0.0.1");
    if (row.socksVersion) {
        s.put_SocksVersion(row.socksVersion);
        s.put_SocksHostname(local);
        s.put_SocksPort(port);
    } else {
        s.put_HttpProxyHostname(local);
        s.put_HttpProxyPort(port);
    }
}

struct Tunnel {
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;
    Socket2 *sock = Socket2::createNewSocket2(0);

    Tunnel()
    {
        sock->addRef();
        settings.put_ConnectTimeoutMs(2000);
    }
    ~Tunnel() { sock->release(); }
    bool connect(const ProxyRow &row, int32_t port)
    {
        StringBuffer h("127.0.0.1");
        return sock->socket2Connect(h, port, row.socksVersion == 0, settings, 2000, sp, log);
    }
};

// A proxy port past the range is refused at the connect; a target port past
// it before the proxy is asked, which would read the 16 bits of a SOCKS
// request, or the number of a CONNECT line, its own way.
TEST(PortRange, ProxyOrTunnelTargetPortPastTheRangeReachesNoListener)
{
    LoopbackListener wrapped, proxy, target;
    ASSERT_TRUE(wrapped.listening() && proxy.listening() && target.listening());
    for (const ProxyRow &row : kProxies) {
        for (int32_t port : wrappingTo(wrapped.port())) {
            for (bool badTarget : {false, true}) {
                SCOPED_TRACE(std::string(row.what) + (badTarget ? " target port " : " proxy port ") +
                             std::to_string(port));
                Tunnel t;
                setProxy(t.settings, row, badTarget ? proxy.port() : port);
                EXPECT_FALSE(t.connect(row, badTarget ? port : target.port()));
                EXPECT_TRUE(t.log.hasError("Port out of range"));
                EXPECT_TRUE(t.log.hasData((badTarget ? "targetPort=" : "port=") + std::to_string(port)));
                EXPECT_FALSE(wrapped.connected());
                EXPECT_FALSE(proxy.connected(0));
                EXPECT_FALSE(target.connected(0));
            }
        }
    }
}

} // namespace
