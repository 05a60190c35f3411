// The process-wide DNS cache once switched on: generations, expiry, clearing.
#include <gtest/gtest.h>

#include <atomic>

#include "net/socket/DnsCache.h"
#include "net/socket/SocketSys.h"

namespace {

std::atomic<uint32_t> g_now{50000};
uint32_t testTick() { return g_now.load(); }

class CacheOn : public ::testing::Test {
protected:
    void SetUp() override
    {
        SocketSys::setTickSource(testTick);
        DnsCache::setEnabled(true);
        DnsCache::setTimeToLive(0);
        DnsCache::clear();
    }
    void TearDown() override
    {
        DnsCache::clear();
        DnsCache::setEnabled(false);
        DnsCache::setTimeToLive(0);
        SocketSys::setTickSource(nullptr);
    }
    static bool has(const char *host, const char *want = nullptr)
    {
        StringBuffer out;
        const bool hit = DnsCache::lookup(StringBuffer(host), out);
        return hit && (!want || out.equals(want));
    }
};

TEST_F(CacheOn, TwoGenerationsOf800)
{
    DnsCache::insert(StringBuffer("first"), "10.0.0.1");
    for (int i = 1; i < 800; ++i)
        DnsCache::insert(StringBuffer(("h" + std::to_string(i)).c_str()), "10.0.0.2");
    EXPECT_TRUE(has("first", "10.0.0.1"));
    // The 801st rotates: the first generation is now the older one, still read.
    DnsCache::insert(StringBuffer("second-gen"), "10.0.0.3");
    EXPECT_TRUE(has("first"));
    for (int i = 0; i < 800; ++i)
        DnsCache::insert(StringBuffer(("g" + std::to_string(i)).c_str()), "10.0.0.4");
    // A second rotation drops the generation that held "first".
    EXPECT_FALSE(has("first"));
    EXPECT_TRUE(has("second-gen"));
}

TEST_F(CacheOn, CaseMattersAndReplaceCounts)
{
    DnsCache::insert(StringBuffer("Host"), "10.0.0.1");
    EXPECT_FALSE(has("host"));
    DnsCache::insert(StringBuffer("Host"), "10.0.0.9");
    EXPECT_TRUE(has("Host", "10.0.0.9"));
    DnsCache::clear();
    EXPECT_FALSE(has("Host"));
}

TEST_F(CacheOn, ExpiryAndWrappedClock)
{
    DnsCache::setTimeToLive(1000);
    DnsCache::insert(StringBuffer("a"), "10.0.0.1");
    g_now += 500;
    EXPECT_TRUE(has("a"));
    g_now += 600;
    EXPECT_FALSE(has("a"));
    DnsCache::insert(StringBuffer("b"), "10.0.0.2");
    g_now -= 10000; // the tick count wrapped
    EXPECT_FALSE(has("b"));
}

TEST(DnsCacheOff, MissesWhenDisabled)
{
    DnsCache::insert(StringBuffer("x"), "1.2.3.4");
    StringBuffer out;
    EXPECT_FALSE(DnsCache::lookup(StringBuffer("x"), out));
}

} // namespace
