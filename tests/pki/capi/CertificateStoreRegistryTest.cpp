// Registry-provider stores: the library's own store and stores on keys of
// both hives, kept as folders beside the registry stand-in's keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/log/LogBase.h"
#include "os/ZdRegistry.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/MsCertificate.h"
#include "tests/pki/capi/CapiTestSupport.h"

using namespace capi;
using capitest::Bytes;
using capitest::CryptoFolder;

namespace {

// Opens CertificateStore objects on registry keys, adds one certificate and looks at it again
// through a fresh handle. SetUp points the registry at a folder of the test's own before any store
// is opened, so each test begins without keys. The certificates themselves land in the crypto
// folder, under a path built from hive and key.
class CertificateStoreRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PKI_REQUIRE_PEER("openssl");
        ::setenv("ZANDREL_REGISTRY_DIR", folder.file("registry").c_str(), 1);
        der = capitest::makeCert(folder, "lib", "/CN=Library Cert");
        ASSERT_FALSE(der.empty());
    }
    // Cleared so that a later test in the same process does not inherit this test's folder.
    void TearDown() override { ::unsetenv("ZANDREL_REGISTRY_DIR"); }
    // The store does not take ownership: ms is deleted whether the add worked or not, and deleting
    // null does nothing.
    bool add(CertificateStore &s)
    {
        MsCertificate *ms = MsCertificate::msCert_createFromDer(der.data(), uint32_t(der.size()), log);
        const bool ok = ms && s.csAddCertificate(ms, log);
        delete ms;
        return ok;
    }
    CryptoFolder folder;
    Bytes der;
    LogNull log;
};

TEST_F(CertificateStoreRegistryTest, TheLibraryStoreIsMadeOnFirstWriteAndReadBack)
{
    namespace fs = std::filesystem;
    EXPECT_EQ(CertificateStore::openLibraryStore(true, log), nullptr) << "no key yet";
    EXPECT_FALSE(fs::exists(folder.file("registry"))) << "a read-only open creates nothing";

    CertificateStore *s = CertificateStore::openLibraryStore(false, log);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isSystemOrRegistry()) << "made by creating the key";
    EXPECT_TRUE(add(*s));
    delete s;
    EXPECT_TRUE(fs::exists(folder.crypto("registry/machine/software/zandrel/systemcertificates")));

    s = CertificateStore::openLibraryStore(true, log);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getNumCerts(), 1);
    StringBuffer hive;
    s->getHiveName(hive);
    EXPECT_STREQ(hive.getString(), "HKEY_LOCAL_MACHINE");
    EXPECT_FALSE(add(*s)) << "read-only";
    delete s;
}

TEST_F(CertificateStoreRegistryTest, StoresOnKeysOfEachHiveAreSeparate)
{
    CertificateStore *user = CertificateStore::openOrCreateUserRegistryStore("Software/Acme/Certs", log);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->isSystemOrRegistry());
    EXPECT_TRUE(add(*user));
    delete user;
    CertificateStore *machine = CertificateStore::openOrCreateMachineRegistryStore("Software/Acme/Certs", log);
    ASSERT_NE(machine, nullptr);
    // The path is the same as the user's, so the hive alone keeps the two apart.
    EXPECT_EQ(machine->getNumCerts(), 0);
    delete machine;

    // A key opened for reading only gives a read-only store whatever the flags say.
    win32::HKEY key = ZD_Registry::openKeyPath(win32::HKEY_CURRENT_USER, "Software/Acme/Certs", true, nullptr);
    ASSERT_NE(key, nullptr);
    HCERTSTORE h = CertOpenStore(CERT_STORE_PROV_REG, 0, 0, 0, key);
    // Closed while the store is still in use: the store must not depend on the caller's key
    // handle.
    ZD_Registry::closeKey(key);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(capitest::countCerts(h), 1);
    EXPECT_FALSE(CertAddEncodedCertificateToStore(h, 1, der.data(), DWORD(der.size()), CERT_STORE_ADD_ALWAYS,
                                                  nullptr));
    CertCloseStore(h, 0);
    // A registry store needs a key; with none, no store is opened.
    EXPECT_EQ(CertOpenStore(CERT_STORE_PROV_REG, 0, 0, 0, nullptr), nullptr);
}

} // namespace
