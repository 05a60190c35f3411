// Created signatures and envelopes, read back by the peers: `openssl cms
// -verify`, GnuTLS `certtool --p7-verify`, `openssl cms -decrypt`, and
// python3-asn1crypto strictly (attribute order, algorithm identifiers, the
// SigningCertificate's issuer), and by our own verifier.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/strings/XString.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/hash/HashRegistry.h"
#include "os/io/MemoryDataSource.h"
#include "pki/pkcs7/Cades.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/pki/pkcs7/Pkcs7TestSupport.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

namespace {

using pkcs7test::fixture;
using pkcs7test::path;

// A certificate with the private key of keyName (none for null), in a holder list.
void addSigner(const char *name, ExtPtrArray &list, const char *keyName)
{
    LogNull quiet;
    DataBuffer der = fixture(std::string(name) + ".der");
    Certificate *cert = Certificate::certCreateFromDer(der.getData(), der.getSize(), nullptr, quiet);
    // A failed assertion leaves this helper only. The caller goes on with a shorter list, so a
    // missing fixture can also show up later as a signing failure.
    ASSERT_NE(cert, nullptr);
    // Without a key the entry still serves as an envelope recipient, or as the signer that has to
    // be refused.
    if (keyName) {
        DataBuffer key = fixture(std::string(keyName) + ".key.der");
        ASSERT_TRUE(cert->setPrivateKeyDer(key, quiet)) << name;
    }
    // The list frees the holder only if it owns its items, so callers call setOwnsItems(true)
    // before adding.
    list.appendObject(CertificateHolder::createFromCert(cert, quiet));
}

// A signature over c300.bin by the certificates in the list.
bool signWith(ExtPtrArray &certs, int hashId, bool pss, bool detached, _clsCades &cades, DataBuffer &out,
              pkitest::RecordingLog &log)
{
    pkcs7test::Sources sources;
    DataBuffer content = fixture("c300.bin");
    MemoryDataSource src;
    src.setSourceData(content.getData(), content.getSize());
    return Pkcs7::createPkcs7Signature(src, detached, pss, hashId, true, true, cades, certs, *sources.certs, out,
                                       log);
}

std::string writeOut(const DataBuffer &der)
{
    return pkitest::writeTemp(pkitest::Bytes(der.getData(), der.getData() + der.getSize()), ".der");
}

// Returns what the asn1crypto script prints about a message, as name=value text such as "sigalg="
// that the tests search. A failing script is reported here, but its output is still returned.
std::string peerFacts(const std::string &file)
{
    std::string out;
    EXPECT_EQ(pkitest::shell(std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR + "/tests/pki/pkcs7/cms_peer.py " + file +
                                 " 2>&1",
                             &out),
              0)
        << out;
    return out;
}

struct SignCase {
    const char *name;
    // Each name picks both the certificate and its key file, so a row here cannot pair a
    // certificate with a foreign key.
    std::vector<const char *> signers;
    int hashId;
    bool pss;
    bool detached;
    const char *sigAlg; // the first signer's, as asn1crypto prints its OID
};

// Builds the signer list for one row and signs with it. The list lives until the signature is done
// and then frees its holders; the name and sigAlg fields are not read here.
bool sign(const SignCase &c, _clsCades &cades, DataBuffer &out, pkitest::RecordingLog &log)
{
    ExtPtrArray certs;
    certs.setOwnsItems(true);
    for (const char *s : c.signers)
        addSigner(s, certs, s);
    return signWith(certs, c.hashId, c.pss, c.detached, cades, out, log);
}

// Each signature has to satisfy four readers: OpenSSL, GnuTLS, the strict asn1crypto script and
// our own verifier. The rows vary key type, hash, padding, number of signers, and whether the
// content is inside.
TEST(Pkcs7Create, SignaturesThePeersVerify)
{
    const SignCase cases[] = {
        {"rsa sha256 detached", {"rsa"}, kHashSha256, false, true, "1.2.840.113549.1.1.1"},
        {"rsa sha1 opaque", {"rsa"}, kHashSha1, false, false, "1.2.840.113549.1.1.1"},
        {"rsa-pss sha256", {"rsa"}, kHashSha256, true, true, "1.2.840.113549.1.1.10"},
        {"ecdsa sha384", {"ec"}, kHashSha384, false, true, "1.2.840.10045.4.3.3"},
        {"ecdsa sha1 opaque", {"ec"}, kHashSha1, false, false, "1.2.840.10045.4.1"},
        {"dsa sha256", {"dsa"}, kHashSha256, false, true, "2.16.840.1.101.3.4.3.2"},
        {"two signers", {"rsa", "ec"}, kHashSha512, false, true, "1.2.840.113549.1.1.1"},
    };
    const std::string content = path("c300.bin"), ca = path("ca.pem");
    zdtest::PeerRows rows;
    for (const SignCase &c : cases) {
        SCOPED_TRACE(c.name);
        // When runs() returns false the row is passed over and the loop goes on, so one unusable
        // key type does not stop the others.
        if (!rows.runs(c.name, pkcs7test::made(std::string(c.signers.front()) + ".pem")))
            continue;
        _clsCades cades;
        DataBuffer der;
        pkitest::RecordingLog log;
        ASSERT_TRUE(sign(c, cades, der, log)) << log.m_text;
        const std::string file = writeOut(der);
        std::string out;
        // A detached message does not carry the content, so the peer must be given the file. An
        // opaque one has it inside and gets no such argument.
        const std::string detachedArg = c.detached ? " -content " + content : "";
        // The -binary option stops OpenSSL from converting line ends to CR LF before hashing,
        // which would change the digest of binary content.
        EXPECT_EQ(pkitest::shell("openssl cms -verify -binary -inform DER -in " + file + detachedArg + " -CAfile " +
                                     ca + " -out /dev/null 2>&1",
                                 &out),
                  0)
            << out;
        const std::string dataArg = c.detached ? " --load-data " + content : "";
        EXPECT_EQ(pkitest::shell("certtool --p7-verify --inder --infile " + file + " --load-ca-certificate " + ca +
                                     dataArg + " 2>&1",
                                 &out),
                  0)
            << out;
        const std::string facts = peerFacts(file);
        // The line feed closes the match. Without it the plain RSA OID ending in 1.1.1 would also
        // be found in the PSS one ending in 1.1.10.
        EXPECT_NE(facts.find(std::string("sigalg=") + c.sigAlg + "\n"), std::string::npos) << facts;
        // DER order: the SET OF sorted by the attributes' encodings.
        EXPECT_NE(facts.find("attrs=1.2.840.113549.1.9.3,1.2.840.113549.1.9.5,1.2.840.113549.1.9.4,"
                             "1.3.6.1.4.1.311.16.4,1.2.840.113549.1.9.16.2.11,1.2.840.113549.1.9.15\n"),
                  std::string::npos)
            << facts;

        // Our own verifier agrees.
        Pkcs7 p7;
        pkcs7test::Sources sources;
        bool revert = false;
        ASSERT_TRUE(p7.loadPkcs7Der(der, false, nullptr, 0, revert, sources.certs, log));
        DataBuffer data = fixture("c300.bin"), opaque;
        MemoryDataSource src;
        // Only the detached check reads this source; the opaque one takes the content from the
        // message.
        src.setSourceData(data.getData(), data.getSize());
        EXPECT_TRUE(c.detached ? p7.verifyDetachedSignature(src, *sources.certs, log)
                               : p7.verifyOpaqueSignature(opaque, *sources.certs, log))
            << log.m_text;
        std::remove(file.c_str());
    }
}

TEST(Pkcs7Create, CadesAttributesInTheirOrder)
{
    _clsCades cades;
    // Turning CAdES on adds two attributes to the six of a plain signature: the signature policy
    // (16.2.15) and a second signing certificate form (16.2.12). Being longer, they sort to the
    // end.
    cades.setCadesEnabled(true);
    XString id, uri, hash;
    id.setFromUtf8("1.2.3.4.5");
    // The letter outside ASCII makes signing handle a policy URI that is not plain ASCII.
    uri.setFromUtf8("https://policy.example/pölicy");
    hash.setFromUtf8("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    cades.setPolicyId(id);
    cades.setPolicyUri(uri);
    cades.setPolicyHash(hash);
    DataBuffer der;
    pkitest::RecordingLog log;
    ASSERT_TRUE(sign({"cades", {"rsa"}, kHashSha256, false, true, ""}, cades, der, log)) << log.m_text;
    const std::string file = writeOut(der);
    const std::string facts = peerFacts(file);
    EXPECT_NE(facts.find("attrs=1.2.840.113549.1.9.3,1.2.840.113549.1.9.5,1.2.840.113549.1.9.4,"
                         "1.3.6.1.4.1.311.16.4,1.2.840.113549.1.9.16.2.11,1.2.840.113549.1.9.15,"
                         "1.2.840.113549.1.9.16.2.15,1.2.840.113549.1.9.16.2.12\n"),
              std::string::npos)
        << facts;
    // The signing certificate attribute must give its issuer as a directory name, the form a
    // strict reader expects for a certificate's issuer.
    EXPECT_NE(facts.find("issuer_serial=directory_name"), std::string::npos) << facts;
    EXPECT_NE(facts.find("policy=1.2.3.4.5"), std::string::npos) << facts;
    std::string out;
    // The added attributes are covered by the signature like the others, so OpenSSL verifies the
    // message only if they were signed exactly as they were written.
    EXPECT_EQ(pkitest::shell("openssl cms -verify -binary -inform DER -in " + file + " -content " + path("c300.bin") +
                                 " -CAfile " + path("ca.pem") + " -out /dev/null 2>&1",
                             &out),
              0)
        << out;
    std::remove(file.c_str());

    // A policy id that is not an OID fails the signature instead of vanishing.
    id.setFromUtf8("not an oid");
    cades.setPolicyId(id);
    DataBuffer none;
    pkitest::RecordingLog refused;
    // Everything but the policy id is as in the good signature above, so the failure can be traced
    // to that one value.
    EXPECT_FALSE(sign({"bad policy", {"rsa"}, kHashSha256, false, true, ""}, cades, none, refused));
    EXPECT_TRUE(refused.has("The signature policy identifier is not an OID.")) << refused.m_text;
    EXPECT_TRUE(none.isEmpty());
}

// A refusal has three parts: the call returns false, the log gives the reason, and the output
// stays empty so that no partial message can be used.
TEST(Pkcs7Create, RefusedSignatures)
{
    struct Refusal {
        const char *name;
        std::vector<const char *> signers;
        int hashId;
        const char *logged;
    } const cases[] = {
        {"no signing certificate", {}, kHashSha256, "No signer"},
        {"MD4 has no digest OID", {"rsa"}, kHashMd4, "cannot be used for a PKCS7 signature"},
        {"RIPEMD-160 has no digest OID", {"rsa"}, kHashRipemd160, "cannot be used for a PKCS7 signature"},
        {"MD5", {"rsa"}, kHashMd5, "cannot be used for a PKCS7 signature"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        _clsCades cades;
        DataBuffer der;
        pkitest::RecordingLog log;
        EXPECT_FALSE(sign({c.name, c.signers, c.hashId, false, true, ""}, cades, der, log));
        EXPECT_TRUE(log.has(c.logged)) << log.m_text;
        EXPECT_TRUE(der.isEmpty());
    }
    // A certificate without its key.
    ExtPtrArray certs;
    certs.setOwnsItems(true);
    // The null key name loads the certificate alone, so the signer is found but has nothing to
    // sign with. That is a different error from the empty list above.
    addSigner("rsa", certs, nullptr);
    _clsCades cades;
    DataBuffer der;
    pkitest::RecordingLog log;
    EXPECT_FALSE(signWith(certs, kHashSha256, false, true, cades, der, log));
    EXPECT_TRUE(log.has("Certificate does not have the associated private key."));
}

TEST(Pkcs7Create, ASwappedSignerCertificateDoesNotVerify)
{
    // Signed with rsa's key, but naming (and embedding) rsa2's certificate.
    ExtPtrArray certs;
    certs.setOwnsItems(true);
    // The key is attached without being matched to the certificate, so signing succeeds and the
    // mismatch shows only when the signature is verified.
    addSigner("rsa2", certs, "rsa");
    _clsCades cades;
    DataBuffer sig;
    pkitest::RecordingLog log;
    ASSERT_TRUE(signWith(certs, kHashSha256, false, true, cades, sig, log)) << log.m_text;
    pkcs7test::Sources sources;
    DataBuffer content = fixture("c300.bin");
    Pkcs7 p7;
    bool revert = false;
    ASSERT_TRUE(p7.loadPkcs7Der(sig, false, nullptr, 0, revert, sources.certs, log));
    MemoryDataSource again;
    again.setSourceData(content.getData(), content.getSize());
    EXPECT_FALSE(p7.verifyDetachedSignature(again, *sources.certs, log));
    // Undoing the signature with the wrong public key gives an unrelated block. Either its padding
    // is rejected or the digest taken from it differs, so both messages are accepted.
    EXPECT_TRUE(log.has("Authenticated attributes DER digest does not match the decrypted digest.") ||
                log.has("Failed to RSA unsign digest."))
        << log.m_text;
    EXPECT_TRUE(log.has("Failed to verify signature."));
}

struct EnvelopeCase {
    const char *name;
    int cipherId;
    int keyBits;
    // Chooses v1.5 key transport; when false the content key is wrapped with OAEP using oaepHash.
    bool pkcs15;
    int oaepHash;
    const char *cipher;
    const char *legacyCipher = nullptr;  // openssl's name, when only its legacy provider has it
};

TEST(Pkcs7Create, EnvelopesOpensslOpens)
{
    // The size asked for need not be a real key size. AES with 200 bits has to come out as
    // AES-256, and DES with 64 bits as three-key triple DES. The OAEP rows look for the key
    // transport algorithm instead of the cipher.
    const EnvelopeCase cases[] = {
        {"aes-128", kCipherAes, 128, true, kHashSha1, "cipher=aes128_cbc"},
        {"aes-256 from 200 bits", kCipherAes, 200, true, kHashSha1, "cipher=aes256_cbc"},
        {"triple des", kCipherDes, 64, true, kHashSha1, "cipher=tripledes_3key"},
        {"rc2-128", kCipherRc2, 128, true, kHashSha1, "cipher=rc2", "RC2-CBC"},
        {"oaep sha-1", kCipherAes, 256, false, kHashSha1, "keyalg=rsaes_oaep"},
        {"oaep sha-256", kCipherAes, 256, false, kHashSha256, "keyalg=rsaes_oaep"},
    };
    zdtest::PeerRows rows;
    for (const EnvelopeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // OpenSSL 3 keeps RC2 in its legacy provider. The same choice is used for the ability
        // check and for the decrypt command, so both see the same set of ciphers.
        const auto providers = c.legacyCipher ? zdtest::OpensslProviders::Legacy : zdtest::OpensslProviders::Configured;
        // A row that needs no legacy cipher passes an ability already set to true, so openssl is
        // not queried for it.
        if (!rows.runs(c.name, c.legacyCipher ? zdtest::opensslAlgorithm("-cipher-algorithms", c.legacyCipher, providers)
                                              : zdtest::PeerAbility{true, {}}))
            continue;
        ExtPtrArray recipients;
        recipients.setOwnsItems(true);
        // The opening key belongs to the second recipient, which shows that the content key was
        // wrapped for more than the first in the list. Certificates are enough here, since
        // encrypting needs no private key.
        addSigner("rsa2", recipients, nullptr);
        addSigner("rsa", recipients, nullptr);
        DataBuffer content = fixture("c300.bin"), der;
        // Text already in the buffer shows that the envelope is appended and does not replace what
        // the caller had there.
        der.appendStr("kept");
        MemoryDataSource src;
        src.setSourceData(content.getData(), content.getSize());
        pkitest::RecordingLog log;
        ASSERT_TRUE(Pkcs7::createPkcs7Enveloped(src, false, c.cipherId, c.keyBits, recipients, c.oaepHash, c.pkcs15,
                                                der, log))
            << log.m_text;
        ASSERT_TRUE(der.beginsWithBytes("kept", 4));
        // The marker has to go before the file is written, because the peers expect the DER to
        // start at the first byte.
        der.removeFront(4);
        const std::string file = writeOut(der), plain = pkitest::tempPath(".bin");
        std::string out;
        // The -recip certificate tells OpenSSL which of the two wrapped keys belongs to the given
        // private key.
        EXPECT_EQ(pkitest::shell("openssl cms -decrypt -binary -inform DER -in " + file + " -inkey " + path("rsa.key") +
                                     " -recip " + path("rsa.pem") + " -out " + plain +
                                     zdtest::opensslProviderArgs(providers) + " 2>&1",
                                 &out),
                  0)
            << out;
        const DataBuffer opened = pkcs7test::db(pkitest::readFile(plain));
        EXPECT_TRUE(opened.equals(content));
        const std::string facts = peerFacts(file);
        EXPECT_NE(facts.find(c.cipher), std::string::npos) << facts;
        std::remove(file.c_str());
        std::remove(plain.c_str());
    }
    ExtPtrArray none;
    DataBuffer content = fixture("c300.bin"), der;
    MemoryDataSource src;
    src.setSourceData(content.getData(), content.getSize());
    pkitest::RecordingLog log;
    // With no recipient nobody could open the envelope, so the call has to fail and leave the
    // buffer empty.
    EXPECT_FALSE(Pkcs7::createPkcs7Enveloped(src, false, kCipherAes, 128, none, kHashSha1, true, der, log));
    EXPECT_TRUE(log.has("No recipient")) << log.m_text;
    EXPECT_TRUE(der.isEmpty());
}

} // namespace
