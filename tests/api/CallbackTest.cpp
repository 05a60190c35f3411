// The application's progress object as the HTTP client calls it, against the
// scripted peer: the events of a download and of a JSON post in their order,
// a redirect it lets through or stops, and an object that dies before or
// during a call and hears nothing afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/ZdBaseProgress.h"
#include "api/ZdHttp.h"
#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using enginetest::Route;
using enginetest::ScriptedPeer;
using enginetest::sized;

// The ASSERT_EQ returns only from this helper: a mismatch marks the test as failed, but the
// calling test still carries on with its next line.
void registerWith(ZdHttp &http, ZdBaseProgress &progress)
{
    http.put_EventCallbackObject(&progress);
    ASSERT_EQ(http.get_EventCallbackObject(), &progress);
}

// Every event as a line, in the order the client raised them.
class Recorder : public ZdHttpProgress {
public:
    bool percentDone(int percent) override
    {
        percents.push_back(percent);
        return false;
    }
    void redirect(const char *fromUrl, const char *toUrl, bool *abort) override
    {
        // Joining both addresses into one string needs them to be non-null. The answer goes out
        // through the pointer, so stopRedirects must be set before the call that meets the
        // redirect.
        events.push_back(std::string("redirect ") + fromUrl + " " + toUrl);
        *abort = stopRedirects;
    }
    void beginSend() override { events.push_back("beginSend"); }
    void endSend(bool success) override { events.push_back(success ? "endSend ok" : "endSend failed"); }
    void beginReceive() override { events.push_back("beginReceive"); }
    void endReceive(bool success) override { events.push_back(success ? "endReceive ok" : "endReceive failed"); }
    // Keeps the highest count reported, so a smaller value arriving later cannot lower it.
    void reportRecvBytes(int64_t count, uint32_t) override { received = std::max(received, count); }

    // Where each name first appears; -1 when it never does.
    long first(const std::string &name) const
    {
        // Matches the whole text, so "endSend ok" and "endSend failed" count as different names,
        // and a redirect is found only with both of its addresses.
        auto it = std::find(events.begin(), events.end(), name);
        return it == events.end() ? -1 : it - events.begin();
    }

    std::vector<std::string> events;
    std::vector<int> percents;
    int64_t received = 0;
    bool stopRedirects = false;
};

// A body that arrives in pieces, so that progress is reported along the way.
const std::string kPayload(256 * 1024, 'p');

std::vector<Route> slowRoutes()
{
    // The file body is 262144 bytes, 16 times the split of 16384. The JSON body is 120006 bytes (2
    // before the key text, 120000 of it, 4 after), a little over seven times the split.
    Route file{"/file", {sized("200 OK", kPayload)}};
    file.split = 16384;
    Route json{"/json", {sized("200 OK", "{\"" + kPayload.substr(0, 120000) + "\":1}",
                               "Content-Type: application/json; charset=utf-8\r\n")}};
    json.split = 16384;
    return {file, json};
}

// One way of making a request: name becomes the suffix of the generated test, and call answers
// whether the exchange succeeded. The file argument matters only to calls that write their result
// to disk.
struct ExchangeCase {
    const char *name;
    std::function<bool(ZdHttp &, const ScriptedPeer &, const std::string &file)> call;
};

const ExchangeCase kExchanges[] = {
    {"Download",
     [](ZdHttp &http, const ScriptedPeer &peer, const std::string &file) {
         return http.Download(peer.url("/file").c_str(), file.c_str());
     }},
    {"PostJson",
     [](ZdHttp &http, const ScriptedPeer &peer, const std::string &) {
         // The returned response is owned here and freed when the lambda ends. The null test comes
         // first, so a failed post answers false instead of being dereferenced.
         std::unique_ptr<ZdHttpResponse> r(http.PostJson(peer.url("/json").c_str(), "{\"q\":1}"));
         return r && r->statusCode() == 200;
     }},
};

class CallbackExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(CallbackExchange, EventsComeInTheOrderOfTheExchange)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(slowRoutes()));
    zdtest::TempDir dir;
    ZdHttp http;
    Recorder rec;
    registerWith(http, rec);
    ASSERT_TRUE(GetParam().call(http, peer, dir.file("out.bin"))) << http.lastLogText();

    const long send = rec.first("beginSend"), sent = rec.first("endSend ok");
    const long receive = rec.first("beginReceive"), received = rec.first("endReceive ok");
    // Anchors the chain of comparisons below. An event that never came has position -1, so once
    // send is known to be 0 or more, each later position must be larger and none of the four can
    // be missing.
    ASSERT_GE(send, 0);
    EXPECT_LT(send, sent);
    EXPECT_LT(sent, receive);
    EXPECT_LT(receive, received);
    EXPECT_EQ(rec.first("endSend failed"), -1);
    EXPECT_EQ(rec.first("endReceive failed"), -1);
    // The limit lies below both bodies, 262144 and 120006 bytes, so one check serves both
    // exchanges.
    EXPECT_GT(rec.received, 100000);

    // The first value is read below with front(), which needs a non-empty vector, hence an ASSERT.
    // Sorted order allows the same percentage twice but no step back, and a first value under 100
    // with a last of exactly 100 shows progress that began before the end.
    ASSERT_GE(rec.percents.size(), 2u) << "progress in one step only";
    EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
    EXPECT_LT(rec.percents.front(), 100);
    EXPECT_EQ(rec.percents.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(Calls, CallbackExchange, ::testing::ValuesIn(kExchanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Callback, ARedirectGoesOnOrStopsAsTheObjectAnswers)
{
    ScriptedPeer peer;
    // The redirect event is later compared with peer.url("/to"), so the {port} in the Location
    // header has to reach the client as the peer's real port.
    ASSERT_TRUE(peer.start({{"/from", {sized("302 Found", "", "Location: http://127.0.0.1:{port}/to\r\n")}},
                            {"/to", {sized("200 OK", "arrived")}}}));
    zdtest::TempDir dir;
    for (bool stop : {false, true}) {
        const std::string file = dir.file(stop ? "stopped" : "followed");
        ZdHttp http;
        Recorder rec;
        rec.stopRedirects = stop;
        registerWith(http, rec);
        // The peer serves both passes and its log keeps growing. Without this mark the stopping
        // pass would find the "/to" request left by the following pass and look as if it had gone
        // on.
        const size_t before = peer.requests().size();
        EXPECT_EQ(http.Download(peer.url("/from").c_str(), file.c_str()), !stop) << stop;
        EXPECT_GE(rec.first("redirect " + peer.url("/from") + " " + peer.url("/to")), 0) << stop;
        // Kept in a local so that begin and end belong to the same vector.
        const std::vector<std::string> log = peer.requests();
        const bool reachedTarget = std::any_of(log.begin() + before, log.end(), [](const std::string &r) {
            return enginetest::loggedField(r, "target") == "/to";
        });
        // A stopped redirect shows in three places: Download answers false, the target is not
        // requested, and no file is left at the given path.
        EXPECT_EQ(reachedTarget, !stop) << stop;
        EXPECT_EQ(std::filesystem::exists(file), !stop) << stop;
    }
}

TEST(Callback, AnObjectDestroyedBeforeTheCallHearsNothing)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start({{"/file", {sized("200 OK", "small")}}}));
    zdtest::TempDir dir;
    ZdHttp http;
    // On the heap, so that it can be destroyed while http, which still has it registered, lives
    // on.
    auto *rec = new Recorder();
    registerWith(http, *rec);
    delete rec;
    // No recorder is left to look at, so the check is that the download itself still succeeds.
    EXPECT_TRUE(http.Download(peer.url("/file").c_str(), dir.file("out").c_str())) << http.lastLogText();
}

// Counts kept outside the object, so that they outlive it.
struct Tally {
    std::atomic<int> events{0};
    std::atomic<bool> started{false};
};

class Counting : public ZdHttpProgress {
public:
    explicit Counting(Tally &t) : tally(&t) {}
    // The call belongs in this destructor, while the overrides and tally are still there. Once the
    // body ends the object is no longer a Counting, and a virtual call from the downloading thread
    // would reach it half destroyed.
    ~Counting() override { stopCallbacks(); }
    bool percentDone(int) override
    {
        // Counting before raising started guarantees that the destroyer, once it sees the flag,
        // reads a count of at least 1.
        count();
        tally->started.store(true);
        return false;
    }
    void reportRecvBytes(int64_t, uint32_t) override { count(); }
    void beginReceive() override { count(); }
    void endReceive(bool) override { count(); }

private:
    void count()
    {
        // The increment precedes the sleep, so a callback still asleep when the total is read is
        // already in it. Only a callback that begins later can change the number.
        tally->events.fetch_add(1);
        // Widen the window in which the other thread destroys the object.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Tally *tally;
};

TEST(Callback, AnObjectDestroyedOnAnotherThreadDuringACallHearsNothingAfterwards)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.start(slowRoutes()));
    zdtest::TempDir dir;
    ZdHttp http;
    Tally tally;
    auto *counting = new Counting(tally);
    registerWith(http, *counting);

    // A plain int is enough: the destroyer writes it and this thread reads it after join, which
    // orders the two.
    int atDestruction = -1;
    std::thread destroyer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The deadline keeps the test from hanging if no percentage is ever reported; the object
        // is then deleted all the same.
        while (!tally.started.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The order matters: the total is taken after the destructor has returned, so it marks the
        // point from which no more events may arrive.
        delete counting;
        atDestruction = tally.events.load();
    });
    const bool ok = http.Download(peer.url("/file").c_str(), dir.file("out.bin").c_str());
    // The thread uses this function's locals by reference, so it must end before they go out of
    // scope and before atDestruction is read.
    destroyer.join();
    EXPECT_TRUE(ok) << http.lastLogText();
    EXPECT_GT(atDestruction, 0);
    // By now the rest of the download has run too, so an equal count means that it raised nothing
    // on the deleted object.
    EXPECT_EQ(tally.events.load(), atDestruction);
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.bin")), kPayload.size());
}

} // namespace
