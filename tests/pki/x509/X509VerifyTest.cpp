/*
 * Checks certificate signatures between pairs of fixtures and reads the log to learn why one was
 * refused. The helper verify loads the subject and the issuer and calls verifyCertSignature;
 * without an issuer the same call asks whether the certificate is a trusted root. That answer
 * depends on explicit roots shared by the whole process, so tests that need them call activate
 * first and TearDown empties the list again. Tables of forgeries, good signatures and chains feed
 * the parameterized tests, and openssl or Python gives a second opinion on several results.
 */
#include <gtest/gtest.h>

#include "core/containers/ExtPtrArray.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
#include "tests/pki/x509/X509TestSupport.h"

using namespace x509test;
using pkitest::Bytes;
using pkitest::RecordingLog;

namespace {

// Each call replaces the previous list, so roots that are needed together must be named in one
// call.
void activate(std::initializer_list<const char *> files) { activateRoots(files); }

// One root for each kind of key in the tables: RSA, P-256, P-384, DSA and Ed25519.
void activateAllRoots() { activate({"root.der", "ecroot.der", "ec384root.der", "dsaroot.der", "edroot.der"}); }

class X509Verify : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test goes on to read files
    // from an empty folder name; TearDown runs all the same.
    void SetUp() override { X509_REQUIRE_FIXTURES(); }
    void TearDown() override { activate({}); }
};

// Builds new models on every call, so nothing a model keeps from one check can influence the next.
// A null issuer is passed on as null, which selects the check for a trusted root.
bool verify(const char *subject, const char *issuer, RecordingLog &log)
{
    Model s(fixture(subject));
    if (!issuer)
        return s->verifyCertSignature(nullptr, log);
    Model i(fixture(issuer));
    return s->verifyCertSignature(i.x, log);
}

TEST_F(X509Verify, RsaChainSignatures)
{
    RecordingLog log;
    EXPECT_TRUE(verify("leaf.der", "inter.der", log)) << log.m_text;
    EXPECT_TRUE(verify("inter.der", "root.der", log)) << log.m_text;
    EXPECT_TRUE(verify("pss.der", "root.der", log)) << log.m_text;
    EXPECT_TRUE(verify("ecleaf.der", "root.der", log)) << log.m_text;
    RecordingLog wrong;
    // root.der holds an RSA key as well, so the algorithm fits and the refusal comes from the
    // signature itself.
    EXPECT_FALSE(verify("leaf.der", "root.der", wrong));
    EXPECT_TRUE(wrong.has("Failed to unsign certificate signature.")) << wrong.m_text;
}

// Absent RSASSA-PSS parameters take their defaults; the salt length named is the one checked.
TEST_F(X509Verify, PssParameterFormsAgreeWithOpensslVerify)
{
    const struct {
        // Each stem names two files, the .der read here and the .pem given to openssl; both sides
        // must reach the same verdict.
        const char *stem;
        bool valid;
    } cases[] = {{"pssempty", true},    {"psshashonly", true},  {"psssaltonly", true},
                 {"pssexplicit", true}, {"psssaltwrong", false}};
    const std::string dir = fixtureDir() + "/";
    for (const auto &c : cases) {
        RecordingLog log;
        EXPECT_EQ(verify((std::string(c.stem) + ".der").c_str(), "root.der", log), c.valid) << c.stem << log.m_text;
        const std::string cmd = "openssl verify -CAfile " + dir + "root.pem " + dir + c.stem + ".pem >/dev/null 2>&1";
        EXPECT_EQ(pkitest::shell(cmd) == 0, c.valid) << cmd;
    }
}

// A signature BIT STRING with unused bits: the certificate loads, its signature fails.
TEST_F(X509Verify, PkitsBadSignedCaLoadsAndItsSignatureFails)
{
    X509_REQUIRE_PKITS("BadSignedCACert");
    Model anchor(pkitest::readFile(pkitsPath("TrustAnchorRootCertificate")));
    Model bad(pkitest::readFile(pkitsPath("BadSignedCACert")));
    Model good(pkitest::readFile(pkitsPath("GoodCACert")));
    ASSERT_TRUE(anchor.loaded && bad.loaded && good.loaded);
    XString cn;
    LogNull quiet;
    bad->getSubjectCN(cn, quiet);
    EXPECT_STREQ(cn.getUtf8(), "Bad Signed CA");
    RecordingLog log;
    EXPECT_FALSE(bad->verifyCertSignature(anchor.x, log));
    EXPECT_TRUE(log.has("declares unused bits")) << log.m_text;
    RecordingLog ok;
    // The same anchor model verifies the good CA, which shows that the refusal above is due to the
    // bad certificate and not to the anchor's key.
    EXPECT_TRUE(good->verifyCertSignature(anchor.x, ok)) << ok.m_text;
}

