#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "os/ZdRegistry.h"
#include "core/strings/StringPair.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zandrel::StringBuffer;

namespace {

const char kSettings[] = "/Software/Microsoft/Windows/CurrentVersion/Internet Settings";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ZANDREL_REGISTRY_DIR", m_dir.path().c_str(), 1);
        ::unsetenv("http_proxy");
        ::unsetenv("https_proxy");
    }
    void TearDown() override { ::unsetenv("ZANDREL_REGISTRY_DIR"); }

    static void setProxy(const char *server, int enable)
    {
        ZD_Registry::HKEY key = ZD_Registry::createCurrentUserKeyPath(kSettings, nullptr);
        ASSERT_TRUE(key);
        if (server) {
            ASSERT_EQ(ZD_Registry::setStringValue(key, "ProxyServer", server), 0);
        }
        if (enable >= 0) {
            ASSERT_EQ(ZD_Registry::setDwordValue(key, "ProxyEnable", uint32_t(enable)), 0);
        }
        ZD_Registry::closeKey(key);
    }

    ostest::ScratchDir m_dir;
};

TEST_F(RegistryTest, SystemProxyFromTheStore)
{
    struct Case { const char *server; int enable; const char *scheme; const char *proxy; bool enabled; };
    const Case cases[] = {
        {"p0:8080", 1, "http", "p0:8080", true},   {"p0:8080", 1, "https", "p0:8080", true},
        {"p0:8080", 0, "http", "p0:8080", false},  {"http=p1:80;https=p2:443", 1, "http", "p1:80", true},
        {"http=p1:80;https=p2:443", 1, "https", "p2:443", true}, {"http=p1:80;https=p2:443", 1, "ftp", "", true},
    };
    for (const Case &c : cases) {
        setProxy(c.server, c.enable);
        RecordingLog log;
        StringBuffer proxy;
        bool enabled = !c.enabled;
        ASSERT_TRUE(ZD_Registry::getSystemProxy(c.scheme, proxy, enabled, log)) << c.server;
        EXPECT_STREQ(proxy.getString(), c.proxy);
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(RegistryTest, SystemProxyNeedsBothValuesOrTheEnvironment)
{
    RecordingLog log;
    StringBuffer proxy;
    bool enabled = true;
    EXPECT_FALSE(ZD_Registry::getSystemProxy("http", proxy, enabled, log));
    ::setenv("http_proxy", "http://envproxy:3128", 1);
    ASSERT_TRUE(ZD_Registry::getSystemProxy("http", proxy, enabled, log));
    EXPECT_STREQ(proxy.getString(), "envproxy:3128");
    EXPECT_TRUE(enabled);
    ::unsetenv("http_proxy");

    setProxy("p0:8080", -1);
    RecordingLog missing;
    EXPECT_FALSE(ZD_Registry::getSystemProxy("http", proxy, enabled, missing));
    EXPECT_TRUE(missing.hasError(
        "Failed to read registry: CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Internet Settings/ProxyEnable"));
}

TEST_F(RegistryTest, PathsValuesAndListings)
{
    ZD_Registry::HKEY a = ZD_Registry::createLocalMachineKeyPath("Software/Classes", nullptr);
    ASSERT_TRUE(a);
    ASSERT_EQ(ZD_Registry::setStringValue(a, "Name", "value"), 0);
    const unsigned char raw[] = {1, 2, 3};
    ASSERT_EQ(win32::RegSetValueExA(a, "Raw", 0, win32::REG_BINARY, raw, 3), 0);
    ASSERT_EQ(ZD_Registry::setDwordValue(a, "Num", 7), 0);
    ZD_Registry::closeKey(a);

    ZD_Registry::HKEY b = ZD_Registry::openLocalMachineKeyPath("//Software//Classes/", true, nullptr);
    ASSERT_TRUE(b);
    RecordingLog log;
    StringBuffer text;
    ASSERT_TRUE(ZD_Registry::readValueAsText(b, "Raw", text, log));
    EXPECT_STREQ(text.getString(), "0102 03");
    text.clear();
    ASSERT_TRUE(ZD_Registry::readValueAsText(b, "num", text, log));
    EXPECT_STREQ(text.getString(), "7");
    EXPECT_FALSE(ZD_Registry::readValueAsText(b, "nothing", text, log));
    EXPECT_EQ(ZD_Registry::setStringValue(b, "ro", "x"), -1);  // opened read only

    ExtPtrArray pairs;
    pairs.setOwnsItems(true);
    ASSERT_TRUE(ZD_Registry::enumValues(b, pairs, log));
    ASSERT_EQ(pairs.getSize(), 3);
    EXPECT_STREQ(static_cast<StringPair *>(pairs.elementAt(0))->getKey(), "Name");
    EXPECT_STREQ(static_cast<StringPair *>(pairs.elementAt(0))->getValue(), "value");
    ZD_Registry::closeKey(b);

    // Names and data beyond the first buffers (800 and 4,000 bytes) are listed whole.
    ZD_Registry::HKEY big = ZD_Registry::createCurrentUserKeyPath("Big", nullptr);
    const std::string longName(1500, 'n'), longData(9000, 'd');
    ASSERT_EQ(ZD_Registry::setStringValue(big, longName.c_str(), longData.c_str()), 0);
    ExtPtrArray bigPairs;
    bigPairs.setOwnsItems(true);
    ASSERT_TRUE(ZD_Registry::enumValues(big, bigPairs, log));
    ASSERT_EQ(bigPairs.getSize(), 1);
    EXPECT_EQ(std::string(static_cast<StringPair *>(bigPairs.elementAt(0))->getKey()), longName);
    EXPECT_EQ(std::string(static_cast<StringPair *>(bigPairs.elementAt(0))->getValue()), longData);
    ZD_Registry::closeKey(big);
    ZD_Registry::closeKey(win32::HKEY_LOCAL_MACHINE);
}

TEST_F(RegistryTest, ProductSettingsReportTheRealOutcome)
{
    RecordingLog log;
    ASSERT_TRUE(ZD_Registry::setProductString("Zandrel", "Linkscout", "Server", "updates.example", log));
    StringBuffer out;
    ASSERT_TRUE(ZD_Registry::getProductValue("Zandrel", "Linkscout", "server", out, &log));
    EXPECT_STREQ(out.getString(), "updates.example");
    EXPECT_TRUE(ZD_Registry::setLocalMachineString("/Software/Other", "k", "v", log));
    EXPECT_FALSE(ZD_Registry::setLocalMachineString("/Software/Other", "k", nullptr, log));

    // A store that cannot be written makes the write fail, and the caller hears so.
    ::setenv("ZANDREL_REGISTRY_DIR", "/proc/zandrel-no-store", 1);
    EXPECT_FALSE(ZD_Registry::setLocalMachineString("/Software/Other", "k", "v", log));
}

} // namespace
