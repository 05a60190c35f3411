// The revocation check over CRLs made by `openssl ca`: kept in the CA store
// or fetched from the distribution point (a scripted HTTP peer on
// 127.0.0.1), and the status that stays open when no CRL can be had.
#include <gtest/gtest.h>

#include "core/log/ZdLogger.h"
#include "core/strings/StringBuffer.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"
#include "platform/win32/LastError.h"
#include <fstream>

#include "tests/http/engine/EngineTestSupport.h"
#include "tests/pki/capi/TestCa.h"

using namespace capi;
using capitest::Bytes;
using capitest::CryptoFolder;
using capitest::TestCa;

namespace {

// Asks CertVerifyRevocation and the MsCertificate wrapper about certificates issued by an openssl
// CA that is built afresh for each fixture test. A test issues a leaf, may revoke it, offers a CRL
// or an OCSP answer, and reads the outcome through revocationOf, which fills this struct. A CRL
// put in the CA store stays there for the rest of the test, so checks that expect an open status
// have to come before keepCrl. The later tests start an OCSP responder first, because its address
// is written into the leaf. The last one skips the network and hands a stored answer straight to
// ocspAnswerStatus.
struct Revocation {
    BOOL ok = FALSE;
    DWORD error = 0, reason = 0;
};

// Wraps the DER in a context of its own, so no store or issuer is passed along and the check has
// to find both CRL and issuer itself. If no context can be made, the defaults come back: ok FALSE
// with error 0, which differs from a good certificate in ok alone.
Revocation revocationOf(const Bytes &der)
{
    Revocation out;
    PCCERT_CONTEXT c = CertCreateCertificateContext(1, der.data(), DWORD(der.size()));
    if (!c)
        return out;
    CERT_REVOCATION_STATUS st{};
    // The structure's size has to be filled in before the call, as the Windows API uses it to tell
    // which fields it may write.
    st.cbSize = sizeof st;
    // The call takes an untyped array of pointers; its one entry matches the count of 1 passed
    // below.
    void *contexts[] = {const_cast<CERT_CONTEXT *>(c)};
    out.ok = CertVerifyRevocation(0x10001, CERT_CONTEXT_REVOCATION_TYPE, 1, contexts, 0, nullptr, &st);
    out.error = st.dwError;
    out.reason = st.dwReason;
    CertFreeCertificateContext(c);
    return out;
}

// Copies by length rather than up to a terminator, so zero bytes inside a DER CRL or OCSP answer
// survive the trip into a std::string.
std::string text(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Adds the CRL to the user's CA store. False means that the store did not open or the CRL was
// refused. The handle is closed before returning, and revocationOf is never given one, so the
// check has to find the CRL through the store itself.
bool keepCrl(const Bytes &crl)
{
    HCERTSTORE ca = capitest::openSystem(false, "CA", false);
    const bool ok = ca && CertAddEncodedCRLToStore(ca, 1, crl.data(), DWORD(crl.size()), 0, nullptr);
    if (ca)
        CertCloseStore(ca, 0);
    return ok;
}

// Gives each test its own folder and CA. The members are built before SetUp runs, so SetUp can do
// no more than ask through ok() whether the CA was made.
class CertRevocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        PKI_REQUIRE_PEER("faketime");
        ASSERT_TRUE(ca.ok());
        // revocationOf hands over a leaf without its issuer, so the root has to sit in a store
        // where the check can find it and use its key.
        ASSERT_TRUE(capitest::addTo(false, "ROOT", ca.root));
    }
    // Must stay declared before ca: members are built in this order, and ca takes the folder in
    // its constructor.
    CryptoFolder folder;
    TestCa ca{folder, "ca"};
};

