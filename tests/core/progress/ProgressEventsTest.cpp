#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/EventFiring.h"
#include "core/progress/AsyncProgressEvent.h"
#include "core/log/EventHistorian.h"
#include "core/progress/ProgressEventPtr.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/objects/ZdWeakPtr.h"

namespace {

// Logs every event it receives by name and answers abort as told.
class LoggingSink : public ProgressEvent {
public:
    void PercentDone(int32_t p, bool *abort) override { note("PercentDone " + std::to_string(p), abort); }
    void pollAbort(bool *abort) override { note("pollAbort", abort); }
    void reportInfo(const char *n, const char *v) override { note(std::string("info ") + n + "=" + v); }
    void taskFinished(ClsTask *) override { note("taskFinished"); }
    void reportText(const char *t) override { note(std::string("text ") + t); }
    void reportData(const unsigned char *, uint32_t n) override { note("data " + std::to_string(n)); }
    void reportSendBytes(int64_t c, uint32_t r) override { note("send " + std::to_string(c) + "/" + std::to_string(r)); }
    void reportRecvBytes(int64_t c, uint32_t r) override { note("recv " + std::to_string(c) + "/" + std::to_string(r)); }
    void beginSend() override { note("beginSend"); }
    void endReceive(bool ok) override { note(ok ? "endReceive ok" : "endReceive fail"); }
    void redirect(const char *from, const char *to, bool *abort) override
    {
        note(std::string("redirect ") + from + ">" + to, abort);
    }
    void extEvent10(uint32_t a, bool *abort) override { note("ext10 " + std::to_string(a), abort); }
    void extEvent39() override { note("ext39"); }

    void note(const std::string &what, bool *abort = nullptr)
    {
        events.push_back(what);
        if (abort)
            *abort = answer;
    }

    std::vector<std::string> events;
    bool answer = false;
};

using Events = std::vector<std::string>;

void fireAll(ProgressEvent &sink, std::vector<bool> &answers)
{
    fireBasicEvents(sink, answers);
    bool a = true;
    sink.reportSendBytes(5, 6);
    sink.reportRecvBytes(7, 8);
    sink.beginSend();
    sink.endReceive(true);
    a = true;
    sink.redirect("a", "b", &a);
    answers.push_back(a);
    a = true;
    sink.extEvent10(3, &a);
    answers.push_back(a);
    sink.extEvent39();
}

} // namespace

TEST(ProgressEvent, DefaultsAnswerGoOn)
{
    ProgressEvent plain;
    std::vector<bool> answers;
    fireAll(plain, answers);
    EXPECT_EQ(answers, std::vector<bool>(4, false));
    bool untouched = true;
    plain.extEvent24(1, 2, 3, true, &untouched); // the one default that leaves its abort alone
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(ProgressEvent::isValidSink(&plain));
    EXPECT_FALSE(plain.isAsyncSink());
    EXPECT_FALSE(ProgressEvent::isValidSink(nullptr));
}

TEST(ProgressEventPtr, ForwardsEverythingWhileTheTargetLives)
{
    LoggingSink target;
    target.answer = true;
    _zdWeakPtr *weak = _zdWeakPtr::createNew(&target);
    ProgressEventPtr *ptr = ProgressEventPtr::createNew(weak);
    std::vector<bool> answers;
    fireAll(*ptr, answers);
    EXPECT_EQ(target.events, (Events{"PercentDone 40", "pollAbort", "info k=v", "text t", "data 3", "send 5/6",
                                     "recv 7/8", "beginSend", "endReceive ok", "redirect a>b", "ext10 3", "ext39"}));
    EXPECT_EQ(answers, std::vector<bool>(4, true));

    // The application object goes: every event is a no-op that answers "go on".
    weak->setTarget(nullptr);
    answers.clear();
    fireAll(*ptr, answers);
    EXPECT_EQ(target.events.size(), 12u);
    EXPECT_EQ(answers, std::vector<bool>(4, false));

    EXPECT_EQ(weak->refCount(), 2);
    delete ptr;
    EXPECT_EQ(weak->refCount(), 1);
    weak->release();
}

