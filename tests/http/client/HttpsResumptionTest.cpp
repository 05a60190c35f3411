// TLS session resumption through the HTTP client: OpenSSL's s_server (with
// its session cache) answers each request with its status page, which says
// "New" or "Reused", and closes the connection after it. The next request to
// the host resumes the session, also after CloseAllConnections.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsTestPki.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/support/TempDir.h"

namespace {

class HttpsResumption : public ::testing::Test {
protected:
    void SetUp() override
    {
        tlstest::makeTestPki(m_dir.path().string());
        tlstest::activateRootDers({tlstest::readFileBytes(m_dir.file("ca.der"))});
        ASSERT_TRUE(m_server.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-tls1_2", "-cert",
                                    m_dir.file("rsa.pem"), "-key", m_dir.file("rsa.key")}) &&
                    (m_port = m_server.readPort()) > 0)
            << "openssl s_server did not start: " << m_server.stderrText();
        m_http = ClsHttp::createNew();
    }
    void TearDown() override
    {
        if (m_http)
            m_http->release();
        tlstest::activateRootDers({});
    }

    // The status page's line that names the session and the version, e.g. "Reused, TLSv1.2,".
    std::string sessionLine(const char *host)
    {
        XString url(("https://" + std::string(host) + ":" + std::to_string(m_port) + "/").c_str()), page;
        if (!m_http->QuickGetStr(url, page, nullptr))
            return "request failed";
        const std::string text = page.getUtf8();
        for (const char *kind : {"New, ", "Reused, "}) {
            const size_t at = text.find(kind);
            if (at != std::string::npos)
                return text.substr(at, text.find(',', at + std::string(kind).size()) - at);
        }
        return "no session line in: " + text.substr(0, 300);
    }

    zdtest::TempDir m_dir;
    PeerProcess m_server;
    int m_port = 0;
    ClsHttp *m_http = nullptr;
};

TEST_F(HttpsResumption, TheNextRequestToTheHostResumes)
{
    EXPECT_EQ(sessionLine("localhost"), "New, TLSv1.2");
    // The server closed the first connection; its session is offered on the next.
    EXPECT_EQ(sessionLine("localhost"), "Reused, TLSv1.2");
    EXPECT_EQ(sessionLine("LOCALHOST"), "Reused, TLSv1.2");
    // Closing every connection keeps the sessions for the host.
    m_http->CloseAllConnections(nullptr);
    EXPECT_EQ(sessionLine("localhost"), "Reused, TLSv1.2");
    // Another host name of the same server has no session to offer.
    EXPECT_EQ(sessionLine("127.0.0.1"), "New, TLSv1.2");
}

// A resumed session is checked like a new one: once the CA is no longer
// trusted, the saved session does not let the request through.
TEST_F(HttpsResumption, AResumedSessionIsStillVerified)
{
    EXPECT_EQ(sessionLine("localhost"), "New, TLSv1.2");
    tlstest::activateRootDers({});
    EXPECT_EQ(sessionLine("localhost"), "request failed");
}

} // namespace
