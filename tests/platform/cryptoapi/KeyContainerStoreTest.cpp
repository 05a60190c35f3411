// Key containers as folders: modes, names as given, the key files, and the
// refusal of a key file others may read or that is no regular file, and a
// folder that a killed creator left without its name file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    std::vector<std::string> entriesOf(const std::string &rel) const
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(crypto(rel)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A container's folder with these files, as a killed writer left it.
    void plantFolder(const std::string &rel, const std::vector<std::pair<std::string, std::string>> &files) const
    {
        std::filesystem::create_directories(crypto(rel));
        for (const auto &[file, bytes] : files)
            std::ofstream(crypto(rel + "/" + file), std::ios::binary) << bytes;
    }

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

// What may stand where a container's file belongs: each is refused at once,
// without waiting for a writer (a FIFO) and without following a link.
TEST_F(KeyContainerStoreTest, KeyFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const struct {
        const char *name;
        std::function<bool(const std::string &path, const std::string &goodKey)> make;
        uint32_t refusal; // 0: whatever the failed open says
    } kinds[] = {
        {"fifo", [](const std::string &p, const std::string &) { return ::mkfifo(p.c_str(), 0600) == 0; }, 5},
        {"directory", [](const std::string &p, const std::string &) { return ::mkdir(p.c_str(), 0700) == 0; }, 5},
        {"link to a key file",
         [](const std::string &p, const std::string &good) { return ::symlink(good.c_str(), p.c_str()) == 0; }, 0},
    };
    ASSERT_EQ(ks::createContainer(false, "good"), 0u);
    ASSERT_EQ(ks::writeKey(false, "good", ks::KeyKind::Exchange, {"der", true}), 0u);
    const std::string goodKey = crypto("keys/user/good/exchange.key");
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string container = std::string("c-") + k.name[0];
        ASSERT_EQ(ks::createContainer(false, container), 0u);
        ASSERT_TRUE(k.make(crypto("keys/user/" + container + "/exchange.key"), goodKey));
        ks::StoredKey back;
        const uint32_t status = ks::readKey(false, container, ks::KeyKind::Exchange, back);
        EXPECT_NE(status, 0u);
        if (k.refusal) {
            EXPECT_EQ(status, k.refusal);
        }
        EXPECT_TRUE(back.der.empty());
    }
    // A FIFO as a container's name file leaves the container out of the listing.
    ASSERT_EQ(::unlink(crypto("keys/user/c-f/name").c_str()), 0);
    ASSERT_EQ(::mkfifo(crypto("keys/user/c-f/name").c_str(), 0600), 0);
    const std::vector<std::string> names = ks::listContainers(false);
    EXPECT_EQ(std::count(names.begin(), names.end(), "c-f"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "good"), 1);
}

// A creator killed under older code between making a container's folder and
// writing its name file left a folder that may since have taken a key: no
// call takes it for a container, creation replaces it (its key gone) and
// deletion removes it. A creator killed now leaves only its hidden folder,
// which is never listed, never opened and blocks nothing.
TEST_F(KeyContainerStoreTest, FolderWithoutItsNameFileIsNoContainer)
{
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files;
    } leftovers[] = {{"empty", {}}, {"holding a key", {{"exchange.key", "Nold-key"}}}};
    for (const auto &left : leftovers) {
        for (bool createOverIt : {true, false}) {
            SCOPED_TRACE(std::string(left.name) + (createOverIt ? ", created over" : ", deleted"));
            plantFolder("keys/user/half", left.files);
            EXPECT_FALSE(ks::containerExists(false, "half"));
            EXPECT_TRUE(ks::listContainers(false).empty());
            ks::StoredKey back;
            EXPECT_EQ(ks::readKey(false, "half", ks::KeyKind::Exchange, back), ks::NTE_BAD_KEYSET_CODE);
            EXPECT_EQ(ks::writeKey(false, "half", ks::KeyKind::Signature, {"der", true}), ks::NTE_BAD_KEYSET_CODE);
            if (createOverIt) {
                ASSERT_EQ(ks::createContainer(false, "Half"), 0u);
                EXPECT_EQ(ks::createContainer(false, "half"), ks::NTE_EXISTS_CODE);
                EXPECT_EQ(ks::listContainers(false), std::vector<std::string>{"Half"});
                EXPECT_EQ(entriesOf("keys/user"), std::vector<std::string>{"half"});
                EXPECT_EQ(entriesOf("keys/user/half"), std::vector<std::string>{"name"});
                EXPECT_EQ(ks::deleteContainer(false, "half"), 0u);
            } else {
                EXPECT_EQ(ks::deleteContainer(false, "half"), ks::NTE_BAD_KEYSET_CODE);
            }
            EXPECT_TRUE(entriesOf("keys/user").empty());
        }
    }
    const std::string fresh = "keys/user/.new.0123456789abcdef";
    plantFolder(fresh, {{"name", "c"}});
    ASSERT_EQ(::chmod(crypto(fresh + "/name").c_str(), 0600), 0);
    EXPECT_TRUE(ks::listContainers(false).empty());
    EXPECT_FALSE(ks::containerExists(false, "c"));
    EXPECT_FALSE(ks::containerExists(false, ".new.0123456789abcdef"));
    ASSERT_EQ(ks::createContainer(false, "c"), 0u);
    EXPECT_EQ(ks::listContainers(false), std::vector<std::string>{"c"});
    EXPECT_EQ(ks::deleteContainer(false, "c"), 0u);
    EXPECT_EQ(entriesOf("keys/user"), std::vector<std::string>{".new.0123456789abcdef"});
}

// Threads replacing one key file at once: every write lands whole, and the
// file holds one of them, never a mix.
TEST_F(KeyContainerStoreTest, KeyFileReplacedFromManyThreadsHoldsOneWholeKey)
{
    ASSERT_EQ(ks::createContainer(false, "busy"), 0u);
    constexpr int kThreads = 6, kRounds = 40;
    std::vector<std::string> keys;
    for (int t = 0; t < kThreads; ++t)
        keys.push_back(std::string(4000 + 300 * t, char('a' + t)));
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r)
                if (ks::writeKey(false, "busy", ks::KeyKind::Signature, {keys[size_t(t)], true}) != 0)
                    ++failures[size_t(t)];
        });
    for (std::thread &w : writers)
        w.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    ks::StoredKey back;
    ASSERT_EQ(ks::readKey(false, "busy", ks::KeyKind::Signature, back), 0u);
    EXPECT_NE(std::find(keys.begin(), keys.end(), back.der), keys.end()) << back.der.size() << " bytes";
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
