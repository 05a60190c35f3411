// The key store's entry operations: aliases, chains to a root, list codes,
// passwords, and the sealed form of secret keys.
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/jks/JksEntries.h"
#include "pki/keys/ClsPrivateKey.h"
#include "tests/pki/jks/JksTestSupport.h"

using jkstest::lastLog;
using jkstest::xs;

namespace {

// Exercises a key store's entry lists through its public calls, then the sealing of secret keys
// beneath them. Each fixture test starts with its own empty store and a certificate loaded from a
// PFX together with its private key, adds entries, and reads them back by index or alias. Keys and
// chains handed out by the store are released by the test. The secret-key tests go one level
// lower: a key is sealed into an entry, written as a stream, and read back, or refused after an
// edit.
struct LeafStore : ::testing::Test {
    void SetUp() override
    {
        XString path = xs(jkstest::path("leaf.pfx")), pw = xs("pfxpw");
        ASSERT_TRUE(leaf.LoadPfxFile(path, pw));
    }
    ClsCert leaf;
    ClsJavaKeyStore store;
    XString pw = xs("storepw");
};

} // namespace

TEST_F(LeafStore, AliasesComeFromTheCallerOrTheCertificate)
{
    // An empty alias makes the store take one from the certificate. A given alias is trimmed and
    // loses its quotes and equals sign, so this text ends as: its my key1.
    XString empty, quoted = xs("  it's \"my\" key=1 ");
    ASSERT_TRUE(store.AddPrivateKey(leaf, empty, pw));
    ASSERT_TRUE(store.AddPrivateKey(leaf, quoted, pw));
    XString a0, a1;
    store.GetPrivateKeyAlias(0, a0);
    store.GetPrivateKeyAlias(1, a1);
    EXPECT_STREQ(a0.getUtf8(), "Jks Leaf");
    EXPECT_STREQ(a1.getUtf8(), "its my key1");
    // Two entries may share an alias; the finders take the first, by case rule.
    XString upper = xs("JKS LEAF");
    // The last argument asks for a case-sensitive match: JKS LEAF finds Jks Leaf with false and
    // nothing with true. The caller releases the returned key.
    ClsPrivateKey *key = store.FindPrivateKey(pw, upper, false);
    EXPECT_NE(key, nullptr);
    ClsBase::releaseIfValid(key);
    EXPECT_EQ(store.FindPrivateKey(pw, upper, true), nullptr);
    // The chain holds the leaf and a self-issued certificate, so it reaches a root and the default
    // setting accepted the entry.
    ClsCertChain *chain = store.FindCertChain(a0, true);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 2);
    EXPECT_TRUE(chain->lastCertIsSelfIssued());
    ClsBase::releaseIfValid(chain);
}

TEST_F(LeafStore, MustReachRootDecidesOnPartialChains)
{
    // The file leaf.pem brings no private key, as the last case of this test shows, so the key is
    // borrowed from the PFX. The result can be stored, but its chain stops short of a root.
    ClsCert alone;
    XString path = xs(jkstest::path("leaf.pem")), keyPem;
    ASSERT_TRUE(alone.LoadFromFile(path));
    ASSERT_TRUE(leaf.GetPrivateKeyPem(keyPem));
    ASSERT_TRUE(alone.SetPrivateKeyPem(keyPem));
    XString alias = xs("partial");
    EXPECT_FALSE(store.AddPrivateKey(alone, alias, pw));
    // A refused add must leave no half-made entry behind.
    EXPECT_EQ(store.get_NumPrivateKeys(), 0);
    store.put_MustReachRoot(false);
    ASSERT_TRUE(store.AddPrivateKey(alone, alias, pw));
    ClsCertChain *chain = store.GetCertChain(0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getNumCerts(), 1);
    ClsBase::releaseIfValid(chain);
    // Turning the root check off does not lift the need for a private key.
    ClsCert plain;
    ASSERT_TRUE(plain.LoadFromFile(path));
    EXPECT_FALSE(store.AddPrivateKey(plain, alias, pw));
    EXPECT_NE(lastLog(store).find("This cert has no private key."), std::string::npos);
}

