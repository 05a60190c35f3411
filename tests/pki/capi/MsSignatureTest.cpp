// Signed data through the CryptoAPI message calls: what the key container
// signs openssl cms verifies, what openssl cms signs is verified here, opaque
// and detached, one and two signers.
#include <gtest/gtest.h>

#include <cstring>

#include "core/containers/ExtPtrArray.h"
#include "pki/capi/CryptoSettings2.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/capi/CapiKeySupport.h"

using namespace capitest;
using pkitest::RecordingLog;

namespace {

// Goes through a shell printf in single quotes, so quotes, percent signs and backslashes must stay
// out of it. The signing calls take its length from strlen, without the terminating zero, which
// matches the bytes in msg.txt.
constexpr const char *kContent = "signed by the key container";

// Two self-made signers are prepared for openssl to sign with. The key container gets just the
// first, and only in the test that signs here.
class MsSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pkitest::havePeer("openssl")) << "these tests need openssl (tools/setup-debian.sh)";
        for (const char *name : {"signer", "second"}) {
            const Bytes der = makeCert(m_folder, name, std::string("/CN=") + name + "/O=Zandrel Test");
            ASSERT_FALSE(der.empty());
            ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + m_folder.file(std::string(name) + ".der") +
                                     "' -out '" + m_folder.file(std::string(name) + ".crt") + "'"),
                      0);
            // Keeps the certificate of "signer", the first in the list; "second" is used from its
            // files alone.
            if (m_der.empty())
                m_der = der;
        }
        ASSERT_EQ(pkitest::shell("printf '" + std::string(kContent) + "' > '" + m_folder.file("msg.txt") + "'"), 0);
    }
    DataBuffer file(const std::string &name) { return bufferOf(pkitest::readFile(m_folder.file(name))); }
    // An ASSERT in a helper leaves the helper but not the calling test, which goes on after a
    // failed open.
    void write(const std::string &name, const DataBuffer &db)
    {
        FILE *f = std::fopen(m_folder.file(name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(db.getData(), 1, db.getSize(), f);
        std::fclose(f);
    }
    // openssl cms -sign over the message by the given signers (name list), DER to out.
    bool peerSign(const std::vector<std::string> &signers, bool detached, const std::string &out)
    {
        // -binary keeps openssl from rewriting line endings, so the signature covers the exact
        // bytes of the file. openssl leaves the content out by default, and -nodetach is what
        // makes the message opaque.
        std::string cmd = "openssl cms -sign -binary -md sha256 -in '" + m_folder.file("msg.txt") + "' -outform DER -out '" +
                          m_folder.file(out) + "'" + (detached ? "" : " -nodetach");
        // Each certificate is followed directly by its key, because openssl pairs an -inkey with
        // the -signer before it.
        for (const std::string &s : signers)
            cmd += " -signer '" + m_folder.file(s + ".crt") + "' -inkey '" + m_folder.file(s + ".key") + "'";
        return pkitest::shell(cmd + " 2>/dev/null") == 0;
    }

    CryptoFolder m_folder;
    Bytes m_der;
};

TEST_F(MsSignatureTest, ContainerSignsOpensslVerifies)
{
    // The self-signed signer is a root the system trusts, so its chain is complete.
    ::setenv("ZANDREL_CA_BUNDLE", m_folder.file("signer.crt").c_str(), 1);
    const PeerKey key = peerKeyOf(m_folder, "signer", m_folder.file("signer.key"));
    ASSERT_TRUE(putKeyInContainer("signing", false, false, key.pkcs1, false));
    // The link names the signature slot, so the key has to be stored there and not as an exchange
    // key.
    ASSERT_TRUE(addToMyStore(m_der, false, "signing", capi::AT_SIGNATURE));
    LogNull quiet;
    Certificate *cert = Certificate::certCreateFromDer(m_der.data(), uint32_t(m_der.size()), nullptr, quiet);
    ASSERT_TRUE(cert);
    // The test holds its own reference to the certificate and to the sources across both rounds
    // and gives them back after the loop.
    cert->addRef();
    SystemCerts *sources = SystemCerts::create();
    sources->addRef();
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "opaque");
        DataBuffer sig;
        RecordingLog log;
        ASSERT_TRUE(_zdMsCrypto::msCryptoSignature(*cert, detached, *sources,
                                                   reinterpret_cast<const unsigned char *>(kContent),
                                                   uint32_t(std::strlen(kContent)), 7, sig, log))
            << log.m_text;
        // The identifier of SHA-256, which is what the algorithm argument 7 has to lead to.
        EXPECT_TRUE(log.has("D:hashAlgorithmOid=2.16.840.1.101.3.4.2.1"));
        EXPECT_EQ(log.has("I:This is an opaque signature that includes the signed data."), !detached);
        write("ours.p7s", sig);
        std::string printed;
        // A detached signature carries no content, so openssl needs the message through -content.
        // In the opaque case it takes the content from the signature itself, and -out receives the
        // verified text either way.
        ASSERT_EQ(pkitest::shell("openssl cms -verify -binary -inform DER -in '" + m_folder.file("ours.p7s") +
                                     "' -CAfile '" + m_folder.file("signer.crt") + "'" +
                                     (detached ? " -content '" + m_folder.file("msg.txt") + "'" : std::string()) +
                                     " -out '" + m_folder.file("verified.txt") + "' 2>&1",
                                 &printed),
                  0)
            << printed;
        const Bytes verified = pkitest::readFile(m_folder.file("verified.txt"));
        EXPECT_EQ(std::string(verified.begin(), verified.end()), kContent);
    }
    sources->release();
    cert->release();
}

