// The store image: its header, the keyed digest, the version-1 layout, and
// loads that fail anywhere leaving the store empty.
#include <gtest/gtest.h>

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "crypto/hash/Sha1.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/keys/ClsPrivateKey.h"
#include "tests/pki/jks/JksTestSupport.h"

using jkstest::xs;

namespace {

// Builds store images by hand or by saving a loaded store, damages some of them, and checks what
// loading makes of each. An image is a 12-byte header, the entries, and a 20-byte SHA-1 digest
// keyed with the store password. Hand-made images get a matching digest where the test must reach
// a rule other than the digest check. Failed loads are run on a store that already held entries,
// and the sum of the three list counts then has to be zero.
int32_t entries(ClsJavaKeyStore &s) { return s.get_NumPrivateKeys() + s.get_NumTrustedCerts() + s.get_NumSecretKeys(); }

// The image with its digest for the password appended.
DataBuffer withDigest(DataBuffer image, const char *password)
{
    // The digest runs over the password as big-endian UTF-16, then the fixed phrase, then the
    // image, and this order is part of the format. For changeit the password part is 16 bytes.
    XString pw = xs(password);
    DataBuffer units;
    pw.getUtf16Be(false, units);
    _zdSha1 sha1;
    sha1.initialize();
    sha1.update(units.getData(), units.getSize());
    sha1.update("Mighty Aphrodite", 16);
    sha1.update(image.getData(), image.getSize());
    unsigned char digest[20];
    sha1.final(digest);
    image.append(digest, 20);
    return image;
}

// The fixture is loaded and saved again, so the tests work on bytes from our own writer. EXPECT is
// used because ASSERT cannot return from a function with a result.
DataBuffer ourImageOfKeytoolJks()
{
    ClsJavaKeyStore store;
    XString pw = xs("storepw"), path = xs(jkstest::path("keytool_jks.jks"));
    EXPECT_TRUE(store.LoadFile(pw, path));
    DataBuffer image;
    EXPECT_TRUE(store.ToBinary(pw, image));
    return image;
}

} // namespace

TEST(JksImage, EmptyStoreIsTheHeaderAndTheDigest)
{
    ClsJavaKeyStore store;
    XString pw = xs("changeit");
    DataBuffer image;
    ASSERT_TRUE(store.ToBinary(pw, image));
    DataBuffer header;
    // Magic, version 2 and an entry count of 0, four bytes each. The length is passed because the
    // text contains zero bytes; with the digest the image is 32 bytes long.
    header.append("\xFE\xED\xFE\xED\x00\x00\x00\x02\x00\x00\x00\x00", 12);
    EXPECT_EQ(pkitest::hexOf(image), pkitest::hexOf(withDigest(header, "changeit")));

    // The header alone has no digest: accepted only when the digest is not required.
    pkitest::RecordingLog log;
    EXPECT_FALSE(store.loadJksBinary(pw, header, log));
    EXPECT_TRUE(log.has("Requires keyed digest verification, but no digest found at the end of the keystore."));
    store.put_RequireKeyedDigest(false);
    EXPECT_TRUE(store.loadJksBinary(pw, header, log));
    EXPECT_TRUE(log.has("Warning: No keyed digest verification performed."));
}

TEST(JksImage, DigestIsCheckedUnlessAllowedOffWithAnEmptyPassword)
{
    DataBuffer image = ourImageOfKeytoolJks();
    // One bit of the last digest byte changes while the entries stay intact, so only the digest
    // check can object.
    image.getData()[image.getSize() - 1] ^= 1;
    XString empty, pw = xs("storepw");
    ClsJavaKeyStore store;
    pkitest::RecordingLog log;
    EXPECT_FALSE(store.loadJksBinary(empty, image, log));
    store.put_RequireKeyedDigest(false);
    // Dropping the requirement is not enough: a password that is given is still checked. Only the
    // empty password together with the setting lets the damaged image in.
    EXPECT_FALSE(store.loadJksBinary(pw, image, log));
    EXPECT_TRUE(log.has("keyed digest verification failed."));
    EXPECT_TRUE(store.loadJksBinary(empty, image, log));
    EXPECT_TRUE(log.has("because the password is empty and the application explicitly allows it."));
    EXPECT_EQ(store.get_NumPrivateKeys(), 3);

    // Bytes after the digest are not looked at.
    DataBuffer longer = ourImageOfKeytoolJks();
    longer.append("trailing", 8);
    // A new store still requires the digest, so this load passes on a digest found right after the
    // last entry, not at the end of the data.
    ClsJavaKeyStore strict;
    EXPECT_TRUE(strict.loadJksBinary(pw, longer, log));
}