TEST_F(LeafStore, ListCodesNameTrustedCertsOneAndPrivateKeysTwo)
{
    XString alias = xs("k"), ca = xs("ca"), blank = xs("   "), renamed = xs(" renamed ");
    ASSERT_TRUE(store.AddPrivateKey(leaf, alias, pw));
    ASSERT_TRUE(store.AddTrustedCert(leaf, ca));
    // One entry sits in each list, so 0 is the only valid index. Types 0 and 3 lie just outside
    // the two codes, and indexes 1 and -1 just outside the range. The last two rows rename both
    // entries.
    struct Case {
        int32_t type, index;
        bool ok;
        const char *logged;
    } cases[] = {{3, 0, false, "invalidEntryType"}, {0, 0, false, "invalidEntryType"},
                 {1, 1, false, "indexOutOfRange"},  {2, -1, false, "indexOutOfRange"},
                 {1, 0, true, nullptr},             {2, 0, true, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
        EXPECT_EQ(store.SetAlias(c.type, c.index, renamed), c.ok);
        if (c.logged) {
            EXPECT_NE(lastLog(store).find(c.logged), std::string::npos);
        }
    }
    XString out;
    store.GetTrustedCertAlias(0, out);
    EXPECT_STREQ(out.getUtf8(), "renamed");
    // Blanks trim to nothing, so this counts as an empty alias.
    EXPECT_FALSE(store.SetAlias(1, 0, blank));
    EXPECT_NE(lastLog(store).find("Alias cannot be the empty string."), std::string::npos);
    // Both entries have index 0; the counts show that the type code picks the list to remove from.
    EXPECT_TRUE(store.RemoveEntry(int32_t(JksListCode::TrustedCert), 0));
    EXPECT_EQ(store.get_NumTrustedCerts(), 0);
    EXPECT_EQ(store.get_NumPrivateKeys(), 1);
    EXPECT_TRUE(store.RemoveEntry(int32_t(JksListCode::PrivateKey), 0));
    EXPECT_EQ(store.get_NumPrivateKeys(), 0);
}

TEST_F(LeafStore, ChangePasswordNeedsTheOldOne)
{
    XString alias = xs("k"), wrong = xs("nope"), fresh = xs("fresh"), blank = xs(" ");
    ASSERT_TRUE(store.AddPrivateKey(leaf, alias, pw));
    DataBuffer before, after;
    ASSERT_TRUE(store.ToBinary(pw, before));
    // Three refusals: a wrong old password, a blank new one, and index 1 where only entry 0
    // exists.
    EXPECT_FALSE(store.ChangePassword(0, wrong, fresh));
    EXPECT_FALSE(store.ChangePassword(0, pw, blank));
    EXPECT_FALSE(store.ChangePassword(1, pw, fresh));
    ASSERT_TRUE(store.ToBinary(pw, after));
    // Equal images show that no refused call encrypted the key anew or altered the entry.
    EXPECT_TRUE(before.equals(after));
    ASSERT_TRUE(store.ChangePassword(0, pw, fresh));
    // A key's password is separate from the store password given to ToBinary, so the old one stops
    // opening this key.
    EXPECT_EQ(store.GetPrivateKey(pw, 0), nullptr);
    ClsPrivateKey *key = store.GetPrivateKey(fresh, 0);
    EXPECT_NE(key, nullptr);
    ClsBase::releaseIfValid(key);
}

TEST(JksSecretKeys, SealAndUnseal)
{
    ClsJavaKeyStore store;
    XString pw = xs("pw"), hex = xs("hex"), alg = xs("  HmacSHA256\t"), alias = xs("mac"), out;
    XString three = xs("001122"), four = xs("00112233");
    // Three bytes are refused and four accepted, which puts the shortest allowed key at four
    // bytes.
    EXPECT_FALSE(store.AddSecretKey(three, hex, alg, alias, pw));
    EXPECT_NE(lastLog(store).find("Invalid secret key."), std::string::npos);
    EXPECT_EQ(lastLog(store).find("001122"), std::string::npos) << "the key text is never logged";
    ASSERT_TRUE(store.AddSecretKey(four, hex, alg, alias, pw));
    ASSERT_TRUE(store.GetSecretKey(pw, 0, hex, out));
    EXPECT_STREQ(out.getUtf8(), "00112233");
    XString wrong = xs("wrong");
    EXPECT_FALSE(store.GetSecretKey(wrong, 0, hex, out));
    EXPECT_FALSE(store.GetSecretKey(pw, 1, hex, out));
    EXPECT_NE(lastLog(store).find("No secret key at the given index."), std::string::npos);

    // The sealed form as written, and the parameters the unsealer accepts.
    JksSecretKey entry;
    StringBuffer name("  AES "), back;
    DataBuffer key, got;
    key.append("0123456789abcdef", 16);
    pkitest::RecordingLog log;
    ASSERT_TRUE(entry.sealKey("pw", key, name, log));
    EXPECT_STREQ(entry.paramsAlg.getString(), "PBEWithMD5AndTripleDES");
    EXPECT_STREQ(entry.sealAlg.getString(), "PBEWithMD5AndTripleDES");
    // The DER adds up to 15: a 2-byte sequence header, 2 + 8 for the salt and 2 + 1 for an
    // iteration count that fits one byte.
    EXPECT_EQ(entry.encodedParams.getSize(), 15u);
    ASSERT_TRUE(entry.unsealKey("pw", got, back, log));
    EXPECT_TRUE(got.equals(key));
    EXPECT_STREQ(back.getString(), "AES");
    EXPECT_EQ(log.m_text.find("0123456789abcdef"), std::string::npos);
    DataBuffer stream;
    ASSERT_TRUE(entry.writeSealedObject(stream));
    // The reader advances the offset past what it consumed, so ending at the stream's size means
    // no byte was left over. The returned entry is the caller's to delete.
    uint32_t offset = 0;
    JksSecretKey *read = readSecretKey(2, stream, offset, log);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(offset, stream.getSize());
    EXPECT_TRUE(read->encryptedContent.equals(entry.encryptedContent));
    EXPECT_TRUE(read->encodedParams.equals(entry.encodedParams));
    delete read;

    // The count is written in hex, so 14 means 20 rounds; zero and the largest signed value are
    // both refused. The last row lengthens the salt text by four characters and names no message,
    // so only the failure counts.
    struct Case {
        const char *from, *to, *message;
    } cases[] = {{"<int>14</int>", "<int>0</int>", "invalid iterationCount"},
                 {"<int>14</int>", "<int>7fffffff</int>", "invalid iterationCount"},
                 {"<octets>", "<octets>AAAA", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        JksSecretKey changed;
        // The edit is made in the XML form of the parameters, which is where unsealKey takes the
        // count from. The content is copied unchanged, so the parameters are what makes the call
        // fail.
        changed.encodedParamsXml.setSb(entry.encodedParamsXml);
        changed.encryptedContent.appendDb(entry.encryptedContent);
        changed.encodedParamsXml.replaceFirst(c.from, c.to);
        pkitest::RecordingLog l;
        EXPECT_FALSE(changed.unsealKey("pw", got, back, l));
        if (c.message) {
            EXPECT_TRUE(l.has(c.message));
        }
    }
}

TEST(JksSecretKeys, StreamsOfOtherShapesAreRefused)
{
    JksSecretKey entry;
    StringBuffer name("AES");
    DataBuffer key, stream;
    key.append("0123456789abcdef", 16);
    pkitest::RecordingLog log;
    ASSERT_TRUE(entry.sealKey("pw", key, name, log));
    ASSERT_TRUE(entry.writeSealedObject(stream));
    // Offsets: the first class's field count (after magic, version, 73 72, the
    // 53-byte name and the 8-byte id, flags) and the superclass's field count.
    const uint32_t firstFields = 2 + 2 + 2 + 53 + 8 + 1;
    // From 68, add the count itself (2), the end mark and the next class marker (2), the
    // superclass name with its length (27), the id (8) and the flags (1), which gives 108.
    const uint32_t superFields = firstFields + 2 + 2 + 27 + 8 + 1;
    // Adding 1 reaches the low byte of a big-endian count. The first class must declare no fields
    // and its superclass exactly four, so 1 is wrong for the former, and 3 and 5 for the latter.
    struct Case {
        uint32_t at;
        unsigned char value;
    } cases[] = {{0, 0xAB}, {firstFields + 1, 1}, {superFields + 1, 3}, {superFields + 1, 5}};
    for (const Case &c : cases) {
        // A new copy for each row keeps the damage to a single byte.
        DataBuffer bad;
        bad.appendDb(stream);
        bad.getData()[c.at] = c.value;
        uint32_t offset = 0;
        EXPECT_EQ(readSecretKey(2, bad, offset, log), nullptr) << c.at;
    }
    EXPECT_TRUE(log.has("Stream magic for Java serialized object not correct."));
}