TEST_F(MsSignatureTest, OpensslSignsVerifiedHere)
{
    CryptoSettings2 none;
    {
        ASSERT_TRUE(peerSign({"signer"}, false, "opaque.p7s"));
        DataBuffer der = file("opaque.p7s"), content;
        ExtPtrArray signers;
        signers.setOwnsItems(true);
        RecordingLog log;
        // content is filled from inside the message, so comparing it shows extraction as well as
        // verification.
        ASSERT_TRUE(_zdMsCrypto::msVerifySignature(none, der, content, signers, log)) << log.m_text;
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(content.getData()), content.getSize()), kContent);
        EXPECT_EQ(signers.getSize(), 1);
        EXPECT_TRUE(log.has("I:Opaque signature verified."));
    }
    {
        ASSERT_TRUE(peerSign({"signer", "second"}, true, "detached.p7s"));
        DataBuffer der = file("detached.p7s");
        ExtPtrArray signers;
        signers.setOwnsItems(true);
        RecordingLog log;
        // The content is not in the message, so the caller supplies it. Both signers have to be
        // checked: the list ends with two entries, and the log shows a second verification before
        // the signers run out.
        ASSERT_TRUE(_zdMsCrypto::msVerifyDetachedSignature(none, der, reinterpret_cast<const unsigned char *>(kContent),
                                                           uint32_t(std::strlen(kContent)), signers, log))
            << log.m_text;
        EXPECT_EQ(signers.getSize(), 2);
        EXPECT_TRUE(log.has("I:Signature verified (2)"));
        EXPECT_TRUE(log.has("I:No more signers..."));

        // A separate log, so that the error can come only from the altered content. The signature
        // is the one that was just accepted.
        RecordingLog bad;
        const char *other = "not what was signed";
        EXPECT_FALSE(_zdMsCrypto::msVerifyDetachedSignature(none, der, reinterpret_cast<const unsigned char *>(other),
                                                            uint32_t(std::strlen(other)), signers, bad));
        EXPECT_TRUE(bad.has("E:Failed to verify signature;"));
    }
}

TEST_F(MsSignatureTest, Refusals)
{
    CryptoSettings2 none;
    ExtPtrArray signers;
    DataBuffer empty, content;
    RecordingLog log;
    EXPECT_FALSE(_zdMsCrypto::msVerifySignature(none, empty, content, signers, log));
    const unsigned char byte = 'x';
    // The signature is empty in all three calls, while the data is first null, then of length
    // zero, then valid. The first two have to be refused over the data for their own messages to
    // appear.
    EXPECT_FALSE(_zdMsCrypto::msVerifyDetachedSignature(none, empty, nullptr, 1, signers, log));
    EXPECT_FALSE(_zdMsCrypto::msVerifyDetachedSignature(none, empty, &byte, 0, signers, log));
    EXPECT_FALSE(_zdMsCrypto::msVerifyDetachedSignature(none, empty, &byte, 1, signers, log));
    EXPECT_TRUE(log.has("E:signed data is null"));
    EXPECT_TRUE(log.has("E:length of signed data is 0"));
    EXPECT_TRUE(log.has("E:signature is empty"));
    DataBuffer notSigned;
    // Four bytes get past the check for an empty signature, so this refusal comes from the
    // CryptoAPI call itself.
    notSigned.appendStr("junk");
    EXPECT_FALSE(_zdMsCrypto::msVerifySignature(none, notSigned, content, signers, log));
    EXPECT_TRUE(log.has("E:CryptVerifyMessageSignature failed (1)"));
    // Checked once at the end, as the same list went through every call above and no refusal may
    // add a signer.
    EXPECT_EQ(signers.getSize(), 0);
}

} // namespace
