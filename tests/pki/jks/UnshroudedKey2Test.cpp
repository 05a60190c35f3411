// A key with its bag attributes: the local key id is the MD5 of the PKCS#1
// public key whatever form the key came in; clones are independent.
#include <gtest/gtest.h>

#include <memory>

#include "core/buffers/DataBuffer.h"
#include "crypto/hash/Md5.h"
#include "pki/jks/UnshroudedKey2.h"
#include "tests/pki/containers/ContainersTestSupport.h"

namespace {

// Checks the id computed for a private key and the independence of copies. The expected id is the
// MD5 of a public key file, computed here apart from the class under test. Keys are loaded from
// fixture files, and clones are compared after the original was changed or had no key at all.
std::string md5Hex(const DataBuffer &data)
{
    unsigned char d[16];
    _zdMd5 md5;
    md5.digestData(data, d);
    return pkitest::toHex(d, 16);
}

TEST(UnshroudedKey2, LocalKeyIdIsMd5OfPkcs1PublicKey)
{
    LogNull quiet;
    const std::string want = md5Hex(containertest::fixture("rsa.pkcs1pub.der"));
    // The same key, plain and encrypted, must give the same id.
    for (const char *form : {"rsa.p8.der", "p8_aes128.der"}) {
        std::unique_ptr<UnshroudedKey2> k(UnshroudedKey2::createNew());
        XString pw("secret");
        ASSERT_TRUE(k->key.loadAnyDerPw(containertest::fixture(form), pw, quiet)) << form;
        ASSERT_TRUE(k->computeLocalKeyId(quiet));
        ASSERT_TRUE(k->computeLocalKeyId(quiet));
        EXPECT_EQ(pkitest::hexOf(k->attributes.localKeyId), want) << "replaced, not appended";
    }
}

TEST(UnshroudedKey2, WithoutKey)
{
    LogNull quiet;
    std::unique_ptr<UnshroudedKey2> k(UnshroudedKey2::createNew());
    k->attributes.localKeyId.append("\x01\x02", 2);
    k->attributes.friendlyName.append("mine");
    // Without a key the call fails and leaves the id set by hand untouched, which the clone then
    // carries over.
    EXPECT_FALSE(k->computeLocalKeyId(quiet));
    EXPECT_EQ(pkitest::hexOf(k->attributes.localKeyId), "0102");
    std::unique_ptr<UnshroudedKey2> c(k->clone(quiet));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->key.isEmpty());
    EXPECT_STREQ(c->attributes.friendlyName.getString(), "mine");
    EXPECT_EQ(pkitest::hexOf(c->attributes.localKeyId), "0102");
}

TEST(UnshroudedKey2, CloneCopiesTheKey)
{
    LogNull quiet;
    std::unique_ptr<UnshroudedKey2> k(UnshroudedKey2::createNew());
    ASSERT_TRUE(k->key.loadAnyDer(containertest::fixture("ec.p8.der"), quiet));
    std::unique_ptr<UnshroudedKey2> c(k->clone(quiet));
    // Altering the original after cloning would show up in the clone if both shared one key.
    k->key.clearPublicKey();
    ASSERT_TRUE(c && c->key.isPrivateKey());
    EXPECT_EQ(c->key.getBitLength(), 256u);
}

} // namespace
