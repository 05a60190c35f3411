/*
 * Checks the key holder against itself, with no outside tools. The first test takes one holder
 * from empty to a P-384 key, then compares a deep copy, the key id and the attribute text with
 * values worked out from that same key. The second does the same for a 1024-bit RSA key, whose id
 * and fingerprint have predictable lengths.
 */
#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/pki/PkiTestSupport.h"

TEST(PublicKeyHolder, KindsCopiesIdsAndAttributes)
{
    LogNull log;
    _zdPublicKey key;
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(key.getBitLength(), 0u);
    ASSERT_TRUE(key.createKeyOfType(3));
    EXPECT_TRUE(key.isEcc());
    // The getter for another key kind gives null, so callers must check the kind or the pointer
    // first.
    EXPECT_EQ(key.getRsaKey(), nullptr);
    ASSERT_TRUE(key.getEccKey()->generateNewKey_ecc("secp384r1", nullptr, log));
    EXPECT_EQ(key.getBitLength(), 384u);

    // A deep copy keeps the private part; an empty source empties the copy.
    _zdPublicKey copy;
    ASSERT_TRUE(copy.copyFromPublicKey(key, log));
    EXPECT_TRUE(copy.isPrivateKey());
    DataBuffer a, b;
    // Equal private DER shows that the copy holds the same secret, which isPrivateKey alone would
    // not.
    ASSERT_TRUE(key.toPrivKeyDer(true, a, log));
    ASSERT_TRUE(copy.toPrivKeyDer(true, b, log));
    EXPECT_TRUE(a.equals(b));
    _zdPublicKey empty;
    EXPECT_TRUE(copy.copyFromPublicKey(empty, log));
    EXPECT_TRUE(copy.isEmpty());

    // The EC key id is the uncompressed point in base64.
    StringBuffer id;
    ASSERT_TRUE(key.getKeyIdBase64(id, log));
    DataBuffer point;
    key.getEccKey()->exportPublicPoint(point, log);
    StringBuffer want;
    want.appendBase64(point.getData(), point.getSize());
    EXPECT_STREQ(id.getString(), want.getString());
    StringBuffer fp;
    // An EC key gets no fingerprint here; the RSA test below does get one.
    EXPECT_FALSE(key.getSshFingerprint(fp));

    // Key attributes: none gives no text; a block gives its title and lines.
    StringBuffer text;
    ASSERT_TRUE(key.keyAttributesText(text, log));
    EXPECT_EQ(text.getSize(), 0u);
    EXPECT_TRUE(key.setKeyAttributes(nullptr, log));
    ASSERT_TRUE(key.setKeyAttributes("Key Attributes\n    X509v3 Key Usage: 80\nsubject=/CN=x\n", log));
    ASSERT_TRUE(key.keyAttributesText(text, log));
    // The line feeds come back as CR LF, and the subject= line after the block is dropped.
    EXPECT_STREQ(text.getString(), "Key Attributes\r\n    X509v3 Key Usage: 80\r\n");
}

TEST(PublicKeyHolder, RsaIdsAndCopies)
{
    LogNull log;
    _zdPublicKey key;
    key.createKeyOfType(1);
    ASSERT_TRUE(Rsa2::generateKey(1024, 65537, *key.getRsaKey(), log));
    StringBuffer id;
    ASSERT_TRUE(key.getKeyIdBase64(id, log));
    // 128 bytes are 42 groups of three and two bytes over, so base64 gives 43 * 4 = 172
    // characters.
    EXPECT_EQ(id.getSize(), 172u) << "base64 of 128 modulus bytes, no leading zero";
    rsa_key copy;
    EXPECT_TRUE(key.copyRsaKeyTo(copy));
    EXPECT_TRUE(copy.isPrivate());
    dsa_key none;
    EXPECT_FALSE(key.copyDsaKeyTo(none));
    StringBuffer fp;
    ASSERT_TRUE(key.getSshFingerprint(fp));
    EXPECT_TRUE(fp.beginsWith("ssh-rsa 1024 "));
    // The prefix above has 13 characters; 47 is the length of sixteen two-digit hex bytes with
    // fifteen separators, 32 + 15.
    EXPECT_EQ(fp.getSize(), 13u + 47u);
}
