// Critical extensions and name constraints: OpenSSL's verdict on each chain
// of the table, then the same chains through the certificate chain class and
// the CryptoAPI chain engine.
#include <gtest/gtest.h>

#include "pki/api/ClsCertChain.h"
#include "pki/capi/Crypt32.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/capi/CapiTestSupport.h"
#include "tests/pki/x509/ConstraintChains.h"
#include "tests/pki/x509/X509TestSupport.h"

namespace {

using namespace capi;
namespace cc = constraintchains;

// The set of trusted roots is shared by the whole program, so TearDown activates an empty list
// after each test; otherwise root.der would stay trusted in whatever test runs next.
class ChainConstraints : public ::testing::Test {
protected:
    void SetUp() override { PKI_REQUIRE_PEER("openssl"); }
    void TearDown() override { x509test::activateRoots({}); }
};

TEST_F(ChainConstraints, OpensslAgrees)
{
    for (const cc::Row &r : cc::rows()) {
        SCOPED_TRACE(r.leaf);
        // Where the verdicts differ, OpenSSL has to accept the chain. For uri_any, ok is false and
        // openssl must succeed; should it begin to refuse, this fails and the row needs updating.
        if (r.peerAgrees) {
            EXPECT_EQ(cc::opensslVerifies(r), r.ok);
        } else {
            EXPECT_TRUE(cc::opensslVerifies(r)) << "the row says OpenSSL accepts what we refuse";
        }
    }
}

// Activates root.der as the one trusted root.
void trustRoot()
{
    // The list owns its items, so the entry made below is not deleted here. Its DN and its DER
    // both come from the same parsed model and cannot disagree.
    ExtPtrArray list;
    list.setOwnsItems(true);
    LogNull log;
    x509test::Model m(cc::der("root"));
    auto *u = new UnparsedCert();
    m->getDN(true, false, u->subjectDn, log);
    m->getDer(u->der);
    list.appendObject(u);
    TrustedRoots::replaceAll(list, log);
}

TEST_F(ChainConstraints, CertChainClass)
{
    // Once is enough for the loop, since all rows chain up to the same root.der.
    trustRoot();
    for (const cc::Row &r : cc::rows()) {
        SCOPED_TRACE(r.leaf);
        // Fresh for each row, so that no CA of an earlier row can be picked up. The reference
        // taken next is given back at the end of the loop body.
        SystemCerts *sc = SystemCerts::create();
        sc->addRef();
        LogNull log;
        std::vector<Certificate *> certs;
        // Root first and leaf last, so that certs.back() is the leaf from which the chain is
        // built.
        for (const std::string &name : {std::string("root"), std::string(r.leaf) + ".ca", std::string(r.leaf)}) {
            const std::vector<unsigned char> d = cc::der(name);
            Certificate *c = Certificate::createFromBinary(d.data(), uint32_t(d.size()), nullptr, log);
            ASSERT_NE(c, nullptr);
            // The test's own reference keeps the certificate alive until the release loop,
            // whatever the chain and the store do with theirs.
            c->addRef();
            sc->addCertificate_2(c, log);
            certs.push_back(c);
        }
        pkitest::RecordingLog build;
        ClsCertChain *chain = Certificate::constructCertChain(certs.back(), *sc, true, build);
        ASSERT_NE(chain, nullptr) << build.m_text;
        // Expected for refused rows too: building links the certificates, and the constraints are
        // judged only in the verification below.
        EXPECT_EQ(chain->getNumCerts(), 3);
        EXPECT_EQ(chain->VerifyCertSignatures(), r.ok);
        pkitest::RecordingLog verify;
        EXPECT_EQ(chain->verifyCertSignatures(verify), r.ok);
        // Checked in both directions. dnsp_len must log the message, while dns_outside, refused
        // because a readable name lies outside its subtree, must not.
        EXPECT_EQ(verify.m_text.find(cc::kUndecodable) != std::string::npos, r.undecodable) << verify.m_text;
        ClsBase::releaseIfValid(chain);
        for (Certificate *c : certs)
            c->release();
        sc->release();
    }
}

TEST_F(ChainConstraints, CryptoApiChainEngine)
{
    capitest::CryptoFolder folder;
    // The status bits that stand for a constraint verdict. The mask lets the checks below separate
    // them from the fault that every chain here has, its untrusted root.
    const DWORD constraintBits = CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT | CERT_TRUST_INVALID_EXTENSION |
                                 CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT |
                                 CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT | CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT;
    const std::vector<unsigned char> root = cc::der("root");
    for (const cc::Row &r : cc::rows()) {
        SCOPED_TRACE(r.leaf);
        // CERT_STORE_ADD_NEW fails when the certificate is already present, so a store kept across
        // rows would reject the root in the second one.
        HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
        const std::vector<unsigned char> ca = cc::der(std::string(r.leaf) + ".ca"), leaf = cc::der(r.leaf);
        ASSERT_TRUE(CertAddEncodedCertificateToStore(extra, 1, root.data(), DWORD(root.size()), CERT_STORE_ADD_NEW,
                                                     nullptr));
        ASSERT_TRUE(
            CertAddEncodedCertificateToStore(extra, 1, ca.data(), DWORD(ca.size()), CERT_STORE_ADD_NEW, nullptr));
        PCCERT_CONTEXT c = CertCreateCertificateContext(1, leaf.data(), DWORD(leaf.size()));
        ASSERT_NE(c, nullptr);
        // A usage list of zero entries asks for no particular usage, so the leaf's extended key
        // usage does not influence the status.
        CERT_CHAIN_PARA para{sizeof(CERT_CHAIN_PARA), {USAGE_MATCH_TYPE_AND, {0, nullptr}}};
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        ASSERT_TRUE(CertGetCertificateChain(nullptr, c, nullptr, extra, &para, 0, nullptr, &chain));
        EXPECT_EQ(chain->rgpChain[0]->cElement, 3u);
        // A refused row may set any of the five bits, as the engine names different causes by
        // different bits; an undecodable one must have CERT_TRUST_INVALID_EXTENSION among them.
        EXPECT_EQ((chain->TrustStatus.dwErrorStatus & constraintBits) == 0, r.ok)
            << std::hex << chain->TrustStatus.dwErrorStatus;
        if (r.undecodable) {
            EXPECT_NE(chain->TrustStatus.dwErrorStatus & CERT_TRUST_INVALID_EXTENSION, 0u);
        }
        // Untrusted root is the only other fault: the root is in no ROOT store.
        EXPECT_EQ(chain->TrustStatus.dwErrorStatus & ~constraintBits, CERT_TRUST_IS_UNTRUSTED_ROOT);
        CertFreeCertificateChain(chain);
        CertFreeCertificateContext(c);
        CertCloseStore(extra, 0);
    }
}

} // namespace