// Walks one pair of leaves through three states of the CA store: empty, holding CRLs that must not
// count, and holding one that does.
TEST_F(CertRevocationTest, StoredCrlsDecideWhenCurrentAndSignedByTheIssuer)
{
    const Bytes revoked = ca.issue("revoked", "2001"), good = ca.issue("good", "2002");
    ASSERT_TRUE(ca.revoke("revoked"));
    // Made after the revocation so that it lists serial 2001, but held back until the cases
    // without a usable CRL are done.
    const Bytes crl = ca.crl();
    ASSERT_FALSE(crl.empty());

    // No CRL and no distribution point: no check was possible.
    EXPECT_EQ(revocationOf(good).error, CRYPT_E_NO_REVOCATION_CHECK);
    // The code is also left as the last error, and it outlasts the freeing of the context inside
    // revocationOf.
    EXPECT_EQ(win32::GetLastError(), CRYPT_E_NO_REVOCATION_CHECK);

    // A stale CRL and one by a forger with the CA's name decide nothing.
    TestCa forger(folder, "forger", "ca Root");
    ASSERT_TRUE(forger.ok());
    // The serial repeats that of the real revoked leaf, so issuer name and serial both match the
    // forged CRL and its signature is what must rule it out.
    forger.issue("revoked", "2001");
    ASSERT_TRUE(forger.revoke("revoked"));
    ASSERT_TRUE(keepCrl(forger.crl()));
    // This one is signed by the real CA, so its age is what must rule it out.
    ASSERT_TRUE(keepCrl(ca.crl("-20d")));
    // Both leaves are asked because a wrongly accepted CRL shows differently on each:
    // CRYPT_E_REVOKED for a listed serial, error 0 for one that is not listed.
    EXPECT_EQ(revocationOf(revoked).error, CRYPT_E_NO_REVOCATION_CHECK);
    EXPECT_EQ(revocationOf(good).error, CRYPT_E_NO_REVOCATION_CHECK);

    // The test does not take the two unusable CRLs out first, so the check must reach the current
    // one in spite of them.
    ASSERT_TRUE(keepCrl(crl));
    Revocation r = revocationOf(revoked);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, CRYPT_E_REVOKED);
    // revoke was called without a reason here, so the 1 comes from TestCa's default. The OCSP test
    // below names "superseded" and gets 4.
    EXPECT_EQ(r.reason, 1u) << "keyCompromise";
    r = revocationOf(good);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.error, 0u);

    // A self-signed root has no issuer to ask.
    EXPECT_EQ(revocationOf(ca.root).error, CRYPT_E_NO_REVOCATION_CHECK);
}

TEST_F(CertRevocationTest, TheDistributionPointIsFetchedOverHttpAndAskedAgainEachTime)
{
    // The peer has to be up before the leaves are issued, since its address goes into their
    // distribution points. Its one route, /none, is not a path that either leaf names.
    enginetest::ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/none", {enginetest::sized("404 Not Found", "")}}}));
    const Bytes leaf = ca.issue("leaf", "3001", TestCa::cdp(peer.url("/ca.crl")));
    const Bytes pemLeaf = ca.issue("pemleaf", "3002", TestCa::cdp(peer.url("/ca.pem")));
    ASSERT_FALSE(leaf.empty());

    // The server answers 404: the status stays open, never "good".
    EXPECT_EQ(revocationOf(leaf).error, CRYPT_E_REVOCATION_OFFLINE);
    LogNull quiet;
    // One object is kept for both rounds, so a status remembered from the first would show in the
    // second. The caller owns it and deletes it at the end.
    MsCertificate *ms = MsCertificate::msCert_createFromDer(leaf.data(), uint32_t(leaf.size()), quiet);
    ASSERT_NE(ms, nullptr);
    // msCertCheckRevoked answers -1 when no status could be had and 1 for a revoked certificate,
    // so a caller that tests for non-zero would take an open status for a revoked one.
    EXPECT_EQ(ms->msCertCheckRevoked(quiet), -1);

    ASSERT_TRUE(ca.revoke("leaf"));
    // The CRLs are made here, after the revocation, and are served but never put in the store. The
    // answers below can therefore come from nothing but the fetch.
    peer.setRoutes({{"/ca.crl", {enginetest::sized("200 OK", text(ca.crl()))}},
                    {"/ca.pem", {enginetest::sized("200 OK", text(ca.crl("", true)))}}});
    EXPECT_EQ(ms->msCertCheckRevoked(quiet), 1) << "asked again, now with an answer";
    EXPECT_EQ(revocationOf(pemLeaf).error, 0u) << "a PEM CRL, not listing this one";
    // Four checks have run by now, two before the routes changed and two after; the test asks for
    // at least three requests.
    EXPECT_GE(peer.requests().size(), 3u);
    delete ms;
}

