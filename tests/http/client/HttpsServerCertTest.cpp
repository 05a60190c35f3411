// The server's certificate from GetServerSslCert when OpenSSL's s_server
// sends its leaf and the intermediate: the certificate shares the client's
// source, which now holds the chain the server sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsTestPki.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/support/TempDir.h"

namespace {

// Starts openssl s_server on a free port, fetches its certificate through GetServerSslCert, then
// asks that certificate for its chain and its issuer. Only the CA is activated as a root, while
// the intermediate is handed to the server, so finding it depends on what the handshake brought.
// subjectCn turns a null certificate into an empty name, so a failed lookup shows up as a mismatch
// and not as a crash.
std::string subjectCn(ClsCert *c)
{
    XString cn;
    if (c)
        c->get_SubjectCN(cn);
    return cn.getUtf8();
}

TEST(HttpsServerCert, TheReturnedCertificateSeesTheChainTheServerSent)
{
    zdtest::TempDir dir;
    tlstest::makeTestPki(dir.path().string());
    tlstest::activateRootDers({tlstest::readFileBytes(dir.file("ca.der"))});
    PeerProcess server;
    int port = 0;
    // Port 0 lets the system choose, so the real number must be asked for with readPort, which &&
    // reaches only after a successful start.
    ASSERT_TRUE(server.start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-www", "-cert", dir.file("chained.pem"),
                              "-key", dir.file("chained.key"), "-cert_chain", dir.file("inter.pem")}) &&
                (port = server.readPort()) > 0)
        << "openssl s_server did not start: " << server.stderrText();
    ClsHttp *http = ClsHttp::createNew();
    XString domain("localhost");
    ClsCert *got = http->GetServerSslCert(domain, port, nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getSystemCerts(), http->getSystemCerts());

    ClsCertChain *chain = got->GetCertChain();
    ASSERT_NE(chain, nullptr);
    std::vector<std::string> cns;
    for (int32_t i = 0; i < chain->getNumCerts(); ++i) {
        ClsCert *c = chain->GetCert(i);
        cns.push_back(subjectCn(c));
        ClsBase::releaseIfValid(c);
    }
    // Leaf first, root last: each certificate is followed by its issuer.
    EXPECT_EQ(cns, (std::vector<std::string>{"localhost", "Interop Test Intermediate", "Interop Test CA"}));
    ClsBase::releaseIfValid(chain);
    ClsCert *issuer = got->FindIssuer();
    EXPECT_EQ(subjectCn(issuer), "Interop Test Intermediate");
    ClsBase::releaseIfValid(issuer);
    got->release();
    http->release();
    // The roots are set apart from any client object, so they are emptied for later tests.
    tlstest::activateRootDers({});
}

} // namespace
