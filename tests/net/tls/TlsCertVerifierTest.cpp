// Chain validation and host names over the chains of tls_chain_answers.py:
// each case of the verification table fails closed with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/containers/ExtPtrArray.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHostName.h"
#include "net/tls/TlsProtocol.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
#include "pki/x509/ZandrelX509.h"
#include "pki/x509/ZandrelX509Holder.h"
#include "tests/net/tls/TlsChainAnswers.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/pki/x509/ConstraintChains.h"
#include "tests/os/RecordingLog.h"
#include "tests/net/PeerProcess.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"
#include "text/ZdStringTable.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
namespace ca = chainanswers;

// Makes the given certificates, DER in hex, the trusted roots. The tests count on a call replacing
// the earlier set: BadSignatureAndCompletedChain passes an empty list and then expects the same
// root to be refused.
void activateRoots(const std::vector<const char *> &roots)
{
    std::vector<Bytes> ders;
    for (const char *h : roots)
        ders.push_back(hex(h));
    tlstest::activateRootDers(ders);
}

// Builds the certificate list as a peer would send it, leaf first. A list put into
// m_serverCertificates is left to the TlsProtocol; a test that passes it to validateCerts()
// releases it itself.
TlsCertificates *chainOf(const std::vector<Bytes> &certs)
{
    LogNull log;
    TlsCertificates *c = TlsCertificates::createNew();
    for (const Bytes &der : certs)
        c->m_certs.appendObject(ZandrelX509Holder::createFromDer(der.data(), uint32_t(der.size()), log));
    return c;
}

// openssl verify's answer. A run that never got to verifying (tool missing,
// a file it could not load) fails the test instead of reading as a refusal.
bool opensslVerifies(const std::string &cmd)
{
    // The exit code is nonzero both for a refusal and for a file that will not load, so the text
    // has to tell them apart. Merging stderr brings the message into res.out.
    const zdtest::CommandResult res = zdtest::runCommand(cmd, {}, zdtest::Stderr::Merge);
    EXPECT_TRUE(res.ok() || res.out.find(": verification failed") != std::string::npos)
        << "openssl verify did not run: " << cmd << "\n"
        << res.out;
    return res.ok();
}

class TlsCertVerifier : public ::testing::Test {
protected:
    // The active roots belong to no test object and would outlast the test; clearing them keeps a
    // later test from passing through a root left behind.
    void TearDown() override { activateRoots({}); }
};

// sent[0] is the leaf and the rest is what the server adds. Empty roots mean that nothing is
// trusted. error is null for the rows that pass, and the reason is then not checked.
struct Row {
    const char *name;
    std::vector<const char *> sent;
    std::vector<const char *> roots;
    bool ok;
    const char *error;
};

