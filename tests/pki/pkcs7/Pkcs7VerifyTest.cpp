// Verifying what `openssl cms -sign` makes, and opening what `openssl cms
// -encrypt` makes; the negative rows are the forgeries verification must refuse.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "json/ClsJsonObject.h"
#include "os/io/MemoryDataSource.h"
#include "pki/containers/CertMgr.h"
#include "pki/pkcs7/Pkcs7SignedData.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/pkcs7/Pkcs7TestSupport.h"
#include "tests/pki/x509/ConstraintChains.h"
#include "tests/pki/x509/X509TestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

using pkcs7test::fixture;

struct VerifyCase {
    const char *file;
    const char *content; // null: opaque
    bool verifies;
    const char *logged;
};

bool verify(const VerifyCase &c, const DataBuffer *der, pkitest::RecordingLog &log, int *signerCerts = nullptr)
{
    pkcs7test::Sources sources;
    Pkcs7 p7;
    DataBuffer bytes;
    bytes.appendDb(der ? *der : fixture(c.file));
    bool revert = false;
    if (!p7.loadPkcs7Der(bytes, false, nullptr, 0, revert, sources.certs, log))
        return false;
    bool ok;
    if (c.content) {
        DataBuffer content = fixture(c.content);
        MemoryDataSource src;
        src.setSourceData(content.getData(), content.getSize());
        ok = p7.verifyDetachedSignature(src, *sources.certs, log);
    } else {
        DataBuffer out;
        ok = p7.verifyOpaqueSignature(out, *sources.certs, log);
    }
    if (signerCerts)
        *signerCerts = p7.numSignerCerts();
    return ok;
}

TEST(Pkcs7Verify, SignaturesOpensslMade)
{
    const VerifyCase cases[] = {
        {"rsa_sha256_detached.p7s", "c300.bin", true, "Digest of authenticated attributes DER matches."},
        {"rsa_sha1_opaque200.p7m", nullptr, true, "All digests verified."},
        {"rsa_sha512_opaque300.p7m", nullptr, true, "All digests verified."},
        {"rsa_opaque3m.p7m", nullptr, true, "All digests verified."},
        {"rsa_noattr_detached.p7s", "c300.bin", true, "Calculated digest matches the decrypted digest."},
        {"pss_detached.p7s", "c300.bin", true, "RSASSA-PSS signature of authenticated attributes is valid."},
        {"ec_detached.p7s", "c300.bin", true, "ECC signature verified."},
        {"ec_noattr_detached.p7s", "c300.bin", true, "ECC signature verified.."},
        {"dsa_detached.p7s", "c300.bin", true, "DSA signature verified."},
        {"two_signers.p7s", "c300.bin", true, "Computing SHA256 message digest."},
        // Negative rows.
        {"rsa_sha256_detached.p7s", "c200.bin", false, "SHA256 message digest does not match."},
        {"md5_detached.p7s", "c300.bin", false, "Signatures made with MD2 or MD5 are not accepted"},
        {"sha224_detached.p7s", "c300.bin", false, "SHA-224 is not supported by this library."},
    };
    zdtest::PeerRows rows;
    for (const VerifyCase &c : cases) {
        SCOPED_TRACE(c.file);
        if (!rows.runs(c.file, pkcs7test::made(c.file)))
            continue;
        pkitest::RecordingLog log;
        EXPECT_EQ(verify(c, nullptr, log), c.verifies) << log.m_text;
        EXPECT_TRUE(log.has(c.logged)) << log.m_text;
    }
}

TEST(Pkcs7Verify, ABrokenSignatureNeverCounts)
{
    // The signature is the message's last OCTET STRING: its last byte changed.
    for (const char *file : {"rsa_noattr_detached.p7s", "rsa_sha256_detached.p7s", "ec_noattr_detached.p7s"}) {
        SCOPED_TRACE(file);
        DataBuffer der = fixture(file);
        der.getData()[der.getSize() - 1] ^= 0x01;
        pkitest::RecordingLog log;
        EXPECT_FALSE(verify({file, "c300.bin", false, ""}, &der, log)) << log.m_text;
        EXPECT_TRUE(log.has("Failed to verify signature.")) << log.m_text;
    }
}