TEST_F(CertRevocationTest, AnUnreachableDistributionPointLeavesTheStatusOpen)
{
    // Port 1 on the loopback address is expected to have no listener, so the connection fails
    // without needing a peer.
    const Bytes leaf = ca.issue("leaf", "4001", TestCa::cdp("http://127.0.0.1:1/ca.crl"));
    EXPECT_EQ(revocationOf(leaf).error, CRYPT_E_REVOCATION_OFFLINE);
    // A distribution point with no HTTP address still counts as a place to ask: the result is
    // CRYPT_E_REVOCATION_OFFLINE, not the CRYPT_E_NO_REVOCATION_CHECK given to a leaf that names
    // none.
    const Bytes ldapOnly = ca.issue("ldap", "4002", TestCa::cdp("ldap://127.0.0.1/cn=ca"));
    EXPECT_EQ(revocationOf(ldapOnly).error, CRYPT_E_REVOCATION_OFFLINE);
}

TEST_F(CertRevocationTest, RevokedAnswersTheLastRealCheckOnly)
{
    // This leaf names no distribution point, so the test switches from an open status to a revoked
    // one simply by keeping the CRL.
    const Bytes leaf = ca.issue("leaf", "5001");
    ASSERT_TRUE(ca.revoke("leaf"));
    _zdLogger log;
    MsCertificate *ms = MsCertificate::msCert_createFromDer(leaf.data(), uint32_t(leaf.size()), log);
    ASSERT_NE(ms, nullptr);
    EXPECT_FALSE(ms->msCert_isRevoked(log));
    StringBuffer logged;
    log.getText(logged);
    // msCert_isRevoked returns false both for "not revoked" and for "never checked"; the log text
    // is what tells the two apart.
    EXPECT_NE(std::string(logged.getString()).find("revocation not checked"), std::string::npos);

    EXPECT_EQ(ms->msCertCheckRevoked(log), -1);
    EXPECT_FALSE(ms->msCert_isRevoked(log)) << "no status was obtained";
    ASSERT_TRUE(keepCrl(ca.crl()));
    EXPECT_EQ(ms->msCertCheckRevoked(log), 1);
    EXPECT_TRUE(ms->msCert_isRevoked(log));
    EXPECT_TRUE(ms->msCert_isRevoked(log)) << "asking does not overwrite the status";
    delete ms;

    // Without a context there is nothing to check.
    MsCertificate empty;
    EXPECT_EQ(empty.msCertCheckRevoked(log), -1);
}

TEST(CertRevocationArgs, BadArgumentsAreRefused)
{
    CERT_REVOCATION_STATUS st{};
    // Smaller than the full structure. The first two calls are judged by their return value alone,
    // and dwError is read after the third.
    st.cbSize = 8;
    void *none[] = {nullptr};
    EXPECT_FALSE(CertVerifyRevocation(1, CERT_CONTEXT_REVOCATION_TYPE, 1, none, 0, nullptr, &st));
    st.cbSize = sizeof st;
    EXPECT_FALSE(CertVerifyRevocation(1, 2, 1, none, 0, nullptr, &st));
    // Size and type are right by now, so the null context is the one bad argument left to explain
    // the error.
    EXPECT_FALSE(CertVerifyRevocation(1, CERT_CONTEXT_REVOCATION_TYPE, 1, none, 0, nullptr, &st));
    EXPECT_EQ(st.dwError, E_INVALIDARG_CODE);
    const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    // This test runs without the fixture, so it makes its own folder before opening a store.
    CryptoFolder folder;
    HCERTSTORE ca = capitest::openSystem(false, "CA", false);
    ASSERT_NE(ca, nullptr);
    EXPECT_FALSE(CertAddEncodedCRLToStore(ca, 1, junk, sizeof junk, 0, nullptr));
    CertCloseStore(ca, 0);
}

} // namespace