// The verification table: what is sent, what is trusted, the verdict.
std::vector<Row> serverChainRows()
{
    const char *notTrusted = "The chain ends at a root certificate that is not trusted.";
    const char *dates = "A certificate of the chain is expired or not yet valid.";
    const char *notCa = "An issuing certificate is not a certificate authority.";
    // Neighbouring rows differ in little, so that a verdict has one cause. With the leaf alone and
    // the root trusted, no issuer is found and building fails; with the full chain sent and no
    // roots, building succeeds and trust fails. "intermediate trusted" shows that a trusted
    // certificate ends the chain even though the root is absent, and "out of order" that the order
    // after the leaf does not matter.
    return {
        {"good", {ca::k_leaf, ca::k_inter}, {ca::k_root}, true, nullptr},
        {"root sent too", {ca::k_leaf, ca::k_inter, ca::k_root}, {ca::k_root}, true, nullptr},
        {"out of order", {ca::k_leaf, ca::k_root, ca::k_inter}, {ca::k_root}, true, nullptr},
        {"intermediate trusted", {ca::k_leaf}, {ca::k_inter}, true, nullptr},
        {"self-signed, explicitly trusted", {ca::k_self_signed}, {ca::k_self_signed}, true, nullptr},
        {"missing intermediate", {ca::k_leaf}, {ca::k_root}, false, "Unable to build certificate chain to root.."},
        {"root sent, not trusted", {ca::k_leaf, ca::k_inter, ca::k_root}, {}, false, notTrusted},
        {"self-signed leaf", {ca::k_self_signed}, {ca::k_root}, false, notTrusted},
        {"root of the same name, other key", {ca::k_fake_leaf, ca::k_fake_inter, ca::k_fake_root}, {ca::k_root}, false,
         notTrusted},
        {"expired", {ca::k_expired, ca::k_inter}, {ca::k_root}, false, dates},
        {"not yet valid", {ca::k_future, ca::k_inter}, {ca::k_root}, false, dates},
        {"client only", {ca::k_client_only, ca::k_inter}, {ca::k_root}, false,
         "The server certificate is not meant for server authentication."},
        {"issuer without cA", {ca::k_below_noca, ca::k_inter_noca}, {ca::k_root}, false, notCa},
        {"issuer without keyCertSign", {ca::k_below_nosign, ca::k_inter_nosign}, {ca::k_root}, false, notCa},
        {"path length", {ca::k_below_sub, ca::k_sub_inter, ca::k_inter}, {ca::k_root}, false,
         "The path length constraint of an issuer is exceeded."},
        {"issuer loop", {ca::k_below_loop, ca::k_loop_x, ca::k_loop_y}, {ca::k_root}, false,
         "No issuer's signature on the certificate verifies."},
        {"nothing sent", {}, {ca::k_root}, false, "There are no server certificates to validate."},
    };
}

TEST_F(TlsCertVerifier, ServerChainTable)
{
    for (const Row &r : serverChainRows()) {
        SCOPED_TRACE(r.name);
        activateRoots(r.roots);
        std::vector<Bytes> sent;
        for (const char *h : r.sent)
            sent.push_back(hex(h));
        // A new object for each row, because validation can append certificates to the list, as
        // BadSignatureAndCompletedChain shows.
        TlsProtocol p;
        p.m_serverCertificates = chainOf(sent);
        RecordingLog log;
        // With null for the caller's sources, a chain can be built only from what was sent and
        // from the active roots.
        EXPECT_EQ(p.validateServerCerts(nullptr, log), r.ok);
        if (r.error) {
            EXPECT_TRUE(log.hasError(r.error)) << (log.errors.empty() ? "" : log.errors.back());
        }
    }
}

// PEM files of certificates given as DER hex, for openssl's commands.
struct PemFiles {
    zdtest::TempDir dir;
    // Numbers the files, so set0.pem stays valid when a later call writes set1.pem. one.der, in
    // contrast, is overwritten for each certificate.
    int n = 0;
    std::string of(const std::vector<const char *> &certs)
    {
        const std::string path = dir.file("set" + std::to_string(n++) + ".pem");
        // Creates the file even for an empty list, where the appending command below never runs.
        std::ofstream(path, std::ios::binary).close();
        for (const char *h : certs) {
            const Bytes der = hex(h);
            const std::string d = dir.file("one.der");
            // The temporary stream closes at the semicolon, so openssl finds the whole DER on
            // disk.
            std::ofstream(d, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), std::streamsize(der.size()));
            // openssl x509 writes PEM by default; ">>" collects the certificates in one file in
            // the order given.
            zdtest::mustRun("openssl x509 -inform DER -in " + zdtest::shellQuote(d) + " >> " + zdtest::shellQuote(path));
        }
        return path;
    }
};

