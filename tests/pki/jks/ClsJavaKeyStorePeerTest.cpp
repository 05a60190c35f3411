// Key stores written by keytool load with every entry, and stores we write
// are read by the Java platform and listed by keytool.
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/keys/ClsPrivateKey.h"
#include "tests/pki/jks/JksTestSupport.h"

using jkstest::xs;

namespace {

// Compares key stores with what Java's own tools say about them, in both directions. For loading,
// a recorded dump from a Java reader gives the expected keys, chains and certificates of stores
// made by keytool. For writing, stores are first saved into the fixture directory; then a Java
// process reads them and its dump is checked, or keytool and openssl are run over the file. When
// loaded entries are checked, private keys are brought to one DER form and certificates are
// compared by SHA-1 digest.
const jkstest::JavaDump &keytoolDump()
{
    // Parsed on the first call and kept for the rest of the run, so references into the dump stay
    // valid in the tests that hold them.
    static const jkstest::JavaDump dump = [] {
        const pkitest::Bytes b = pkitest::readFile(jkstest::path("keytool_dump.txt"));
        return jkstest::parseDump(std::string(b.begin(), b.end()));
    }();
    return dump;
}

// The traditional DER of a key given as Java's PKCS#8 hex, through our own encoder.
std::string traditionalOfPkcs8Hex(const std::string &hex)
{
    // Both sides of a key comparison end in the GetPkcs1 encoding, so differences in the PKCS#8
    // wrapping do not matter.
    const pkitest::Bytes b = pkitest::fromHex(hex);
    DataBuffer der, out;
    der.append(b.data(), uint32_t(b.size()));
    ClsPrivateKey *key = ClsPrivateKey::createNewCls();
    EXPECT_TRUE(key->LoadPkcs8(der));
    key->GetPkcs1(out);
    ClsBase::releaseIfValid(key);
    return pkitest::hexOf(out);
}

// Takes over the key: it is released here, which lets callers pass the result of GetPrivateKey
// directly. A null key fails the expectation, and the && keeps it from being dereferenced.
std::string traditionalOf(ClsPrivateKey *key)
{
    DataBuffer out;
    EXPECT_TRUE(key && key->GetPkcs1(out));
    ClsBase::releaseIfValid(key);
    return pkitest::hexOf(out);
}

// Every private-key entry of the store matches the Java reader's view: key, chain.
void expectPrivateKeysAsJava(ClsJavaKeyStore &store, const std::map<std::string, jkstest::JavaEntry> &java)
{
    XString pw = xs("storepw");
    // This walks the store's entries, not Java's, so an entry lost in loading goes unnoticed here;
    // the caller compares the counts first.
    for (int i = 0; i < store.get_NumPrivateKeys(); ++i) {
        XString alias;
        // A failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(store.GetPrivateKeyAlias(i, alias));
        SCOPED_TRACE(alias.getUtf8());
        const auto it = java.find(alias.getUtf8());
        ASSERT_NE(it, java.end());
        EXPECT_EQ(it->second.kind, "private");
        EXPECT_EQ(traditionalOf(store.GetPrivateKey(pw, i)), traditionalOfPkcs8Hex(it->second.fields.at("key")));
        ClsCertChain *chain = store.GetCertChain(i);
        ASSERT_NE(chain, nullptr);
        // Equal lengths must be established before the loop, which indexes Java's chain by the
        // store's count.
        ASSERT_EQ(chain->getNumCerts(), int(it->second.chain.size()));
        for (int c = 0; c < chain->getNumCerts(); ++c) {
            DataBuffer der;
            ASSERT_TRUE(chain->GetCertBinary(c, der));
            EXPECT_EQ(jkstest::sha1Hex(der), it->second.chain[size_t(c)]);
        }
        ClsBase::releaseIfValid(chain);
    }
}

} // namespace