TEST(Pkcs7Verify, OneContentChangedByOneByte)
{
    DataBuffer content = fixture("c300.bin");
    content.getData()[150] ^= 0x80;
    pkcs7test::Sources sources;
    Pkcs7 p7;
    pkitest::RecordingLog log;
    ASSERT_TRUE(pkcs7test::load(p7, "two_signers.p7s", sources.certs, log));
    MemoryDataSource src;
    src.setSourceData(content.getData(), content.getSize());
    EXPECT_FALSE(p7.verifyDetachedSignature(src, *sources.certs, log));
    EXPECT_TRUE(log.has("One more more digests did not match."));
    // The digests the message lists (OpenSSL lists only SHA-256 here) are recorded in the log's JSON.
    ClsJsonObject *json = log.getJson();
    ASSERT_NE(json, nullptr);
    json->put_EmitCompact(true);
    XString recorded;
    ASSERT_TRUE(json->Emit(recorded));
    EXPECT_STREQ(recorded.getUtf8(), "{\"pkcs7\":{\"verify\":{\"digestAlgorithms\":[\"sha256\"]}}}");
    // Verifying again records the same signers, not twice as many.
    EXPECT_EQ(p7.numSignerCerts(), 2);
    src.setSourceData(content.getData(), content.getSize());
    p7.verifyDetachedSignature(src, *sources.certs, log);
    EXPECT_EQ(p7.numSignerCerts(), 2);
}

TEST(Pkcs7Verify, TheSignerCertificateCheckIsOnRequest)
{
    for (bool request : {false, true}) {
        pkcs7test::Sources sources;
        Pkcs7 p7;
        pkitest::RecordingLog log;
        ASSERT_TRUE(pkcs7test::load(p7, "self_detached.p7s", sources.certs, log));
        p7.setVerifySignerCerts(request);
        DataBuffer content = fixture("c300.bin");
        MemoryDataSource src;
        src.setSourceData(content.getData(), content.getSize());
        // The self-signed signer is no trusted root: with the check asked for, the result is false.
        EXPECT_EQ(p7.verifyDetachedSignature(src, *sources.certs, log), !request) << log.m_text;
        EXPECT_TRUE(log.has(request ? "Signing certificate(s) not verified." : "Skipped verification of certificates."));
    }
}

// The signer's chain is held to the same critical-extension and
// name-constraint checks as any chain: each leaf of the table signs, its CA
// travels in the message, the root is the one trusted root. (openssl signs
// with no leaf whose names it cannot read.)
TEST(Pkcs7Verify, SignerChainsMeetTheirIssuersConstraints)
{
    PKI_REQUIRE_PEER("openssl");
    namespace cc = constraintchains;
    const std::string d = cc::dir() + "/";
    ExtPtrArray roots;
    roots.setOwnsItems(true);
    LogNull quiet;
    {
        x509test::Model root(cc::der("root"));
        auto *u = new UnparsedCert();
        root->getDN(true, false, u->subjectDn, quiet);
        root->getDer(u->der);
        roots.appendObject(u);
    }
    TrustedRoots::replaceAll(roots, quiet);
    for (const cc::Row &r : cc::rows()) {
        if (!r.peerLoads)
            continue;
        SCOPED_TRACE(r.leaf);
        const std::string leaf = d + r.leaf, signedFile = leaf + ".p7m";
        zdtest::mustRun("openssl cms -sign -binary -nodetach -in " + zdtest::shellQuote(d + "root.pem") +
                        " -signer " + zdtest::shellQuote(leaf + ".pem") + " -inkey " +
                        zdtest::shellQuote(leaf + ".key") + " -certfile " + zdtest::shellQuote(leaf + ".ca.pem") +
                        " -outform DER -out " + zdtest::shellQuote(signedFile));
        SystemCerts *sources = SystemCerts::create();
        sources->addRef();
        Pkcs7 p7;
        pkitest::RecordingLog log;
        DataBuffer der = pkitest::fileBytes(signedFile);
        bool revert = false;
        ASSERT_TRUE(p7.loadPkcs7Der(der, false, nullptr, 0, revert, sources, log)) << log.m_text;
        p7.setVerifySignerCerts(true);
        DataBuffer out;
        EXPECT_EQ(p7.verifyOpaqueSignature(out, *sources, log), r.ok) << log.m_text;
        EXPECT_EQ(log.m_text.find(cc::kUndecodable) != std::string::npos, r.undecodable) << log.m_text;
        sources->release();
    }
    x509test::activateRoots({});
}

struct EnvelopeCase {
    const char *file;
    const char *content;
};

