#include "platform/registry/ProxyEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace win32;
namespace fs = std::filesystem;

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zdreg_" + std::to_string(::getpid()) + "_"
                                             + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        ::setenv("ZANDREL_REGISTRY_DIR", m_dir.c_str(), 1);
        ::unsetenv("http_proxy");
        ::unsetenv("https_proxy");
    }
    void TearDown() override
    {
        ::unsetenv("ZANDREL_REGISTRY_DIR");
        fs::remove_all(m_dir);
    }

    static HKEY create(HKEY root, const char *path, uint32_t access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr), 0);
        return key;
    }
    static void setString(HKEY key, const char *name, const char *text)
    {
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const unsigned char *>(text),
                                 uint32_t(std::strlen(text) + 1)),
                  0);
    }
    static std::string query(HKEY key, const char *name, uint32_t *type = nullptr)
    {
        uint32_t size = 0;
        if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != 0)
            return "<missing>";
        std::string out(size, '\0');
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<unsigned char *>(out.data()), &size), 0);
        out.resize(size);
        return out;
    }

    fs::path m_dir;
};

TEST_F(RegistryStoreTest, ValuesRoundTripWithNamesIgnoringCase)
{
    HKEY key = create(HKEY_LOCAL_MACHINE, "Software\\Zandrel\\Product");
    setString(key, "ServerHost", "updates.example");
    uint32_t dword = 0x01020304;
    ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<unsigned char *>(&dword), 4), 0);
    setString(key, "SERVERHOST", "second");  // same value, replaced in place
    RegCloseKey(key);

    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software/ZANDREL//product/", 0, KEY_READ, &again), 0);
    uint32_t type = 0;
    EXPECT_EQ(query(again, "serverhost", &type), std::string("second\0", 7));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(query(again, "count", &type), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(type, REG_DWORD);

    char name[64];
    uint32_t nameLen = sizeof name;
    ASSERT_EQ(RegEnumValueA(again, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "ServerHost");  // the case it was first set with
    nameLen = sizeof name;
    ASSERT_EQ(RegEnumValueA(again, 1, name, &nameLen, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "Count");
    nameLen = sizeof name;
    EXPECT_EQ(RegEnumValueA(again, 2, name, &nameLen, nullptr, nullptr, nullptr, nullptr), REG_ERROR_NO_MORE_ITEMS);
    RegCloseKey(again);
}

TEST_F(RegistryStoreTest, StatusCodesFollowWin32)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Missing", 0, KEY_READ, &key), REG_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    HKEY rw = create(HKEY_CURRENT_USER, "A\\B");
    setString(rw, "v", "0123456789");
    EXPECT_EQ(query(rw, "other"), "<missing>");

    unsigned char small[4];
    uint32_t size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(rw, "v", nullptr, nullptr, small, &size), REG_ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);

    HKEY ro = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\b", 0, KEY_READ, &ro), 0);
    EXPECT_EQ(RegSetValueExA(ro, "v", 0, REG_SZ, small, 1), REG_ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(ro, "C", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), REG_ERROR_ACCESS_DENIED);

    uint32_t disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(rw, "C", 0, nullptr, 0, KEY_READ, nullptr, &sub, &disposition), 0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    char name[8];
    uint32_t nameLen = sizeof name;
    EXPECT_EQ(RegEnumValueA(sub, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr), REG_ERROR_NO_MORE_ITEMS);
    RegCloseKey(sub);
    ASSERT_EQ(RegCreateKeyExA(rw, "c", 0, nullptr, 0, KEY_READ, nullptr, &sub, &disposition), 0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(sub);
    RegCloseKey(ro);
    RegCloseKey(rw);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), 0);  // a root stays usable
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
}