TEST(JksPeer, StoresWrittenByKeytoolLoadWithEveryEntry)
{
    // The counts are private keys, trusted certificates and secret keys. Only the JCEKS store
    // holds a secret key, so the loop over secret keys does nothing for the JKS one.
    struct Case {
        const char *file;
        int keys, trusted, secret;
    } cases[] = {{"keytool_jks.jks", 3, 1, 0}, {"keytool_jceks.jks", 2, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The dump is keyed by the store name the reader printed; a missing name makes at() throw,
        // which fails the test.
        const auto &java = keytoolDump().stores.at(c.file);
        ClsJavaKeyStore store;
        XString pw = xs("storepw"), path = xs(jkstest::path(c.file));
        ASSERT_TRUE(store.LoadFile(pw, path));
        EXPECT_EQ(store.get_NumPrivateKeys(), c.keys);
        EXPECT_EQ(store.get_NumTrustedCerts(), c.trusted);
        EXPECT_EQ(store.get_NumSecretKeys(), c.secret);
        expectPrivateKeysAsJava(store, java);
        XString alias;
        ASSERT_TRUE(store.GetTrustedCertAlias(0, alias));
        EXPECT_STREQ(alias.getUtf8(), "trustedca");
        ClsCert *cert = store.GetTrustedCert(0);
        ASSERT_NE(cert, nullptr);
        DataBuffer der;
        cert->ExportCertDer(der);
        EXPECT_EQ(jkstest::sha1Hex(der), java.at("trustedca").fields.at("cert"));
        ClsBase::releaseIfValid(cert);
        for (int i = 0; i < c.secret; ++i) {
            XString hex, enc = xs("hex");
            ASSERT_TRUE(store.GetSecretKey(pw, i, enc, hex));
            ASSERT_TRUE(store.GetSecretKeyAlias(i, alias));
            // The dump's hex is in lower case, so ours is lowered before the texts are compared.
            StringBuffer lower(hex.getUtf8());
            lower.toLowerCase();
            EXPECT_EQ(lower.getString(), java.at(alias.getUtf8()).fields.at("key"));
        }
        // A wrong store password fails the digest and leaves nothing loaded.
        XString wrong = xs("wrongpw");
        // The load reuses the object that already holds entries, so the zero sum also shows that
        // the earlier ones were dropped.
        EXPECT_FALSE(store.LoadFile(wrong, path));
        XString text;
        store.get_LastLogText(text);
        EXPECT_NE(std::string(text.getUtf8()).find("keyed digest verification failed."), std::string::npos);
        EXPECT_EQ(store.get_NumPrivateKeys() + store.get_NumTrustedCerts() + store.get_NumSecretKeys(), 0);
    }
}

TEST(JksPeer, StoresWeWriteAreReadByJava)
{
    const std::string dir = jkstest::fixtureDir();
    XString pw = xs("storepw");
    // keytool's stores loaded and written again: Java sees the same entries, dates included.
    for (const char *file : {"keytool_jks.jks", "keytool_jceks.jks"}) {
        ClsJavaKeyStore store;
        XString in = xs(jkstest::path(file)), out = xs(dir + "/ours_" + file);
        ASSERT_TRUE(store.LoadFile(pw, in));
        ASSERT_TRUE(store.ToFile(pw, out));
    }
    std::string copied;
    // The wrong password is tried on a copy because the dump files results by store name; under
    // the same name, the error would mix with the good result of ours_keytool_jks.jks.
    ASSERT_EQ(pkitest::shell("cp " + dir + "/ours_keytool_jks.jks " + dir + "/ours_wrongpw.jks", &copied), 0);
    // A store we build: a key from a PFX with its chain, a trusted certificate,
    // a secret key, and the key given a password of its own.
    ClsJavaKeyStore built;
    ClsCert leaf, ca;
    XString pfxPath = xs(jkstest::path("leaf.pfx")), pfxPw = xs("pfxpw"), caPath = xs(jkstest::path("ca.pem"));
    ASSERT_TRUE(leaf.LoadPfxFile(pfxPath, pfxPw));
    ASSERT_TRUE(ca.LoadFromFile(caPath));
    // The mixed case is deliberate: Java is expected to list this entry as leaf_key.
    XString keyAlias = xs("Leaf_Key"), caAlias = xs("ca"), aesAlias = xs("aes"), keyHex = xs("00112233445566778899aabbccddeeff");
    XString hexEnc = xs("hex"), aes = xs("AES"), keyPw = xs("keypw");
    ASSERT_TRUE(built.AddPrivateKey(leaf, keyAlias, pw));
    ASSERT_TRUE(built.AddTrustedCert(ca, caAlias));
    // The secret key is sealed with keypw at once, while the private key is added under storepw
    // and then moved to keypw. The Java reader takes one key password per store, so both must end
    // up the same.
    ASSERT_TRUE(built.AddSecretKey(keyHex, hexEnc, aes, aesAlias, keyPw));
    ASSERT_TRUE(built.ChangePassword(0, pw, keyPw));
    XString builtPath = xs(dir + "/ours_built.jceks");
    ASSERT_TRUE(built.ToFile(pw, builtPath));

    // Four stores, each given as type, file, store password and key password. The files must be on
    // disk by now. The wrong password comes back as an error line in the dump, while the process
    // itself must still exit with 0.
    const jkstest::JavaDump ours =
        jkstest::runJavaPeer({"JKS", "ours_keytool_jks.jks", "storepw", "storepw", "JCEKS", "ours_keytool_jceks.jks",
                              "storepw", "storepw", "JCEKS", "ours_built.jceks", "storepw", "keypw", "JKS",
                              "ours_wrongpw.jks", "wrongpw", "storepw"});
    for (const char *file : {"keytool_jks.jks", "keytool_jceks.jks"}) {
        SCOPED_TRACE(file);
        const auto &theirs = keytoolDump().stores.at(file);
        const auto &mine = ours.stores.at(std::string("ours_") + file);
        EXPECT_EQ(ours.errors.count(std::string("ours_") + file), 0u);
        // With equal sizes, finding each of keytool's aliases in ours also rules out extra
        // entries.
        ASSERT_EQ(mine.size(), theirs.size());
        for (const auto &[alias, entry] : theirs) {
            SCOPED_TRACE(alias);
            ASSERT_EQ(mine.count(alias), 1u);
            EXPECT_EQ(mine.at(alias).fields, entry.fields);
            EXPECT_EQ(mine.at(alias).chain, entry.chain);
        }
    }
    // The streamed text is evaluated only when the assertion fails, so at() does not throw when no
    // error was recorded.
    ASSERT_EQ(ours.errors.count("ours_built.jceks"), 0u) << ours.errors.at("ours_built.jceks");
    const auto &b = ours.stores.at("ours_built.jceks");
    ASSERT_EQ(b.size(), 3u);
    // Java finds entries by lower-cased alias; ours are written so.
    EXPECT_EQ(b.at("leaf_key").chain.size(), 2u);
    EXPECT_EQ(b.at("aes").fields.at("key"), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(b.at("aes").fields.at("alg"), "AES");
    EXPECT_EQ(b.at("ca").kind, "trusted");
    EXPECT_NE(ours.errors.at("ours_wrongpw.jks").find("password was incorrect"), std::string::npos);
}

TEST(JksPeer, KeytoolListsOurStoreAndConvertsItForOpenssl)
{
    const std::string dir = jkstest::fixtureDir();
    ClsJavaKeyStore store;
    XString pw = xs("storepw"), in = xs(jkstest::path("keytool_jks.jks")), out = xs(dir + "/ours_list.jks");
    ASSERT_TRUE(store.LoadFile(pw, in));
    ASSERT_TRUE(store.ToFile(pw, out));
    std::string listing;
    // The commands are joined with &&, so status 0 means that the listing, the conversion and the
    // openssl read all succeeded. The old ours.p12 is removed first because the fixture directory
    // outlives a run and keytool would import into the existing file. Error output is merged in,
    // so a failure shows its cause.
    ASSERT_EQ(pkitest::shell("cd " + dir + " && keytool -list -v -storetype JKS -keystore ours_list.jks "
                             "-storepass storepw 2>&1 && rm -f ours.p12 && keytool -importkeystore -srckeystore "
                             "ours_list.jks -srcstoretype JKS -srcstorepass storepw -destkeystore ours.p12 "
                             "-deststoretype PKCS12 -deststorepass storepw -noprompt 2>&1 && openssl pkcs12 -in "
                             "ours.p12 -passin pass:storepw -nodes 2>&1",
                             &listing),
              0)
        << listing;
    // Three private keys and one trusted certificate make four.
    EXPECT_NE(listing.find("Your keystore contains 4 entries"), std::string::npos) << listing;
    // The alias and entry type lines come from keytool, the last two texts from openssl. With
    // -nodes the key is printed unencrypted, hence the plain BEGIN PRIVATE KEY.
    for (const char *alias : {"Alias name: rsakey", "Alias name: eckey", "Alias name: dsakey", "Alias name: trustedca",
                              "Entry type: PrivateKeyEntry", "Entry type: trustedCertEntry",
                              "BEGIN PRIVATE KEY", "friendlyName: rsakey"})
        EXPECT_NE(listing.find(alias), std::string::npos) << alias;
}