const EnvelopeCase kEnvelopes[] = {
    {"env_aes128.p7m", "c300.bin"},     {"env_aes256.p7m", "c300.bin"},     {"env_des3.p7m", "c300.bin"},
    {"env_rc2_40.p7m", "c300.bin"},     {"env_rc2_128.p7m", "c300.bin"},    {"env_oaep_sha1.p7m", "c300.bin"},
    {"env_oaep_sha256.p7m", "c300.bin"}, {"env_two.p7m", "c200.bin"},
};

TEST(Pkcs7Envelope, OpensWhatOpensslEncryptedWithTheCallersKey)
{
    LogNull quiet;
    DataBuffer certDer = fixture("rsa.der");
    Certificate *cert = Certificate::certCreateFromDer(certDer.getData(), certDer.getSize(), nullptr, quiet);
    ASSERT_NE(cert, nullptr);
    cert->addRef();
    XString serial;
    cert->getSerialNumber(serial, quiet);
    cert->release();
    // The serial in lower case with a leading zero byte still names the recipient.
    StringBuffer wanted("00");
    wanted.append(serial.getUtf8());
    wanted.toLowerCase();
    zdtest::PeerRows rows;
    for (const EnvelopeCase &c : kEnvelopes) {
        SCOPED_TRACE(c.file);
        if (!rows.runs(c.file, pkcs7test::made(c.file)))
            continue;
        Pkcs7 p7;
        pkitest::RecordingLog log;
        ASSERT_TRUE(pkcs7test::load(p7, c.file, nullptr, log)) << log.m_text;
        ASSERT_EQ(p7.getContentType(), Pkcs7::kEnveloped);
        DataBuffer key = fixture("rsa.key.der"), out;
        ASSERT_TRUE(p7.unEnvelope2(wanted.getString(), "Test PKCS7 CA", key, out, log)) << log.m_text;
        EXPECT_TRUE(log.has("Found matching RecipientInfo"));
        EXPECT_TRUE(out.equals(fixture(c.content)));
    }
}

TEST(Pkcs7Envelope, OpensThroughTheCertificateSourcesAndRefusesTheWrongKey)
{
    pkcs7test::Sources sources;
    LogNull quiet;
    DataBuffer certDer = fixture("rsa.der");
    Certificate *cert = Certificate::certCreateFromDer(certDer.getData(), certDer.getSize(), nullptr, quiet);
    ASSERT_NE(cert, nullptr);
    cert->addRef();
    DataBuffer key = fixture("rsa.key.der");
    ASSERT_TRUE(cert->setPrivateKeyDer(key, quiet));
    sources.certs->addCertificate_2(cert, quiet);

    Pkcs7 p7;
    pkitest::RecordingLog log;
    ASSERT_TRUE(pkcs7test::load(p7, "env_two.p7m", nullptr, log));
    DataBuffer out, recipientDer;
    bool notExportable = true, wasSigned = true;
    ASSERT_TRUE(p7.unEnvelope3(false, *sources.certs, out, recipientDer, notExportable, wasSigned, log)) << log.m_text;
    EXPECT_TRUE(out.equals(fixture("c200.bin")));
    EXPECT_TRUE(recipientDer.equals(certDer));
    EXPECT_FALSE(notExportable || wasSigned);
    cert->release();

    DataBuffer wrong = fixture("rsa2.key.der"), none;
    Pkcs7 single;
    ASSERT_TRUE(pkcs7test::load(single, "env_aes256.p7m", nullptr, log));
    EXPECT_FALSE(single.unEnvelope2("", "", wrong, none, log));
    EXPECT_TRUE(none.isEmpty());
    pkitest::RecordingLog vaultLog;
    EXPECT_FALSE(single.UnEnvelope(nullptr, none, nullptr, vaultLog)) << "no vault, no key";

    // The recipient's key kept in an XML certificate vault opens the envelope.
    Certificate *recipient = Certificate::certCreateFromDer(certDer.getData(), certDer.getSize(), nullptr, quiet);
    ASSERT_NE(recipient, nullptr);
    recipient->addRef();
    DataBuffer recipientKey = fixture("rsa.key.der");
    ASSERT_TRUE(recipient->setPrivateKeyDer(recipientKey, quiet));
    CertMgr *vault = CertMgr::create();
    ASSERT_TRUE(vault->importCertificate(recipient, quiet));
    DataBuffer opened, which;
    EXPECT_TRUE(single.UnEnvelope(vault, opened, &which, vaultLog)) << vaultLog.m_text;
    EXPECT_TRUE(opened.equals(fixture("c300.bin")));
    EXPECT_TRUE(which.equals(certDer));
    EXPECT_TRUE(vaultLog.has("Found matching private key"));
    vault->release();
    recipient->release();
}

} // namespace