TEST(JksImage, AFailedLoadLeavesTheStoreEmpty)
{
    const DataBuffer good = ourImageOfKeytoolJks();
    auto flipped = [&](uint32_t at) {
        DataBuffer d;
        d.appendDb(good);
        d.getData()[at] ^= 0x40;
        return d;
    };
    auto truncated = [&](uint32_t keep) {
        DataBuffer d;
        d.append(good.getData(), keep);
        return d;
    };
    // The header gets a valid digest, so a refusal can only come from the entry count or the
    // missing entries.
    auto counted = [&](uint32_t count) {
        DataBuffer d;
        d.append("\xFE\xED\xFE\xED\x00\x00\x00\x02", 8);
        d.appendUint32Be(count);
        return withDigest(std::move(d), "storepw");
    };
    // The sum 12 + 4 + 2 + 6 + 8 skips the header, the entry tag, the alias length, a six-letter
    // alias and the date. It gives 32, the top byte of the key length, where the flip changes the
    // length by 0x40000000. Offset 60 lies inside the key bytes, which parse as before, so the
    // digest has to catch it. The two counts show that 10000 is still allowed. Three bytes are one
    // too few for the magic.
    struct Case {
        const char *name;
        DataBuffer image;
        const char *message;
    } cases[] = {
        {"byte flipped in the first entry's key", flipped(60), "keyed digest verification failed."},
        {"byte flipped in an entry length", flipped(12 + 4 + 2 + 6 + 8), "Failed to"},
        {"byte flipped in the digest", flipped(good.getSize() - 5), "keyed digest verification failed."},
        {"truncated inside the entries", truncated(good.getSize() / 2), "Failed to"},
        {"truncated inside the digest", truncated(good.getSize() - 3), "no digest found"},
        {"10001 entries", counted(10001), "Invalid number of entries."},
        {"10000 entries announced, none there", counted(10000), "Failed to parse"},
        {"bad magic", truncated(3), "Failed to parse magic number."},
        {"bad version", [] {
             // The magic is a valid one, so it is version 3 that gets refused.
             DataBuffer d;
             d.append("\xCE\xCE\xCE\xCE\x00\x00\x00\x03", 8);
             return d;
         }(),
         "Invalid JKS version."},
        {"a PFX", [] {
             // Eight bytes are enough for the loader to tell that this is no key store header and
             // to name the mistake.
             DataBuffer d;
             d.append("\x30\x82\x0A\x2D\x02\x01\x03\x30", 8);
             return d;
         }(),
         "This is actually a PFX file (not a Java KeyStore)"},
    };
    XString pw = xs("storepw");
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClsJavaKeyStore store;
        pkitest::RecordingLog log;
        // The good image goes in first; an empty store would prove nothing about clearing.
        ASSERT_TRUE(store.loadJksBinary(pw, good, log));
        ASSERT_EQ(entries(store), 4);
        EXPECT_FALSE(store.loadJksBinary(pw, c.image, log));
        EXPECT_TRUE(log.has(c.message)) << log.m_text;
        EXPECT_EQ(entries(store), 0);
    }
}