// OpenSSL reaches the same verdict on each row (openssl verify -purpose
// sslserver with the row's roots alone; -partial_chain lets a trusted
// intermediate end the chain, as it does here).
TEST_F(TlsCertVerifier, OpensslAgrees)
{
    ASSERT_FALSE(PeerProcess::findProgram("openssl").empty()) << "openssl is not installed (tools/setup-debian.sh)";
    PemFiles pem;
    auto pemOf = [&](const std::vector<const char *> &certs) { return pem.of(certs); };
    for (const Row &r : serverChainRows()) {
        // Without a leaf there is nothing to hand to openssl, so "nothing sent" is checked in
        // ServerChainTable alone.
        if (r.sent.empty())
            continue;
        SCOPED_TRACE(r.name);
        const std::string leaf = pemOf({r.sent[0]});
        const std::string others = pemOf(std::vector<const char *>(r.sent.begin() + 1, r.sent.end()));
        std::string cmd = "openssl verify -purpose sslserver -partial_chain -no-CApath -no-CAstore ";
        // -no-CAfile keeps out the system's default bundle, as the two options above do for the
        // default folder and store. Without it a row with no roots would be judged against the
        // machine's own trust.
        cmd += r.roots.empty() ? std::string("-no-CAfile ") : "-CAfile " + zdtest::shellQuote(pemOf(r.roots)) + " ";
        // For a single certificate the file in others is empty, and openssl would fail to load it,
        // so the option is left out.
        if (r.sent.size() > 1)
            cmd += "-untrusted " + zdtest::shellQuote(others) + " ";
        EXPECT_EQ(opensslVerifies(cmd + zdtest::shellQuote(leaf)), r.ok);
    }
}

// Critical extensions and name constraints: the chains whose verdicts the
// certificate tests check against OpenSSL's, sent as a server sends them.
TEST_F(TlsCertVerifier, ConstraintChainTable)
{
    ASSERT_FALSE(PeerProcess::findProgram("openssl").empty()) << "openssl is not installed (tools/setup-debian.sh)";
    namespace cc = constraintchains;
    // One root serves all the rows, so it is activated once before the loop.
    tlstest::activateRootDers({cc::der("root")});
    for (const cc::Row &r : cc::rows()) {
        SCOPED_TRACE(r.leaf);
        TlsProtocol p;
        // The issuer of a leaf is stored under the leaf's name plus ".ca". The root is not sent
        // and has to come from the active set.
        p.m_serverCertificates = chainOf({cc::der(r.leaf), cc::der(std::string(r.leaf) + ".ca")});
        RecordingLog log;
        EXPECT_EQ(p.validateServerCerts(nullptr, log), r.ok) << (log.errors.empty() ? "" : log.errors.back());
        // Compared in both directions: a row refused for some other reason must not log this
        // error, and an undecodable one must.
        EXPECT_EQ(log.hasError(cc::kUndecodable), r.undecodable);
    }
}

// Goes through three protocols in order: p with a damaged leaf, q with an intermediate from the
// caller's sources, s with the same sources but no active root. The later steps build on the
// sources filled by the earlier ones.
TEST_F(TlsCertVerifier, BadSignatureAndCompletedChain)
{
    activateRoots({ca::k_root});
    Bytes leaf = hex(ca::k_leaf);
    // The signature is the last field of a certificate, so a bit flipped five bytes from the end
    // changes neither the signed part nor the DER lengths. The leaf still parses, its issuer is
    // still found, and only the signature check can fail.
    leaf[leaf.size() - 5] ^= 0x01;
    TlsProtocol p;
    p.m_serverCertificates = chainOf({leaf, hex(ca::k_inter)});
    RecordingLog log;
    EXPECT_FALSE(p.validateServerCerts(nullptr, log));
    EXPECT_TRUE(log.hasError("No issuer's signature on the certificate verifies."));

    // The intermediate lent by the caller's sources completes the chain; the
    // root found is appended after the certificates received.
    SystemCerts *sources = SystemCerts::create();
    // The test takes its own reference on sources, c and r and drops them at the end, after the
    // last validation that uses them.
    sources->addRef();
    const Bytes inter = hex(ca::k_inter);
    LogNull quiet;
    Certificate *c = Certificate::createFromBinary(inter.data(), uint32_t(inter.size()), nullptr, quiet);
    c->addRef();
    ASSERT_TRUE(sources->addCertificate_2(c, quiet));
    TlsProtocol q;
    q.m_serverCertificates = chainOf({hex(ca::k_leaf)});
    RecordingLog log2;
    EXPECT_TRUE(q.validateServerCerts(sources, log2)) << (log2.errors.empty() ? "" : log2.errors.back());
    // The three are the leaf received, the intermediate lent by sources and the active root. Had
    // the chain ended at the intermediate, there would be two.
    EXPECT_EQ(q.m_serverCertificates->numCertificates(), 3);
    // A self-signed certificate in the sources is no anchor.
    activateRoots({});
    const Bytes root = hex(ca::k_root);
    Certificate *r = Certificate::createFromBinary(root.data(), uint32_t(root.size()), nullptr, quiet);
    r->addRef();
    // The sources now hold both the intermediate and the root, so the chain can be built to its
    // end. That is why the expected reason is the missing trust and not a chain that cannot be
    // built.
    ASSERT_TRUE(sources->addCertificate_2(r, quiet));
    TlsProtocol s;
    s.m_serverCertificates = chainOf({hex(ca::k_leaf)});
    RecordingLog log3;
    EXPECT_FALSE(s.validateServerCerts(sources, log3));
    EXPECT_TRUE(log3.hasError("The chain ends at a root certificate that is not trusted."));
    r->release();
    c->release();
    sources->release();
}

