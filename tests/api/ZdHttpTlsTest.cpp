// https through the public HTTP class against Python's ssl server with the
// TLS tests' CA: request bodies of one record and of many arrive whole at a
// server that answers only after the whole body, and a server whose
// certificate names only localhost is reached, and told, under that name.
// An early refusal of an upload reaches the caller, from that server and from nginx.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "api/ZdString.h"
#include "tests/http/auth/AuthTestSupport.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsPkiSuite.h"

namespace {

class ZdHttpTls : public tlstest::PkiSuite {
protected:
    static std::string url(const char *host, int port, const char *path)
    {
        return std::string("https://") + host + ":" + std::to_string(port) + path;
    }
};

// One full record, one byte more, and many records: the server echoes the
// body only once all of it came, so nothing arrives while the body goes out.
TEST_F(ZdHttpTls, PostBodiesOfOneRecordAndMoreArriveWhole)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "rsa");
    ASSERT_GT(port, 0) << "the HTTPS peer did not start: " << peer.stderrText();
    ZdHttp http;
    const std::string target = url("127.0.0.1", port, "/echo");
    for (uint32_t size : {16384u, 16385u, 1048576u}) {
        SCOPED_TRACE(size);
        std::string body(size, '\0');
        for (uint32_t i = 0; i < size; ++i)
            body[i] = char('a' + (i * 7 + i / 26) % 26);
        ZdByteData data;
        ASSERT_TRUE(data.append(reinterpret_cast<const unsigned char *>(body.data()), size));
        ZdString out;
        EXPECT_TRUE(http.PostBinary(target.c_str(), data, "text/plain", false, false, out)) << http.lastLogText();
        const std::string got = out.getUtf8();
        EXPECT_EQ(got.size(), body.size());
        EXPECT_TRUE(got == body) << "the body came back changed";
    }
}

// The reference identity is the name asked for: localhost, also in server_name.
TEST_F(ZdHttpTls, LocalhostIsCheckedAsTheNameLocalhost)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "lhonly");
    ASSERT_GT(port, 0) << "the HTTPS peer did not start: " << peer.stderrText();
    ZdHttp http;
    ZdString sni;
    EXPECT_TRUE(http.QuickGetStr(url("localhost", port, "/sni").c_str(), sni)) << http.lastLogText();
    EXPECT_STREQ(sni.getUtf8(), "localhost");
    // The address itself is not a name the certificate holds.
    ZdHttp byAddress;
    ZdString refused;
    EXPECT_FALSE(byAddress.QuickGetStr(url("127.0.0.1", port, "/sni").c_str(), refused));
}

// A server that answers while the client's send waits on full buffers, then
// resets: the send fails, and the answer that came before the reset is read
// from the records still in the socket.
TEST_F(ZdHttpTls, AnswerBeforeAResetDuringTheBodyIsKept)
{
    PeerProcess peer;
    const int port = startHttpsPeer(peer, "rsa");
    ASSERT_GT(port, 0) << "the HTTPS peer did not start: " << peer.stderrText();
    const std::string body(16 << 20, 'x');
    ZdByteData data;
    ASSERT_TRUE(data.append(reinterpret_cast<const unsigned char *>(body.data()), uint32_t(body.size())));
    ZdHttp http;
    ZdString out;
    EXPECT_FALSE(http.PostBinary(url("127.0.0.1", port, "/refuse").c_str(), data, "text/plain", false, false, out));
    EXPECT_EQ(http.get_LastStatus(), 413) << http.lastLogText();
    EXPECT_STREQ(http.lastResponseBody(), "too large");
}

// nginx refuses a body over 1k at /big as soon as it has the header: the
// 413 record and its close_notify come while the body still goes out, and
// nginx closes with the rest unread, so our later sends meet a reset. The
// answer must come through whatever the send met, every time, as it does
// over plain http.
TEST_F(ZdHttpTls, EarlyRefusalOfAnUploadReachesTheCaller)
{
    for (const bool tls : {true, false}) {
        SCOPED_TRACE(tls ? "https" : "http");
        authtest::BackgroundFixture nginx;
        std::vector<std::string> args = {nginx.path("w"), "60"};
        if (tls) {
            args.push_back(s_dir->file("rsa.pem"));
            args.push_back(s_dir->file("rsa.key"));
        }
        ASSERT_TRUE(nginx.start("nginx_peer.py", "serve", args)) << "nginx-light is needed (tools/setup-debian.sh)";
        const std::string target = (tls ? "https" : "http") + std::string("://127.0.0.1:") +
                                   std::to_string(nginx.port()) + "/big";
        for (uint32_t size : {20000u, 1048576u}) {
            const std::string body(size, 'x');
            ZdByteData data;
            ASSERT_TRUE(data.append(reinterpret_cast<const unsigned char *>(body.data()), size));
            for (int round = 0; round < 10; ++round) {
                SCOPED_TRACE(testing::Message() << size << " bytes, round " << round);
                ZdHttp http;
                ZdString out;
                // A status of 400 and above fails the call; the answer stays in the last response.
                EXPECT_FALSE(http.PostBinary(target.c_str(), data, "text/plain", false, false, out));
                EXPECT_EQ(http.get_LastStatus(), 413) << http.lastLogText();
                const std::string answer = http.lastResponseBody();
                EXPECT_NE(answer.find("<h1>413 Request Entity Too Large</h1>"), std::string::npos) << answer;
            }
        }
    }
}

} // namespace
