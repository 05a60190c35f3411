// Rate events of the throughput monitor (on a test clock) and the bandwidth
// throttle against a real receiving peer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "core/progress/ProgressMonitor.h"
#include "net/socket/BandwidthThrottle.h"
#include "net/socket/PerformanceMon.h"
#include "net/socket/SocketSys.h"
#include "tests/net/NetTestSupport.h"

namespace {

std::atomic<uint32_t> g_now{100000};
uint32_t testTick() { return g_now.load(); }

class TestClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 100000;
        SocketSys::setTickSource(testTick);
    }
    void TearDown() override { SocketSys::setTickSource(nullptr); }
};

struct RateSink : ProgressEvent {
    void reportSendBytes(int64_t n, uint32_t rate) override { events.push_back({"send", n, rate}); }
    void reportRecvBytes(int64_t n, uint32_t rate) override { events.push_back({"recv", n, rate}); }
    void reportInfo(const char *name, const char *value) override { infos.push_back(std::string(name) + "=" + value); }
    struct Ev {
        std::string dir;
        int64_t bytes;
        uint32_t rate;
    };
    std::vector<Ev> events;
    std::vector<std::string> infos;
};

TEST_F(TestClock, EventsAtMostEvery100Ms)
{
    RateSink sink;
    ProgressMonitor pm(&sink, 0, 100, 0);
    LogNull log;
    PerformanceMon mon;
    mon.setMode(PerformanceMon::Receive);
    mon.beginPerformanceChunk(log);
    g_now += 100;
    mon.updatePerformance32(1000, &pm, log);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].dir, "recv");
    EXPECT_EQ(sink.events[0].bytes, 1000);
    EXPECT_EQ(sink.events[0].rate, 10000u);
    EXPECT_EQ(sink.infos, (std::vector<std::string>{"RcvByteCount=1000", "RcvBytesPerSec=10000"}));
    g_now += 50;
    mon.updatePerformance32(1000, &pm, log);
    EXPECT_EQ(sink.events.size(), 1u);
    mon.forcePerfUpdate(&pm, log);
    EXPECT_EQ(sink.events.size(), 2u);
    // A clock that went back starts the measurement over.
    g_now -= 1000;
    mon.updatePerformance32(10, &pm, log);
    EXPECT_EQ(sink.events.size(), 2u);
}

TEST_F(TestClock, SendMonitorReportsSendItems)
{
    RateSink sink;
    ProgressMonitor pm(&sink, 0, 100, 0);
    LogNull log;
    PerformanceMon mon;
    mon.setMode(PerformanceMon::Send);
    mon.beginPerformanceChunk(log);
    g_now += 200;
    mon.endPerformanceChunk(&pm, log);
    EXPECT_TRUE(sink.events.empty());
    mon.updatePerformance32(400, &pm, log);
    g_now += 200;
    mon.updatePerformance32(400, &pm, log);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.back().dir, "send");
    EXPECT_EQ(sink.infos.front(), "SendByteCount=800");
}

TEST_F(TestClock, ThrottleBucketsAndEarlyClock)
{
    LogNull log;
    BandwidthThrottle t;
    t.setBytesPerSec(10000);
    EXPECT_FALSE(t.waitForGo(1000, nullptr, log));
    t.adjustCurrentBucket(-4000);
    int64_t bytes = 0;
    uint32_t oldest = 0;
    t.computeRate(bytes, oldest);
    EXPECT_EQ(bytes, 0);
    // Below 5,000 ms of uptime the window is empty and nothing waits: a wait would
    // look at the monitor, which aborts at its first look.
    g_now = 3000;
    ProgressEvent aborting;
    aborting.setAbortFlag(true);
    ProgressMonitor pm(&aborting, 1, 100, 0);
    EXPECT_FALSE(t.waitForGo(16800, &pm, log));
    EXPECT_FALSE(t.waitForGo(16800, &pm, log));
}

TEST(Throttle, SendLimitHoldsRateAgainstPeer)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "sink");
    ASSERT_GT(port, 0);
    PlainConnection pc;
    ASSERT_TRUE(pc.connect("127.0.0.1", port));
    pc.sock.setSendThrottle(10000);
    const std::string data(31000, 'r');
    uint32_t sent = 0;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(pc.sock.sockSend(reinterpret_cast<const unsigned char *>(data.data()), 31000, 1024, false, 5000, sent,
                                 pc.log, pc.sp));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The first chunk leaves at once; the other 30,000 bytes at the limit at most
    // (a loaded machine only sends them slower).
    EXPECT_LT(30000.0 / secs, 12000.0);
}

} // namespace
