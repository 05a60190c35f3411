// Certificate stores and registry keys holding the temporary files of writers
// killed before their rename, under this process's pid and its next serials:
// later writes pass over the names taken, listings and reads ignore the
// files, and the files are left alone (their writer may be alive elsewhere).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cryptoapi/CryptoStorage.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/LeftoverFiles.h"
#include "tests/support/TempDir.h"

namespace storage = cryptoapi::storage;

namespace {

class LeftoverTemporaryFilesTest : public ::testing::Test {
protected:
    LeftoverTemporaryFilesTest()
    {
        ::setenv("ZANDREL_CRYPTO_DIR", m_dir.file("crypto").c_str(), 1);
        ::setenv("ZANDREL_REGISTRY_DIR", m_dir.file("registry").c_str(), 1);
    }
    ~LeftoverTemporaryFilesTest() override
    {
        ::unsetenv("ZANDREL_CRYPTO_DIR");
        ::unsetenv("ZANDREL_REGISTRY_DIR");
    }

    zdtest::TempDir m_dir;
};

TEST_F(LeftoverTemporaryFilesTest, CertificateStoreWritesListsAndRemoves)
{
    for (const auto &folder : {storage::systemStoreFolder(false, "MY"), storage::registryStoreFolder(1, {"Soft"})}) {
        ASSERT_TRUE(folder);
        SCOPED_TRACE(*folder);
        ASSERT_EQ(storage::writeStoredCert(*folder, {"aa", "der-1", "props-1"}), 0);
        const std::vector<std::string> left =
            zdtest::plantLeftovers(*folder, {"aa.cer", "aa.props", "bb.cer", "cc.crl"});

        ASSERT_EQ(storage::writeStoredCert(*folder, {"aa", "der-2", "props-2"}), 0);
        ASSERT_EQ(storage::writeStoredCrl(*folder, "cc", "crl-1"), 0);
        std::vector<storage::StoredCert> certs = storage::loadStoreFolder(*folder);
        ASSERT_EQ(certs.size(), 1u);
        EXPECT_EQ(certs[0].name, "aa");
        EXPECT_EQ(certs[0].der, "der-2");
        EXPECT_EQ(certs[0].props, "props-2");
        EXPECT_EQ(storage::loadStoreCrls(*folder), std::vector<std::string>{"crl-1"});

        EXPECT_EQ(storage::removeStoredCert(*folder, "aa"), 0);
        EXPECT_TRUE(storage::loadStoreFolder(*folder).empty());
        EXPECT_EQ(zdtest::untouchedLeftovers(left), left);
    }
}

TEST_F(LeftoverTemporaryFilesTest, RegistryKeyWritesAndListsValues)
{
    using namespace win32;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zd", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              0);
    const std::string dir = regstore::keyDirectory(m_dir.file("registry"), 1, {"Software", "Zd"});
    const std::vector<std::string> left = zdtest::plantLeftovers(dir, {".values"});

    const char text[] = "v";
    ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const unsigned char *>(text), sizeof text), 0);
    char name[16];
    uint32_t nameLen = sizeof name, type = 0;
    ASSERT_EQ(RegEnumValueA(key, 0, name, &nameLen, nullptr, &type, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(type, uint32_t(REG_SZ));
    nameLen = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &nameLen, nullptr, nullptr, nullptr, nullptr), REG_ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(regstore::loadValues(dir).keyName, "Zd");

    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), 0);
    EXPECT_EQ(zdtest::untouchedLeftovers(left), left);
    RegCloseKey(sub);
    RegCloseKey(key);
}

} // namespace