#include "tests/http/auth/AuthTestSupport.h"

namespace {

// `openssl ocsp` answering for a CA, behind tests/fixtures/http/ocsp_peer.py.
struct OcspPeer {
    // The signer is passed apart from the CA, so a test can have the CA's own index answered under
    // another certificate and key.
    bool start(TestCa &ca, const std::string &signerPem, const std::string &signerKey)
    {
        return fx.start("ocsp_peer.py", "serve", {ca.index(), ca.rootPem(), signerPem, signerKey, "60"});
    }
    // The port is known once start has succeeded, so call this afterwards.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(fx.port()) + "/"; }
    // Reads the peer's counter file anew on each call. A file that is missing or empty leaves the
    // count at 0.
    int requests() const
    {
        std::ifstream in(fx.path("port.count"));
        int n = 0;
        in >> n;
        return n;
    }
    authtest::BackgroundFixture fx;
};

TEST_F(CertRevocationTest, TheOcspResponderIsAskedWhenNoStoredCrlDecides)
{
    OcspPeer responder;
    ASSERT_TRUE(responder.start(ca, ca.rootPem(), ca.rootKey())) << "the OCSP peer did not come up";
    // Leaves are issued and revoked after the responder came up, so it has to answer from the
    // index as it stands when asked.
    const Bytes good = ca.issue("good", "8001", TestCa::ocsp(responder.url()));
    const Bytes revoked = ca.issue("revoked", "8002", TestCa::ocsp(responder.url()));
    ASSERT_TRUE(ca.revoke("revoked", "superseded"));

    // openssl states no next update here: the answers count because they echo the request's nonce.
    EXPECT_EQ(revocationOf(good).error, 0u);
    Revocation r = revocationOf(revoked);
    EXPECT_EQ(r.error, CRYPT_E_REVOKED);
    EXPECT_EQ(r.reason, 4u) << "superseded";
    // One request for each of the two checks.
    EXPECT_EQ(responder.requests(), 2);

    // A CRL kept in the store decides first: the responder is not asked.
    ASSERT_TRUE(keepCrl(ca.crl()));
    EXPECT_EQ(revocationOf(revoked).error, CRYPT_E_REVOKED);
    EXPECT_EQ(responder.requests(), 2);
}

TEST_F(CertRevocationTest, AResponderTheIssuerMadeForOcspSigningMaySign)
{
    // The CA issues both signers and they differ in extended key usage alone, so the usage
    // accounts for the different results.
    const struct {
        const char *what;
        const char *usage;
        DWORD error;
    } rows[] = {
        {"made for OCSP signing", "extendedKeyUsage = OCSPSigning\n", 0},
        {"made for servers", "extendedKeyUsage = serverAuth\n", CRYPT_E_REVOCATION_OFFLINE},
    };
    // Each row takes two serials, one for the responder and one for the leaf. They are passed as
    // decimal text: 0xA001 is 40961, so the first row uses "40961" and "40962", the second "40963"
    // and "40964".
    int serial = 0xA001;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string id = std::to_string(serial++), leafId = std::to_string(serial++);
        const std::string name = "responder" + id;
        ASSERT_FALSE(ca.issue(name, id, r.usage).empty());
        OcspPeer responder;
        ASSERT_TRUE(responder.start(ca, ca.file(name, ".pem"), ca.file(name, ".key")))
            << "the OCSP peer did not come up";
        const Bytes leaf = ca.issue("leaf" + leafId, leafId, TestCa::ocsp(responder.url()));
        EXPECT_EQ(revocationOf(leaf).error, r.error);
        // Also 1 in the row that ends offline: the responder was asked, and its answer was turned
        // down.
        EXPECT_EQ(responder.requests(), 1);
    }
}

