// Key containers as folders: modes, names as given, the key files, and the
// refusal of a key file others may read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/cryptoapi/KeyContainerStore.h"
#include "tests/support/TempDir.h"

namespace ks = cryptoapi::keystore;

namespace {

class KeyContainerStoreTest : public ::testing::Test {
protected:
    KeyContainerStoreTest() { ::setenv("ZANDREL_CRYPTO_DIR", m_dir.file("crypto").c_str(), 1); }
    ~KeyContainerStoreTest() override { ::unsetenv("ZANDREL_CRYPTO_DIR"); }

    unsigned modeOf(const std::string &rel) const
    {
        struct stat st {};
        return ::stat(m_dir.file("crypto/" + rel).c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    std::string crypto(const std::string &rel) const { return m_dir.file("crypto/" + rel); }

    zdtest::TempDir m_dir;
};

TEST_F(KeyContainerStoreTest, ContainerLifecycleInEachKeySet)
{
    for (bool machine : {false, true}) {
        SCOPED_TRACE(machine ? "machine" : "user");
        const std::string set = machine ? "keys/machine/" : "keys/user/";
        EXPECT_EQ(ks::createContainer(machine, "My Keys/One"), 0u);
        EXPECT_EQ(ks::createContainer(machine, "my keys/one"), ks::NTE_EXISTS_CODE); // names ignore case
        EXPECT_EQ(modeOf("keys"), 0700u);
        EXPECT_EQ(modeOf(set + "my keys%2Fone"), 0700u);
        EXPECT_EQ(modeOf(set + "my keys%2Fone/name"), 0600u);
        ASSERT_EQ(ks::listContainers(machine), std::vector<std::string>{"My Keys/One"});

        ks::StoredKey k{"\x30\x03\x02\x01\x00", false}, back;
        EXPECT_EQ(ks::readKey(machine, "My Keys/One", ks::KeyKind::Signature, back), ks::NTE_NO_KEY_CODE);
        ASSERT_EQ(ks::writeKey(machine, "My Keys/One", ks::KeyKind::Signature, k), 0u);
        EXPECT_EQ(modeOf(set + "my keys%2Fone/signature.key"), 0600u);
        ASSERT_EQ(ks::readKey(machine, "MY KEYS/ONE", ks::KeyKind::Signature, back), 0u);
        EXPECT_EQ(back.der, k.der);
        EXPECT_FALSE(back.exportable);
        EXPECT_EQ(ks::readKey(machine, "My Keys/One", ks::KeyKind::Exchange, back), ks::NTE_NO_KEY_CODE);

        EXPECT_EQ(ks::deleteContainer(machine, "My Keys/One"), 0u);
        EXPECT_EQ(ks::deleteContainer(machine, "My Keys/One"), ks::NTE_BAD_KEYSET_CODE);
        EXPECT_EQ(ks::writeKey(machine, "My Keys/One", ks::KeyKind::Signature, k), ks::NTE_BAD_KEYSET_CODE);
        EXPECT_TRUE(ks::listContainers(machine).empty());
    }
}

TEST_F(KeyContainerStoreTest, UserAndMachineKeySetsAreApart)
{
    ASSERT_EQ(ks::createContainer(true, "shared"), 0u);
    EXPECT_FALSE(ks::containerExists(false, "shared"));
    EXPECT_EQ(ks::createContainer(false, "shared"), 0u);
    ks::StoredKey k{"machine-key", true}, back;
    ASSERT_EQ(ks::writeKey(true, "shared", ks::KeyKind::Exchange, k), 0u);
    EXPECT_EQ(ks::readKey(false, "shared", ks::KeyKind::Exchange, back), ks::NTE_NO_KEY_CODE);
}

TEST_F(KeyContainerStoreTest, KeyFileOthersMayReadIsRefused)
{
    ASSERT_EQ(ks::createContainer(false, "c"), 0u);
    ASSERT_EQ(ks::writeKey(false, "c", ks::KeyKind::Exchange, {"der", true}), 0u);
    ASSERT_EQ(::chmod(crypto("keys/user/c/exchange.key").c_str(), 0640), 0);
    ks::StoredKey back;
    EXPECT_EQ(ks::readKey(false, "c", ks::KeyKind::Exchange, back), 5u); // access denied
    EXPECT_TRUE(back.der.empty());
}

TEST_F(KeyContainerStoreTest, NoCryptoFolderNoContainer)
{
    ::unsetenv("ZANDREL_CRYPTO_DIR");
    const char *home = std::getenv("HOME");
    const std::string saved = home ? home : "";
    const char *xdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ks::createContainer(false, "x"), ks::NTE_BAD_KEYSET_CODE);
    EXPECT_EQ(ks::createContainer(false, ""), ks::NTE_BAD_KEYSET_CODE);
    if (home)
        ::setenv("HOME", saved.c_str(), 1);
    if (xdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

} // namespace