TEST_F(X509Verify, AnIssuerKeepsItsKeyUntilItIsReloaded)
{
    Model leaf(fixture("leaf.der")), issuer(fixture("inter.der"));
    RecordingLog log;
    // The second pass reuses the same issuer object, so whatever it kept from the first use must
    // still give the right key.
    for (int use = 0; use < 2; ++use)
        EXPECT_TRUE(leaf->verifyCertSignature(issuer.x, log)) << log.m_text;
    // Loading other bytes into the object must drop the key it kept: if the key of inter.der
    // stayed in place, leaf.der would still verify. Loading inter.der again must bring the right
    // key back.
    ASSERT_TRUE(issuer->loadX509Der(db(fixture("root.der")), log));
    RecordingLog other;
    EXPECT_FALSE(leaf->verifyCertSignature(issuer.x, other)) << "the key of the certificate loaded before";
    ASSERT_TRUE(issuer->loadX509Der(db(fixture("inter.der")), log));
    EXPECT_TRUE(leaf->verifyCertSignature(issuer.x, log)) << log.m_text;
}

TEST_F(X509Verify, RootsAreTrustedOnlyWhenActivated)
{
    RecordingLog none;
    EXPECT_FALSE(verify("root.der", nullptr, none));
    EXPECT_TRUE(none.has("This is not a trusted root certificate.")) << none.m_text;
    activate({"root.der"});
    RecordingLog on;
    EXPECT_TRUE(verify("root.der", nullptr, on)) << on.m_text;
    // Emptying the list takes trust away again, so an earlier success must not be remembered for
    // the same certificate.
    activate({});
    RecordingLog after;
    EXPECT_FALSE(verify("root.der", nullptr, after));
}

struct Forgery {
    // subject and issuer are fixture file names, and the issuer may be null. message is a piece of
    // the expected log text, so a refusal for a different reason does not pass.
    const char *name, *subject, *issuer, *message;
};

// Adds just the parameter interface, because TestWithParam would bring in the gtest base class a
// second time next to X509Verify.
class X509Forgeries : public X509Verify, public ::testing::WithParamInterface<Forgery> {};

TEST_P(X509Forgeries, AreRefused)
{
    // With the roots active, fakeroot.der and partroot.der are refused although a root with the
    // same or a similar name is trusted, and not because the list is empty.
    activateAllRoots();
    const Forgery &f = GetParam();
    RecordingLog log;
    EXPECT_FALSE(verify(f.subject, f.issuer, log));
    EXPECT_TRUE(log.has(f.message)) << log.m_text;
}

