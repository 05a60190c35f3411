#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progress/AsyncProgressEvent.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "core/log/ZdLogger.h"

namespace {

// Records what reaches it and answers abort when told to.
class RecordingSink : public ProgressEvent {
public:
    void PercentDone(int32_t percent, bool *abort) override
    {
        percents.push_back(percent);
        *abort = abortOnPercent;
    }
    void pollAbort(bool *abort) override
    {
        ++polls;
        *abort = abortOnPoll;
    }
    void reportInfo(const char *name, const char *value) override { infos.push_back(std::string(name) + "=" + value); }
    void reportText(const char *text) override { texts.push_back(text); }
    void reportData(const unsigned char *, uint32_t n) override { dataBytes += n; }

    std::vector<int32_t> percents;
    std::vector<std::string> infos;
    std::vector<std::string> texts;
    uint32_t dataBytes = 0;
    int polls = 0;
    bool abortOnPercent = false;
    bool abortOnPoll = false;
};

} // namespace

TEST(ProgressMonitor, PercentArithmeticAtTheScaleLimits)
{
    RecordingSink sink;
    struct Case {
        uint32_t scale;
        int64_t total, consumed;
        uint32_t percent;
    };
    const Case cases[] = {
        {100, 0, 0, 100},                              // unknown total counts as done
        {5, 200, 100, 50},                             // a scale below 10 becomes 100
        {1000000, 3, 1, 33333},                        // above 100000 becomes 100000
        {100, 10000000000, 1000000000, 10},            // large totals are scaled down by tens
        {100000, INT64_MAX, INT64_MAX / 2, 49999},     // no overflow at the top of the range
        {100, 7, 3, 42},
    };
    for (const Case &c : cases) {
        ProgressMonitor pm(&sink, 0, c.scale, c.total);
        EXPECT_EQ(pm.percentOf(c.consumed, c.total), c.percent) << c.scale << " " << c.total;
    }
    ProgressMonitor negative(&sink, 0, 100, -5);
    EXPECT_EQ(negative.totalAmount(), 0);
}

TEST(ProgressMonitor, PercentEventsFireOnlyWhenThePercentGrows)
{
    _zdLogger log;
    RecordingSink sink;
    ProgressMonitor pm(&sink, 0, 100, 1000);
    EXPECT_FALSE(pm.consumeProgress(5, log));   // 0%: nothing
    EXPECT_FALSE(pm.consumeProgress(5, log));   // 1%
    EXPECT_FALSE(pm.consumeProgress(4, log));   // still 1%
    EXPECT_FALSE(pm.consumeProgress(490, log)); // 50%
    bool abort = true;
    pm.setAmountConsumed(100, abort, log); // back to 10%: nothing
    EXPECT_FALSE(abort);
    pm.setAmountConsumed(600, abort, log); // 60% exceeds the last delivered
    EXPECT_FALSE(pm.consumeProgress(5000, log)); // clamped, 100% once
    pm.consumeRemaining(log);
    EXPECT_EQ(pm.amountConsumed(), 1000);
    EXPECT_EQ(sink.percents, (std::vector<int32_t>{1, 50, 60, 100}));
}

TEST(ProgressMonitor, ZeroTotalCountsNothingButStillPolls)
{
    _zdLogger log;
    RecordingSink sink;
    ProgressMonitor pm(&sink, 1, 100, 0);
    PsdkWin32::sleepMs(5);
    pm.consumeProgress(100, log);
    EXPECT_EQ(pm.amountConsumed(), 0);
    EXPECT_TRUE(sink.percents.empty());
    EXPECT_EQ(sink.polls, 1);
}

TEST(ProgressMonitor, AnAbortAnswerSticks)
{
    _zdLogger log;
    RecordingSink sink;
    sink.abortOnPercent = true;
    ProgressMonitor pm(&sink, 0, 100, 100);
    EXPECT_TRUE(pm.consumeProgress(10, log));
    EXPECT_TRUE(pm.consumeProgress(0, log));
    EXPECT_TRUE(pm.abortCheck(log));
    pm.progressReset(100, log); // a new phase clears it
    EXPECT_FALSE(pm.abortCheck(log));
}

TEST(ProgressMonitor, HeartbeatPollsAtOnceThenAfterTheInterval)
{
    _zdLogger log;
    RecordingSink sink;
    ProgressMonitor slow(&sink, 1000, 100, 0);
    EXPECT_FALSE(slow.abortCheck(log));
    EXPECT_EQ(sink.polls, 1);
    const uint32_t first = PsdkWin32::tickCount();
    EXPECT_FALSE(slow.abortCheck(log));
    if (sink.polls == 2) { // only a stalled machine gets here
        EXPECT_GE(PsdkWin32::tickCount() - first, 1000u);
    }

    RecordingSink fast;
    ProgressMonitor pm(&fast, 20, 100, 0);
    pm.abortCheck(log);
    const uint32_t start = PsdkWin32::tickCount();
    while (fast.polls < 2 && PsdkWin32::tickCount() - start < 30000) {
        pm.abortCheck(log);
        PsdkWin32::sleepMs(2);
    }
    EXPECT_EQ(fast.polls, 2);
    EXPECT_GE(PsdkWin32::tickCount() - start, 19u);

    fast.abortOnPoll = true;
    PsdkWin32::sleepMs(25);
    EXPECT_TRUE(pm.abortCheck(log));
    EXPECT_TRUE(pm.abortCheck(log)); // aborted stays set
}