TEST(AsyncProgressEvent, ForwardsTheBasicEventsOnly)
{
    AsyncProgressEvent collector;
    EXPECT_TRUE(collector.isAsyncSink());
    auto *target = new LoggingSink();
    collector.setForwardTarget(target);
    EXPECT_TRUE(collector.setForwardTarget(target)); // the same target: kept, not deleted
    std::vector<bool> answers;
    fireAll(collector, answers);
    EXPECT_EQ(target->events, (Events{"PercentDone 40", "pollAbort", "info k=v", "text t", "data 3"}));
    EXPECT_EQ(answers, std::vector<bool>(4, false));
    EXPECT_EQ(collector.lastPercent(), 40);
    EXPECT_EQ(collector.itemCount(), 0); // the keep flag is off
}

TEST(AsyncProgressEvent, TheOwnAbortFlagWins)
{
    AsyncProgressEvent collector;
    auto *target = new LoggingSink();
    collector.setForwardTarget(target);
    bool abort = false;
    target->answer = true;
    collector.PercentDone(1, &abort);
    EXPECT_TRUE(abort);
    target->answer = false;
    collector.setAbortFlag(true);
    collector.PercentDone(2, &abort);
    EXPECT_TRUE(abort);
    abort = false;
    collector.pollAbort(&abort);
    EXPECT_TRUE(abort);
}

TEST(AsyncProgressEvent, KeptInformationItems)
{
    AsyncProgressEvent collector;
    collector.setKeepInformation(true);
    collector.reportInfo("a", "1");
    collector.reportInfo("b", "2");
    collector.reportInfo("c", "3");
    ASSERT_EQ(collector.itemCount(), 3);
    XString out("stale");
    EXPECT_TRUE(collector.itemName(1, out));
    EXPECT_STREQ(out.getUtf8(), "b");
    EXPECT_TRUE(collector.itemValue(2, out));
    EXPECT_STREQ(out.getUtf8(), "3");
    EXPECT_FALSE(collector.itemName(3, out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(collector.removeItem(7));
    EXPECT_EQ(collector.itemCount(), 3);
    EXPECT_TRUE(collector.removeItem(0));
    EXPECT_TRUE(collector.itemName(0, out));
    EXPECT_STREQ(out.getUtf8(), "b");
    collector.clearItems();
    EXPECT_EQ(collector.itemCount(), 0);
}

TEST(EventHistorian, RecordsAndForwards)
{
    EventHistorian historian;
    LoggingSink target;
    historian.setForwardTarget(&target);
    historian.setRecordFlag(true);
    for (int p : {10, 20, 100}) {
        bool abort = true;
        historian.PercentDone(p, &abort);
        EXPECT_FALSE(abort);
    }
    historian.reportInfo("HttpInfo", "x");
    historian.reportSendBytes(100, 50);
    historian.reportRecvBytes(200, 70);
    historian.extEvent39(); // past the forwarded range: kept to the default
    std::vector<bool> answers;
    bool a = false;
    target.answer = true;
    historian.redirect("u1", "u2", &a);
    EXPECT_TRUE(a);

    const Events recorded = [&] {
        Events out;
        for (int32_t i = 0; i < historian.count(); ++i) {
            StringBuffer n, v;
            historian.getName(i, n);
            historian.getValue(i, v);
            out.push_back(std::string(n.getString()) + "=" + v.getString());
        }
        return out;
    }();
    EXPECT_EQ(recorded, (Events{"PercentDone=10", "PercentDone=20", "PercentDone=100", "HttpInfo=x", "SendByteCount=100",
                                "SendBytesPerSec=50", "RecvByteCount=200", "RecvBytesPerSec=70"}));
    EXPECT_EQ(target.events, (Events{"PercentDone 10", "PercentDone 20", "PercentDone 100", "info HttpInfo=x",
                                     "send 100/50", "recv 200/70", "redirect u1>u2"}));
    EXPECT_EQ(historian.lastPercent(), 100);

    StringBuffer out("stale");
    historian.getName(99, out);
    EXPECT_TRUE(out.isEmpty());
    historian.clearEvents();
    EXPECT_EQ(historian.count(), 0);
}

TEST(EventHistorian, AnswersAbortItselfWithoutATarget)
{
    EventHistorian historian;
    bool abort = true;
    historian.PercentDone(5, &abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(historian.count(), 0); // recording is off
    historian.setDefaultAbort(true);
    abort = false;
    historian.PercentDone(6, &abort);
    EXPECT_TRUE(abort);
    abort = false;
    historian.pollAbort(&abort);
    EXPECT_TRUE(abort);
}