TEST(JksImage, VersionOneStoreIsReadAndWrittenBackUnchanged)
{
    ClsCert ca;
    XString caPath = xs(jkstest::path("ca.pem"));
    ASSERT_TRUE(ca.LoadFromFile(caPath));
    DataBuffer der;
    ASSERT_TRUE(ca.ExportCertDer(der));
    // The leaf's key protected for the store, and the leaf's DER.
    ClsCert leaf;
    XString pfxPath = xs(jkstest::path("leaf.pfx")), pfxPw = xs("pfxpw"), keyPw = xs("v1pass");
    ASSERT_TRUE(leaf.LoadPfxFile(pfxPath, pfxPw));
    ClsPrivateKey *key = leaf.ExportPrivateKey();
    ASSERT_NE(key, nullptr);
    DataBuffer protectedKey, leafDer;
    pkitest::RecordingLog keyLog;
    ASSERT_TRUE(key->toJksProtectedKey(keyPw, protectedKey, keyLog));
    ClsBase::releaseIfValid(key);
    ASSERT_TRUE(leaf.ExportCertDer(leafDer));
    // Version 1: certificates without a type text before their DER.
    DataBuffer body;
    body.append("\xFE\xED\xFE\xED\x00\x00\x00\x01\x00\x00\x00\x02", 12);
    // Tag 1 marks a private key; then come the alias length and the alias, 4 + 2 + 4 = 10 bytes.
    body.append("\x00\x00\x00\x01\x00\x04leaf", 10);
    body.appendUint64Be(1234567890000ULL);
    body.appendUint32Be(protectedKey.getSize());
    body.appendDb(protectedKey);
    // The chain has one certificate, given as length and DER.
    body.appendUint32Be(1);
    body.appendUint32Be(leafDer.getSize());
    body.appendDb(leafDer);
    // Tag 2 marks a trusted certificate: 4 + 2 + 6 = 12 bytes up to the date.
    body.append("\x00\x00\x00\x02\x00\x06oldca1", 12);
    body.appendUint64Be(1234567890123ULL);
    body.appendUint32Be(der.getSize());
    body.appendDb(der);
    const DataBuffer image = withDigest(std::move(body), "v1pass");

    ClsJavaKeyStore store;
    XString pw = xs("v1pass");
    DataBuffer in;
    in.appendDb(image);
    ASSERT_TRUE(store.LoadBinary(pw, in));
    XString alias;
    ASSERT_TRUE(store.GetTrustedCertAlias(0, alias));
    EXPECT_STREQ(alias.getUtf8(), "oldca1");
    ClsPrivateKey *opened = store.GetPrivateKey(pw, 0);
    EXPECT_NE(opened, nullptr);
    ClsBase::releaseIfValid(opened);
    ClsCertChain *chain = store.GetCertChain(0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 1);
    ClsBase::releaseIfValid(chain);
    DataBuffer out;
    ASSERT_TRUE(store.ToBinary(pw, out));
    // Equality down to the last byte requires version 1, both dates, the entry order and the
    // protected key bytes to survive unchanged.
    EXPECT_EQ(pkitest::hexOf(out), pkitest::hexOf(image));

    // A secret key forces the JCEKS magic and version 2.
    XString secret = xs("0011223344556677"), enc = xs("hex"), alg = xs("DES"), name = xs("k");
    ASSERT_TRUE(store.AddSecretKey(secret, enc, alg, name, pw));
    ASSERT_TRUE(store.ToBinary(pw, out));
    // Sixteen hex digits cover the magic and the version. They also show that ToBinary replaced
    // the earlier content of the buffer.
    EXPECT_EQ(pkitest::hexOf(out).substr(0, 16), "cececece00000002");
}

TEST(JksImage, EncodedStringsRoundTrip)
{
    ClsJavaKeyStore store;
    XString pw = xs("storepw"), in = xs(jkstest::path("keytool_jceks.jks")), enc = xs("base64"), text;
    ASSERT_TRUE(store.LoadFile(pw, in));
    // Mind the order: the encoding comes before the text here, but after it in LoadEncodedString.
    ASSERT_TRUE(store.ToEncodedString(pw, enc, text));
    ClsJavaKeyStore again;
    ASSERT_TRUE(again.LoadEncodedString(pw, text, enc));
    EXPECT_EQ(again.get_NumSecretKeys(), 1);
    EXPECT_EQ(again.get_NumPrivateKeys(), 2);
    // The text has no hex digits, so decoding cannot yield an image.
    XString bad = xs("@@@"), hex = xs("hex");
    EXPECT_FALSE(again.LoadEncodedString(pw, bad, hex));
}