// The message shows how far a check got. ecsha384.der against the DSA root stops at the type of
// the key with "Unsupported certificate signature algorithm.", while against an EC key on another
// curve it reaches the signature and is found invalid.
INSTANTIATE_TEST_SUITE_P(
    Table, X509Forgeries,
    ::testing::Values(
        Forgery{"RootNameAndSkiOtherKey", "fakeroot.der", nullptr, "is not the same as the public key"},
        Forgery{"PartOfRootName", "partroot.der", nullptr, "This is not a trusted root certificate."},
        Forgery{"E3GarbageAfterDigestInfo", "e3garbage.der", "e3issuer.der", "Failed to verify certificate's signature."},
        Forgery{"DigestInfoNamesUnknownHash", "e3unknownhash.der", "e3issuer.der",
                "Failed to verify certificate's signature."},
        Forgery{"InnerOuterAlgorithmMismatch", "mismatch.der", "root.der", "differs from the outer one"},
        Forgery{"EcdsaFlippedByte", "ecflipped.der", "ec521ca.der", "x509 ECC signature is invalid."},
        Forgery{"DsaFlippedByte", "dsaflipped.der", "dsaroot.der", "DSA signature is invalid."},
        Forgery{"Ed25519FlippedByte", "edflipped.der", "edroot.der", "Ed25519 signature is invalid."},
        Forgery{"IssuerKeyOnOtherCurve", "ecsha384.der", "ecwrongcurve.der", "x509 ECC signature is invalid."},
        Forgery{"NamedHashNotTheSignedOne", "ecwronghash.der", "ecroot.der", "x509 ECC signature is invalid."},
        Forgery{"EcdsaAlgorithmWithDsaKey", "ecsha384.der", "dsaroot.der",
                "Unsupported certificate signature algorithm."},
        Forgery{"RsaAlgorithmWithEcKey", "leaf.der", "ecroot.der", "Unsupported certificate signature algorithm."},
        Forgery{"EcdsaAlgorithmWithRsaKey", "ecsha384.der", "root.der", "Unsupported certificate signature algorithm."},
        Forgery{"EcdsaBareRAndS", "ecraw.der", "ecroot.der", "not a DER SEQUENCE of r and s"},
        Forgery{"Sha224HasNoDigestHere", "ecsha224.der", "ecroot.der", "SHA-224 is not supported by this library."},
        Forgery{"SelfSignedCheckedWithOtherKey", "ec384root.der", "ecroot.der", "x509 ECC signature is invalid."}),
    [](const ::testing::TestParamInfo<Forgery> &i) { return std::string(i.param.name); });

TEST_F(X509Verify, Md5IsRefusedButAnActivatedAnchorStaysOne)
{
    RecordingLog log;
    // No explicit root is active yet, so the hash decides and the log must name it.
    EXPECT_FALSE(verify("md5root.der", nullptr, log));
    EXPECT_TRUE(log.has("MD2 or MD5")) << log.m_text;
    // Same name and key as the activated root: still an anchor.
    activate({"root.der"});
    RecordingLog anchor;
    // md5root.der passes although the file activated was root.der: an anchor is recognized by its
    // name and key, not by its bytes, and the hash of its own signature no longer counts.
    EXPECT_TRUE(verify("md5root.der", nullptr, anchor)) << anchor.m_text;
}

// A row without an issuer is a root and must be among those activateAllRoots names, or it is
// refused as untrusted.
struct Signed {
    const char *name, *subject, *issuer;
};

class X509KeySignatures : public X509Verify, public ::testing::WithParamInterface<Signed> {};

TEST_P(X509KeySignatures, Verify)
{
    activateAllRoots();
    RecordingLog log;
    EXPECT_TRUE(verify(GetParam().subject, GetParam().issuer, log)) << log.m_text;
}

// Curve and hash vary separately because ECDSA uses no more bits of the hash than the curve's
// order has: SHA-512 under a P-384 key is cut to its leftmost 384 bits, while SHA-256 under a
// P-521 key is used whole.
INSTANTIATE_TEST_SUITE_P(Table, X509KeySignatures,
                         ::testing::Values(Signed{"P256RootSha256", "ecroot.der", nullptr},
                                           Signed{"P384RootSha384", "ec384root.der", nullptr},
                                           Signed{"P521CaByP384Sha512", "ec521ca.der", "ec384root.der"},
                                           Signed{"P256LeafByP521Sha256", "ec256leaf.der", "ec521ca.der"},
                                           Signed{"EcdsaSha1", "ecsha1.der", "ecroot.der"},
                                           Signed{"EcdsaSha384", "ecsha384.der", "ecroot.der"},
                                           Signed{"EcdsaSha512", "ecsha512.der", "ecroot.der"},
                                           Signed{"DsaRoot", "dsaroot.der", nullptr},
                                           Signed{"DsaSha256", "dsaleaf.der", "dsaroot.der"},
                                           Signed{"DsaSha1", "dsasha1.der", "dsaroot.der"},
                                           Signed{"Ed25519Root", "edroot.der", nullptr},
                                           Signed{"Ed25519Leaf", "edleaf.der", "edroot.der"}),
                         [](const ::testing::TestParamInfo<Signed> &i) { return std::string(i.param.name); });

// The fields are stems without extension. A null inter means that the root signed the leaf
// directly.
struct Chain {
    const char *name, *leaf, *inter, *root;
    bool valid;
};

class X509KeyChains : public X509Verify, public ::testing::WithParamInterface<Chain> {};