TEST(ProgressMonitor, TheLogsAbortRequestIsTakenOverOnce)
{
    _zdLogger log;
    RecordingSink sink;
    ProgressMonitor pm(&sink, 0, 100, 0);
    log.requestAbort(true);
    EXPECT_TRUE(pm.abortCheck(log));
    EXPECT_FALSE(log.abortRequested());
    EXPECT_TRUE(pm.abortCheck(log));
    EXPECT_TRUE(pm.isAborted(log));
    pm.clearAbort();
    EXPECT_FALSE(pm.isAborted(log));
}

TEST(ProgressMonitor, TheSinksOwnAbortFlagStopsTheCall)
{
    _zdLogger log;
    AsyncProgressEvent collector;
    ProgressMonitor pm(&collector, 0, 100, 0);
    EXPECT_TRUE(pm.isAsyncCall());
    EXPECT_FALSE(pm.abortCheck(log));
    collector.setAbortFlag(true);
    EXPECT_TRUE(pm.abortCheck(log));

    // The monitor's own collector as the sink: requestAbort reaches it.
    ProgressMonitor own;
    EXPECT_FALSE(own.isAsyncCall());
    own.requestAbort();
    EXPECT_TRUE(own.abortCheck(log));
}

TEST(ProgressMonitor, ResumePointIsCappedAtTheNewTotal)
{
    _zdLogger log;
    RecordingSink sink;
    ProgressMonitor pm(&sink, 0, 100, 0);
    pm.setResumePoint(5000);
    pm.progressReset(1000, log);
    EXPECT_EQ(pm.amountConsumed(), 1000);
    EXPECT_EQ(sink.percents, (std::vector<int32_t>{100}));
}

TEST(ProgressMonitor, SuspendedAmountsAreNotCounted)
{
    _zdLogger log;
    RecordingSink sink;
    ProgressMonitor pm(&sink, 0, 100, 100);
    pm.setSuspended(true);
    pm.consumeProgress(50, log);
    pm.consumeProgressNoAbort(50, log);
    EXPECT_EQ(pm.amountConsumed(), 0);
    pm.setSuspended(false);
    pm.consumeProgressNoAbort(-5, log);
    pm.consumeProgressNoAbort(50, log);
    EXPECT_EQ(sink.percents, (std::vector<int32_t>{50}));
}

TEST(ProgressMonitor, InformationTextAndData)
{
    RecordingSink sink;
    ProgressMonitor pm(&sink, 0, 100, 0);
    pm.progressInfo("name", "value");
    pm.progressInfo(nullptr, "value");
    pm.progressInfoInt("int", -7);
    pm.progressInfoInt64("big", 10000000000);
    pm.reportText("text");
    pm.reportText(nullptr);
    pm.reportData(reinterpret_cast<const unsigned char *>("abc"), 3);
    pm.reportData(nullptr, 3);
    EXPECT_EQ(sink.infos, (std::vector<std::string>{"name=value", "int=-7", "big=10000000000"}));
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"text"}));
    EXPECT_EQ(sink.dataBytes, 3u);
}

TEST(ProgressMonitor, DetailedAccountingIsLogged)
{
    _zdLogger log;
    log.m_verboseProgress = true;
    RecordingSink sink;
    ProgressMonitor pm(&sink, 0, 100, 10);
    pm.consumeProgress(20, log);
    StringBuffer text;
    log.getText(text);
    const std::string t = text.getString();
    EXPECT_NE(t.find("Amount consumed is greater than the total."), std::string::npos) << t;
    EXPECT_NE(t.find("percentDoneCB"), std::string::npos);
}

TEST(ProgressMonitorHolder, NoSinkNoMonitorButTheLogStillAborts)
{
    _zdLogger log;
    ProgressMonitorHolder empty(nullptr, 0, 100, 10);
    EXPECT_EQ(empty.getPm(), nullptr);
    EXPECT_EQ(empty.ownEvent(), nullptr);
    EXPECT_FALSE(empty.abortCheck(log));
    log.requestAbort(true);
    EXPECT_TRUE(empty.abortCheck(log));
    EXPECT_FALSE(empty.isAborted(log));

    RecordingSink sink;
    ProgressMonitorHolder held(&sink, 0, 100, 10);
    ASSERT_NE(held.getPm(), nullptr);
    held.getPm()->consumeProgress(5, log);
    held.consumeRemaining(log);
    EXPECT_EQ(sink.percents, (std::vector<int32_t>{50, 100}));

    held.recreateWithOwnEvent(100, 10);
    ASSERT_NE(held.getPm(), nullptr);
    EXPECT_EQ(held.getPm()->getEventSink(), held.ownEvent());
    EXPECT_EQ(held.getPm()->heartbeatMs(), 100u);
    held.requestAbort();
    EXPECT_TRUE(held.abortCheck(log));
    held.clearAbort();
    EXPECT_FALSE(held.abortCheck(log));
}
