// https through the whole HTTP client against a Python HTTPS server with a
// test CA's certificate: bodies arrive intact, connections are reused, and a
// server that cannot be verified gets no request at all.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/ProxyPeers.h"
#include "tests/net/tls/TlsPkiSuite.h"

namespace {

// Fetches files, posts JSON and goes through proxies over https, with one peer process per case
// and the suite's shared directory holding both the certificates and the served files.
// SetUpTestSuite writes those files once, and each test then starts a peer with the certificate it
// names, builds URLs with url and checks what came back. After a client is done, stats asks the
// peer how many connections and requests it saw, which is how reuse and refusal are proved from
// the server's side. The activated roots are shared state, so a test that empties them has to put
// the CA back.
class Https : public tlstest::PkiSuite {
protected:
    static void SetUpTestSuite()
    {
        PkiSuite::SetUpTestSuite();
        std::ofstream(s_dir->file("hello.txt")) << "hello over tls\n";
        std::string big;
        // The lines add up to 318890 bytes. A TLS record carries at most 16384 bytes of plain
        // text, so this body needs at least 20 records.
        for (int i = 0; i < 30000; ++i)
            big += "line " + std::to_string(i) + "\n";
        std::ofstream(s_dir->file("big.txt")) << big;
    }
    static std::string url(int port, const char *host, const char *path)
    {
        return std::string("https://") + host + ":" + std::to_string(port) + path;
    }
    // Uses a client of its own, so the question adds one connection to the count, while its
    // request is not among those reported.
    static std::string stats(int port)
    {
        ClsHttp *http = ClsHttp::createNew();
        // The question must work whichever certificate the peer shows and whether or not the CA is
        // trusted at that moment.
        http->put_RequireSslCertVerify(false);
        XString u(url(port, "127.0.0.1", "/stats").c_str()), out;
        http->QuickGetStr(u, out, nullptr);
        http->release();
        return out.getUtf8();
    }
};

// Reads in binary mode so that bytes are compared as they are. A file that cannot be opened gives
// an empty string.
std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Https, BodiesArriveIntactOverOneConnection)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "rsa");
    ASSERT_GT(port, 0) << "the HTTPS peer did not start: " << peer.stderrText();
    ClsHttp *http = ClsHttp::createNew();
    XString u(url(port, "localhost", "/hello.txt").c_str()), out;
    EXPECT_TRUE(http->QuickGetStr(u, out, nullptr));
    EXPECT_EQ(std::string(out.getUtf8()), "hello over tls\n");
    // A body of many records, to a file.
    XString big(url(port, "localhost", "/big.txt").c_str()), path(s_dir->file("got.txt").c_str());
    EXPECT_TRUE(http->Download(big, path, nullptr));

    // big.txt is not empty, so a download that left no file would fail here too.
    EXPECT_EQ(fileText(s_dir->file("got.txt")), fileText(s_dir->file("big.txt")));
    XString post(url(port, "localhost", "/echo").c_str()), json("{\"a\":[1,2,3]}");
    ClsHttpResponse *resp = http->PostJson(post, json, nullptr);
    ASSERT_NE(resp, nullptr);
    XString body;
    resp->BodyStr(body);
    EXPECT_EQ(std::string(body.getUtf8()), "{\"a\":[1,2,3]}");
    resp->release();
    XString neg;
    http->get_NegotiatedTlsVersion(neg);
    EXPECT_EQ(std::string(neg.getUtf8()), "TLS 1.2");
    // Released before the peer is asked, so the two connections counted below are this client's
    // and the one stats opens.
    http->release();
    // The pool kept the TLS connection: three requests over one connection, and the question's own.
    EXPECT_EQ(stats(port), "connections=2 requests=3");
}

// TLS starts after the tunnel: through tinyproxy's CONNECT and microsocks' SOCKS5.
TEST_F(Https, ThroughConnectAndSocksProxies)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "rsa");
    ASSERT_GT(port, 0) << peer.stderrText();
    ::TempDir proxyDir;
    ProxyPeer connect, socks;
    ASSERT_TRUE(startTinyproxy(connect, proxyDir, port)) << connect.error;
    ASSERT_TRUE(startMicrosocks(socks)) << socks.error;
    XString local("127.0.0.1"), u(url(port, "localhost", "/hello.txt").c_str());
    {
        // Each proxy gets a client of its own, so neither the proxy settings nor a pooled
        // connection carries over from one to the other.
        ClsHttp *http = ClsHttp::createNew();
        http->put_HttpProxyHostname(local);
        http->put_HttpProxyPort(connect.port);
        XString out;
        EXPECT_TRUE(http->QuickGetStr(u, out, nullptr));
        EXPECT_EQ(std::string(out.getUtf8()), "hello over tls\n");
        http->release();
    }
    ClsHttp *http = ClsHttp::createNew();
    http->put_SocksHostname(local);
    http->put_SocksPort(socks.port);
    http->put_SocksVersion(5);
    XString out;
    EXPECT_TRUE(http->QuickGetStr(u, out, nullptr));
    EXPECT_EQ(std::string(out.getUtf8()), "hello over tls\n");
    http->release();
}

TEST_F(Https, UnverifiedServersGetNoRequest)
{
    struct Row {
        const char *what;
        const char *cert;
        bool trustCa;
    };
    // Each row breaks one condition. The second uses the same certificate that the tests above
    // accept, so only the missing root can make it fail.
    const Row rows[] = {
        {"untrusted self-signed", "self", true},
        {"root not trusted", "rsa", false},
        {"wrong host", "other", true},
        {"expired", "expired", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied before the client is created and its first request is made; the end of the loop
        // body restores the CA.
        if (!r.trustCa)
            tlstest::activateRootDers({});
        PeerProcess peer;
        const int port = startHttpsPeer(peer, r.cert);
        ASSERT_GT(port, 0) << peer.stderrText();
        ClsHttp *http = ClsHttp::createNew();
        XString u(url(port, "localhost", "/hello.txt").c_str()), out;
        EXPECT_FALSE(http->QuickGetStr(u, out, nullptr));
        XString logText;
        http->get_LastLogText(logText);
        EXPECT_NE(std::string(logText.getUtf8()).find("Server certificate verification failed. (1)"),
                  std::string::npos);
        // Asked for, the caller gets through without checks.
        http->put_RequireSslCertVerify(false);
        // The same client and URL now succeed, which shows that the peer was able to answer and
        // that the refusal came from the check alone.
        EXPECT_TRUE(http->QuickGetStr(u, out, nullptr));
        EXPECT_EQ(std::string(out.getUtf8()), "hello over tls\n");
        http->release();
        // Only the unchecked request is counted; had the refused one been sent, this would read
        // requests=2. The connection count before it is cut off, since the refused handshake may
        // count there.
        EXPECT_EQ(stats(port).substr(stats(port).find("requests=")), "requests=1");
        // Put back for the next row and for later tests, which expect the CA to be trusted.
        tlstest::activateRootDers({tlstest::readFileBytes(s_dir->file("ca.der"))});
    }
}

} // namespace