// Each link and the activated root checked by us; openssl verify over the same files.
TEST_P(X509KeyChains, AgreeWithOpensslVerify)
{
    const Chain &c = GetParam();
    const std::string dir = fixtureDir() + "/", root = std::string(c.root);
    // The temporary string lives until the end of this statement, so its pointer stays valid while
    // activate reads the file.
    activate({(root + ".der").c_str()});
    RecordingLog log;
    const std::string issuer = std::string(c.inter ? c.inter : c.root) + ".der";
    // For EcdsaThreeCurves the links are ec256leaf by ec521ca, ec521ca by ec384root, then
    // ec384root as anchor. For Dsa they are dsaleaf by dsaroot, then dsaroot itself.
    bool ours = verify((std::string(c.leaf) + ".der").c_str(), issuer.c_str(), log);
    // The call stands before "&& ours" so that it runs even when an earlier link failed, and the
    // log then covers every link.
    if (c.inter)
        ours = verify((std::string(c.inter) + ".der").c_str(), (root + ".der").c_str(), log) && ours;
    ours = verify((root + ".der").c_str(), nullptr, log) && ours;
    std::string cmd = "openssl verify -CAfile " + dir + root + ".pem";
    // The intermediate is offered for building the chain without becoming an anchor, just as
    // activate above names the root alone.
    if (c.inter)
        cmd += " -untrusted " + dir + c.inter + ".pem";
    const bool peer = pkitest::shell(cmd + " " + dir + c.leaf + ".pem >/dev/null 2>&1") == 0;
    EXPECT_EQ(ours, c.valid) << log.m_text;
    EXPECT_EQ(peer, c.valid) << cmd;
}

// Each good chain has a partner with a damaged leaf under the same issuers, so the verdict has to
// change because of the leaf.
INSTANTIATE_TEST_SUITE_P(Table, X509KeyChains,
                         ::testing::Values(Chain{"EcdsaThreeCurves", "ec256leaf", "ec521ca", "ec384root", true},
                                           Chain{"EcdsaFlipped", "ecflipped", "ec521ca", "ec384root", false},
                                           Chain{"Dsa", "dsaleaf", nullptr, "dsaroot", true},
                                           Chain{"DsaFlipped", "dsaflipped", nullptr, "dsaroot", false},
                                           Chain{"Ed25519", "edleaf", nullptr, "edroot", true},
                                           Chain{"Ed25519Flipped", "edflipped", nullptr, "edroot", false}),
                         [](const ::testing::TestParamInfo<Chain> &i) { return std::string(i.param.name); });

// The key id is the EC point or the DSA Y, as the peer reads them; EC and DSA keys come out as their SPKI.
TEST_F(X509Verify, KeyIdsAndPublicKeysOfOtherAlgorithms)
{
    // Prints base64 of the uncompressed point for an EC key, or of Y for a DSA key, told apart by
    // the curve attribute. Y takes the fewest whole bytes that hold it: 1017 bits give 128 bytes
    // and 1016 give 127, with no zero byte in front.
    const std::string py = "python3 -c \"import sys, base64; from cryptography import x509; "
                           "from cryptography.hazmat.primitives import serialization as s; "
                           "k = x509.load_der_x509_certificate(open(sys.argv[1], 'rb').read()).public_key(); "
                           "n = k.public_numbers(); "
                           "b = k.public_bytes(s.Encoding.X962, s.PublicFormat.UncompressedPoint) "
                           "if hasattr(n, 'curve') else n.y.to_bytes((n.y.bit_length() + 7) // 8, 'big'); "
                           "print(base64.b64encode(b).decode())\" ";
    for (const char *file : {"ec256leaf.der", "ec384root.der", "ec521ca.der", "dsaroot.der"}) {
        std::string peer;
        ASSERT_EQ(pkitest::shell(py + fixtureDir() + "/" + file, &peer), 0) << file;
        Model m(fixture(file));
        StringBuffer id;
        LogNull log;
        ASSERT_TRUE(m->x509GetKeyModulus(id, log)) << file;
        // Python's print ends its line with a newline, so one is added to this side.
        EXPECT_EQ(std::string(id.getString()) + "\n", peer) << file;
        DataBuffer pub, der;
        ASSERT_TRUE(m->x509_getPublicKey(pub, log));
        ASSERT_TRUE(m->getSpkiDer(der, log));
        EXPECT_TRUE(pub.equals(der)) << file;
    }
    Model ed(fixture("edroot.der"));
    DataBuffer raw;
    RecordingLog log;
    ASSERT_TRUE(ed->x509_getPublicKey(raw, log));
    // An Ed25519 key comes out as its 32 raw bytes, without the SPKI wrapping that the EC and DSA
    // keys above keep.
    EXPECT_EQ(raw.getSize(), 32u);
    StringBuffer id;
    EXPECT_FALSE(ed->x509GetKeyModulus(id, log));
    EXPECT_TRUE(log.has("Ed25519 keys have no key id.")) << log.m_text;
}