TEST_F(TlsCertVerifier, ClientChainAgainstAcceptableNames)
{
    activateRoots({ca::k_root});
    struct Case {
        const char *leaf;
        const char *acceptable;
        bool ok;
        const char *error;
    };
    // The second case has the right CA name and the wrong purpose, the third the right purpose and
    // the wrong CA name, so each error has a single possible cause.
    const Case cases[] = {
        {ca::k_client_only, "CN=Test Root", true, nullptr},
        {ca::k_leaf, "CN=Test Root", false, "The client certificate is not meant for client authentication."},
        {ca::k_client_only, "CN=Other Root", false, "Client's root CA DN does not match any acceptable CA DN."},
    };
    for (const Case &c : cases) {
        TlsProtocol p;
        // Fills in directly the CA names that a server would send with its request for a client
        // certificate.
        p.m_acceptableCaNames->appendString(false, StringBuffer(c.acceptable));
        TlsCertificates *chain = chainOf({hex(c.leaf), hex(ca::k_inter)});
        RecordingLog log;
        // The true asks for the client checks: k_client_only passes here, while ServerChainTable
        // refuses it as a server certificate.
        EXPECT_EQ(p.validateCerts(*chain, true, nullptr, log), c.ok) << c.acceptable;
        if (c.error) {
            EXPECT_TRUE(log.hasError(c.error));
        }
        // validateCerts() gets the chain by reference and p never holds it, so the test releases
        // it.
        chain->release();
    }
    TlsProtocol p;
    p.m_acceptableCaNames->appendString(false, StringBuffer("CN=Test Root"));
    // An acceptable name is set here as well, so the refusal comes from the empty chain and not
    // from a lack of names.
    TlsCertificates *empty = chainOf({});
    RecordingLog log;
    EXPECT_FALSE(p.validateCerts(*empty, true, nullptr, log));
    EXPECT_TRUE(log.hasError("The server requires a valid client certificate, but the client provided none."));
    empty->release();
}