TEST_F(RegistryStoreTest, KeyNamesStayInsideTheStore)
{
    HKEY key = create(HKEY_USERS, "..\\..\\escape\\.hidden");
    setString(key, "x", "y");
    RegCloseKey(key);
    EXPECT_FALSE(fs::exists(m_dir.parent_path() / "escape"));
    EXPECT_TRUE(fs::exists(m_dir / "HKEY_USERS" / "%2E." / "%2E." / "escape" / "%2Ehidden" / ".values"));
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNoValue)
{
    HKEY key = create(HKEY_CURRENT_USER, "Shared");
    auto writer = [key](char tag) {
        for (int i = 0; i < 100; ++i) {
            std::string name = std::string(1, tag) + std::to_string(i);
            setString(key, name.c_str(), "v");
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    uint32_t count = 0;
    for (;; ++count) {
        char name[16];
        uint32_t nameLen = sizeof name;
        if (RegEnumValueA(key, count, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != 0)
            break;
    }
    EXPECT_EQ(count, 200u);
    RegCloseKey(key);
}

// In a forked child: waits at the gate, then creates the key and sets one value.
[[noreturn]] void createAndSetInChild(int gate, const std::string &path, const std::string &name)
{
    char byte;
    while (::read(gate, &byte, 1) < 0 && errno == EINTR) {
    }
    HKEY key = nullptr;
    const unsigned char data[] = "v";
    bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                  == 0
              && RegSetValueExA(key, name.c_str(), 0, REG_SZ, data, sizeof data) == 0;
    ::_exit(ok ? 0 : 1);
}

// Processes race to create the same new key, each setting its own value, while
// others create a key below it (making it too): no creator may write a fresh
// values file over values another has stored.
TEST_F(RegistryStoreTest, ProcessesCreatingOneNewKeyLoseNoValue)
{
    constexpr int kProcesses = 4, kRounds = 60;
    std::vector<std::string> lost;
    for (int round = 0; round < kRounds; ++round) {
        const std::string parent = "Race\\R" + std::to_string(round), child = parent + "\\Child";
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> pids;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(gate[1]);
                createAndSetInChild(gate[0], i % 2 ? child : parent, "v" + std::to_string(i));
            }
            EXPECT_GT(pid, 0);
            if (pid > 0)
                pids.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);  // all go at once
        for (pid_t pid : pids) {
            int status = -1;
            EXPECT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        for (int i = 0; i < kProcesses; ++i) {
            const std::string &path = i % 2 ? child : parent;
            const std::string name = "v" + std::to_string(i);
            HKEY key = nullptr;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != 0) {
                lost.push_back(path);
                continue;
            }
            if (query(key, name.c_str()) != std::string("v\0", 2))
                lost.push_back(path + " " + name);
            RegCloseKey(key);
        }
    }
    std::string missing;
    for (const std::string &what : lost)
        missing += "\n  " + what;
    EXPECT_EQ(lost.size(), 0u) << "values lost:" << missing;
}

// A key directory without its values file, as another process leaves it between
// making the directory and writing the file: the next creator or setter writes
// the file, with the key's name, and keeps what is stored.
TEST_F(RegistryStoreTest, KeyCaughtHalfCreatedGetsItsValuesFile)
{
    const fs::path root = m_dir / "HKEY_CURRENT_USER";
    ASSERT_TRUE(fs::create_directories(root / "created"));
    ASSERT_TRUE(fs::create_directories(root / "set"));

    HKEY key = nullptr;
    uint32_t disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Created", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(regstore::loadValues((root / "created").string()).keyName, "Created");
    setString(key, "a", "1");
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "CREATED", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), 0);
    EXPECT_EQ(query(key, "a"), std::string("1\0", 2));
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Set", 0, KEY_ALL_ACCESS, &key), 0);
    setString(key, "b", "2");
    RegCloseKey(key);
    EXPECT_EQ(regstore::loadValues((root / "set").string()).keyName, "Set");
}

TEST_F(RegistryStoreTest, ProxyComesFromEnvironmentOnlyWhenStoreHasNone)
{
    const char *path = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), REG_ERROR_FILE_NOT_FOUND);

    ::setenv("http_proxy", "http://user:pw@proxy.local:3128/", 1);
    ::setenv("https_proxy", "sproxy:8443", 1);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), 0);
    EXPECT_EQ(query(key, "ProxyServer"), std::string("http=proxy.local:3128;https=sproxy:8443\0", 40));
    EXPECT_EQ(query(key, "proxyenable"), std::string("\x01\0\0\0", 4));
    RegCloseKey(key);

    key = create(HKEY_CURRENT_USER, path);
    setString(key, "ProxyServer", "p0:8080");
    EXPECT_EQ(query(key, "ProxyServer"), std::string("p0:8080\0", 8));
    EXPECT_EQ(query(key, "ProxyEnable"), "<missing>");  // the store's own setting wins whole
    RegCloseKey(key);
}

TEST(RegistryStoreFormat, ProxyUrlsAndValuesFileParse)
{
    using namespace win32::regstore;
    EXPECT_EQ(proxyHostPort("http://h:1/"), "h:1");
    EXPECT_EQ(proxyHostPort(" socks5://u@h "), "h");
    EXPECT_FALSE(proxyHostPort(""));
    EXPECT_FALSE(proxyHostPort("http://a=b;c"));
    EXPECT_FALSE(proxyFromSettings(nullptr, ""));

    KeyValues kv;
    kv.keyName = "Key\tName";
    kv.set("tab\there", 4, std::string("\0\n%\xff", 4));
    KeyValues back = decodeValues(encodeValues(kv) + "junk line\nname\t99999999999\tx\n");
    ASSERT_EQ(back.values.size(), 1u);
    EXPECT_EQ(back.keyName, "Key\tName");
    EXPECT_EQ(back.values[0].name, "tab\there");
    EXPECT_EQ(back.values[0].data, std::string("\0\n%\xff", 4));
    EXPECT_TRUE(decodeValues("not a values file\n").values.empty());
}

} // namespace