TEST_F(X509Verify, SpkiPinsMatchOpenssl)
{
    std::string pin;
    // Hashes the whole SubjectPublicKeyInfo in DER, not just the key bits, which is what the
    // fingerprint must cover too.
    ASSERT_EQ(pkitest::shell("openssl x509 -in " + fixtureDir() + "/leaf.pem -pubkey -noout | openssl pkey -pubin "
                             "-outform DER | openssl dgst -sha256 -binary | base64",
                             &pin),
              0);
    // Removes the newline that base64 adds, which would otherwise become part of the pin. If
    // nothing but newlines came back, npos + 1 wraps to 0 and the string is emptied.
    pin.erase(pin.find_last_not_of("\n") + 1);
    Model leaf(fixture("leaf.der"));
    XString fp;
    LogNull log;
    leaf->getSpkiFingerprint(StringBuffer("sha256"), StringBuffer("base64"), fp, log);
    EXPECT_EQ(std::string(fp.getUtf8()), pin);
    // A pin set lists the hash, the encoding and then the pins. The first pin here is a wrong one,
    // so the search must go on to the next, and the spaces after the commas must not count.
    XString set(("sha256, base64, AAAA, " + pin).c_str());
    EXPECT_TRUE(leaf->matchesPinSet(set, log));
    XString hexFp;
    leaf->getSpkiFingerprint(StringBuffer("sha256"), StringBuffer("hex"), hexFp, log);
    StringBuffer upper(hexFp.getUtf8());
    // A hex pin must match in upper case too, whichever case the getter writes.
    upper.toUpperCase();
    XString hexSet((std::string("sha256,hex,") + upper.getString()).c_str());
    EXPECT_TRUE(leaf->matchesPinSet(hexSet, log));
    RecordingLog two;
    // Names the hash and the encoding but no pin, which must be refused and logged rather than
    // treated as a set that allows anything.
    XString shortSet("sha256,base64");
    EXPECT_FALSE(leaf->matchesPinSet(shortSet, two));
    EXPECT_TRUE(two.has("Not enough strings in the pinset."));
}

TEST_F(X509Verify, RsaPublicKeyIsTheBitStringContent)
{
    Model root(fixture("root.der"));
    DataBuffer key, again, modulusCheck;
    LogNull log;
    ASSERT_TRUE(root->x509_getPublicKey(key, log));
    // Reading the key must not use it up or alter it: a second call returns the same bytes.
    ASSERT_TRUE(root->x509_getPublicKey(again, log));
    EXPECT_TRUE(key.equals(again));
    // 0x30 is the tag of the SEQUENCE holding modulus and exponent. If the BIT STRING's count of
    // unused bits had been left in front, the first byte would be 0x00.
    EXPECT_EQ(key.getData()[0], 0x30);
    StringBuffer modulus;
    EXPECT_TRUE(root->x509GetKeyModulus(modulus, log));
    std::string peer;
    ASSERT_EQ(pkitest::shell("openssl x509 -in " + fixtureDir() + "/root.pem -noout -modulus", &peer), 0);
    DataBuffer fromPeer;
    // The getter gives base64 and openssl prints uppercase hex, so the modulus is decoded and
    // written again as hex. openssl prints no leading zero byte, so equality also shows that the
    // sign byte of the DER integer was removed.
    modulusCheck.appendEncoded(modulus.getString(), "base64");
    StringBuffer hex;
    hex.appendHexData(modulusCheck.getData(), modulusCheck.getSize(), false);
    EXPECT_EQ("Modulus=" + std::string(hex.getString()) + "\n", peer);
}

} // namespace