TEST(TlsHostName, Patterns)
{
    // The rows fix these rules: case and one trailing dot of the host do not matter; a star must
    // be the entire leftmost label and stands for exactly one non-empty label. So "*.a.test" takes
    // "b.a.test", but not "a.test" (no label left for the star) or "c.b.a.test" (two labels).
    // "*.test" is refused because a single label follows the star.
    const struct {
        const char *pattern, *host;
        bool match;
    } rows[] = {
        {"localhost", "localhost", true},     {"LocalHost", "localHOST", true},   {"localhost", "localhost.", true},
        {"*.a.test", "b.a.test", true},       {"*.a.test", "a.test", false},      {"*.a.test", "c.b.a.test", false},
        {"*.a.test", ".a.test", false},       {"*.test", "a.test", false},        {"b*.a.test", "bb.a.test", false},
        {"*.*.test", "a.b.test", false},      {"a.*.test", "a.b.test", false},    {"other.test", "localhost", false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(TlsHostName::dnsNameMatches(r.pattern, r.host), r.match) << r.pattern << " " << r.host;
}

// The caller gets a reference and must release() it. A failed load is reported with EXPECT, since
// ASSERT cannot be used in a function that returns a value; the object is returned even then.
ZandrelX509 *loadCert(const Bytes &der)
{
    LogNull quiet;
    ZandrelX509 *x = ZandrelX509::create();
    x->addRef();
    DataBuffer d;
    d.append(der.data(), uint32_t(der.size()));
    EXPECT_TRUE(x->loadX509Der(d, quiet));
    return x;
}

TEST(TlsHostName, CertificateNames)
{
    auto load = [](const char *h) { return loadCert(hex(h)); };
    ZandrelX509 *leaf = load(ca::k_leaf), *cnOnly = load(ca::k_cn_only);
    const struct {
        ZandrelX509 *cert;
        const char *host;
        bool match;
    } rows[] = {
        {leaf, "localhost", true},     {leaf, "b.a.test", true},   {leaf, "a.test", false},
        {leaf, "127.0.0.1", true},     {leaf, "127.0.0.2", false}, {leaf, "::1", true},
        {leaf, "[::1]", true},         {leaf, "10.0.0.1", false},  {leaf, "", false},
        // The CN counts only without dNSName entries.
        {leaf, "localhost.other", false}, {cnOnly, "cn.test", true}, {cnOnly, "CN.TEST", true},
        {cnOnly, "127.0.0.1", false},
    };
    // OpenSSL's verdict, where it can give one (not for the bracketed or empty forms).
    PemFiles pem;
    // Written once before the loop, as the rows share these four files.
    const std::string roots = pem.of({ca::k_root}), inter = pem.of({ca::k_inter});
    const std::string leafPem = pem.of({ca::k_leaf}), cnPem = pem.of({ca::k_cn_only});
    for (const auto &r : rows) {
        RecordingLog log;
        EXPECT_EQ(TlsHostName::certMatchesHost(*r.cert, r.host, log), r.match) << r.host;
        // A refusal has to leave a reason in the log as well as return false.
        if (!r.match) {
            EXPECT_FALSE(log.errors.empty());
        }
        const std::string host = r.host;
        if (host.empty() || host[0] == '[')
            continue;
        // -verify_ip only looks at iPAddress entries, as we do.
        const bool ip = host.find_first_not_of("0123456789.:") == std::string::npos;
        // The command checks chain and host together. Both leaves have rows that pass with this
        // same chain, so a refusal here comes from the host.
        const std::string cmd = "openssl verify -purpose sslserver -no-CApath -no-CAstore -CAfile " +
                                zdtest::shellQuote(roots) + " -untrusted " + zdtest::shellQuote(inter) +
                                (ip ? " -verify_ip " : " -verify_hostname ") + zdtest::shellQuote(host) + " " +
                                zdtest::shellQuote(r.cert == leaf ? leafPem : cnPem);
        EXPECT_EQ(opensslVerifies(cmd), r.match) << host;
    }
    // The rows hold plain pointers to both certificates, so these are released only after the
    // loop.
    leaf->release();
    cnOnly->release();
}

// A CN holding a NUL names no host, whatever text stands before the NUL.
TEST(TlsHostName, CommonNameWithNul)
{
    namespace cc = constraintchains;
    // Code that reads a name as a C string stops at the NUL and would see "good.test" in
    // "good.test\0.other". The two hosts are tried on both certificates, and the mismatch must be
    // logged too, so that a refusal for another reason does not pass.
    for (const char *name : {"dnsx_cn_nul", "dnsx_cn_nul_inner"}) {
        ZandrelX509 *cert = loadCert(cc::der(name));
        for (const char *host : {"x.bad.test", "x.bad.test.ok"}) {
            RecordingLog log;
            EXPECT_FALSE(TlsHostName::certMatchesHost(*cert, host, log)) << name << " " << host;
            EXPECT_TRUE(log.hasError("The server certificate does not match the host name.")) << name;
        }
        cert->release();
    }
}

} // namespace