TEST_F(CertRevocationTest, AnOcspAnswerSignedByAStrangerLeavesTheStatusOpen)
{
    // Shares the CA's root name but has its own key, so a comparison of names alone would accept
    // it as the signer.
    TestCa stranger(folder, "stranger", "ca Root");
    ASSERT_TRUE(stranger.ok());
    OcspPeer responder;
    ASSERT_TRUE(responder.start(ca, stranger.rootPem(), stranger.rootKey())) << "the OCSP peer did not come up";
    const Bytes leaf = ca.issue("leaf", "9001", TestCa::ocsp(responder.url()));
    EXPECT_EQ(revocationOf(leaf).error, CRYPT_E_REVOCATION_OFFLINE);
    EXPECT_EQ(responder.requests(), 1);

    const Bytes unreachable = ca.issue("gone", "9002", TestCa::ocsp("http://127.0.0.1:1/"));
    EXPECT_EQ(revocationOf(unreachable).error, CRYPT_E_REVOCATION_OFFLINE);
}

} // namespace

#include "pki/capi/OcspCheck.h"

namespace {

TEST_F(CertRevocationTest, AnOcspAnswerWithoutNextUpdateCountsOnlyWithOurNonce)
{
    // No responder address is needed, as the answer is made by hand and given directly to
    // ocspAnswerStatus.
    const Bytes leaf = ca.issue("leaf", "B001");
    ASSERT_FALSE(leaf.empty());
    // A request with a known nonce (python3-cryptography), answered by openssl's responder mode.
    const std::string nonce(16, 'n'), req = folder.file("req.der"), resp = folder.file("resp.der");
    // The shell gets the script in double quotes, so the Python inside keeps to single quotes. The
    // nonce is made of plain letters for the same reason: it is pasted into the source as it is.
    const std::string make = std::string(ZD_PYTHON) + " -c \"from cryptography import x509\n"
                             "from cryptography.x509 import ocsp\n"
                             "from cryptography.hazmat.primitives import hashes, serialization\n"
                             "load = lambda p: x509.load_pem_x509_certificate(open(p, 'rb').read())\n"
                             "r = ocsp.OCSPRequestBuilder().add_certificate(load('" +
                             ca.file("leaf", ".pem") + "'), load('" + ca.rootPem() +
                             "'), hashes.SHA1()).add_extension(x509.OCSPNonce(b'" + nonce +
                             "'), critical=False).build()\n"
                             "open('" + req + "', 'wb').write(r.public_bytes(serialization.Encoding.DER))\"";
    ASSERT_EQ(pkitest::shell(make), 0) << "python3-cryptography is needed";
    ASSERT_EQ(pkitest::shell("openssl ocsp -index '" + ca.index() + "' -CA '" + ca.rootPem() + "' -rsigner '" +
                             ca.rootPem() + "' -rkey '" + ca.rootKey() + "' -reqin '" + req + "' -respout '" +
                             resp + "' >/dev/null 2>&1"),
              0);
    const std::string answer = text(pkitest::readFile(resp));
    PCCERT_CONTEXT cert = CertCreateCertificateContext(1, leaf.data(), DWORD(leaf.size()));
    PCCERT_CONTEXT issuer = CertCreateCertificateContext(1, ca.root.data(), DWORD(ca.root.size()));
    DWORD reason = 0;
    // The base case, with certificate, issuer and nonce all matching. Each call below changes one
    // input and must fall to None.
    EXPECT_EQ(ocspAnswerStatus(answer, cert, issuer, nonce, reason), OcspVerdict::Good);
    EXPECT_EQ(ocspAnswerStatus(answer, cert, issuer, std::string(16, 'x'), reason), OcspVerdict::None)
        << "another request's answer";
    EXPECT_EQ(ocspAnswerStatus(answer, issuer, issuer, nonce, reason), OcspVerdict::None) << "about another";
    // One byte is cut from the end, so the answer no longer parses as a whole.
    EXPECT_EQ(ocspAnswerStatus(answer.substr(0, answer.size() - 1), cert, issuer, nonce, reason), OcspVerdict::None);
    CertFreeCertificateContext(cert);
    CertFreeCertificateContext(issuer);
}

} // namespace
