// https through the public HTTP class against Python's ssl server with the
// TLS tests' CA: request bodies of one record and of many arrive whole at a
// server that answers only after the whole body, and a server whose
// certificate names only localhost is reached, and told, under that name.
#include <gtest/gtest.h>

#include <string>

#include "api/ZdByteData.h"
#include "api/ZdHttp.h"
#include "api/ZdString.h"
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

} // namespace
