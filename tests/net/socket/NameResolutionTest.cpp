// Name resolution without outside traffic: each case runs in a private
// network namespace whose only resolver is the DNS stub, on the synchronous
// getaddrinfo road and on the worker roads with their limits and aborts.
#include <chrono>
#include <sstream>
#include <thread>

#include "core/progress/ProgressMonitor.h"
#include "net/socket/HostnameResolve.h"
#include "net/socket/WinsockStartup.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/NetnsSandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

// Looks names up inside a sandbox and judges the result outside it. The code run inside can hand
// back only a string, so connectByName fills an Outcome, encode turns it into one line of text and
// the test decodes that. The stub's record of queries comes back separately and shows which names
// were really asked for. The chosen Road decides two things before the connect: whether address
// info counts as available, and which interval the progress monitor gets.
struct Outcome {
    bool ok;
    int reason;
    long ms;
    bool loggedDnsTimeout;
    std::string remote;
};

// Fields are separated by spaces, in the order decode reads them. An empty address is written as
// "-" so that the last field is never missing; a failed lookup may read "0 2 15 0 -".
std::string encode(const Outcome &o)
{
    std::ostringstream s;
    s << o.ok << " " << o.reason << " " << o.ms << " " << o.loggedDnsTimeout << " " << (o.remote.empty() ? "-" : o.remote);
    return s.str();
}

// Starts from zeros, so an empty text decodes as a failed connect with reason 0.
Outcome decode(const std::string &text)
{
    Outcome o{};
    std::istringstream s(text);
    s >> o.ok >> o.reason >> o.ms >> o.loggedDnsTimeout >> o.remote;
    return o;
}

enum class Road { Getaddrinfo, GetaddrinfoWorker, Ipv4Worker };

// Connects to name:port of a listener inside the sandbox; abortAfterMs > 0 asks for an abort then.
std::string connectByName(const char *name, Road road, uint32_t limitMs, int abortAfterMs)
{
    // This setting is shared by the whole process, so it has to be made before the connect that
    // depends on it.
    WinsockStartup::setAddressInfoAvailable(road != Road::Ipv4Worker);
    _clsTcp settings;
    settings.put_ConnectTimeoutMs(static_cast<int32_t>(limitMs));
    ZandrelSocket listener;
    SocketParams lsp(nullptr);
    LogNull quiet;
    int32_t port = 0;
    // The listener has to be opened here because the sandbox has its own loopback, from which a
    // port opened outside cannot be reached. Nothing accepts; the kernel completes the connection
    // by itself.
    listener.listenOnPort(settings, port, 5, lsp, quiet);
    ProgressEvent sink;
    // Getaddrinfo and GetaddrinfoWorker both have address info available; this 0 or 50 is all that
    // sets them apart.
    ProgressMonitor pm(&sink, road == Road::Getaddrinfo ? 0 : 50, 100, 0);
    PlainConnection pc;
    pc.settings.put_ConnectTimeoutMs(static_cast<int32_t>(limitMs));
    pc.sp.m_progressMonitor = &pm;
    std::thread aborter;
    if (abortAfterMs > 0)
        aborter = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(abortAfterMs));
            sink.setAbortFlag(true);
        });
    const auto t0 = Clock::now();
    Outcome o{};
    o.ok = pc.connect(name, port);
    // Taken before the aborter is joined, so its remaining sleep is not counted.
    o.ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    o.reason = pc.sp.m_connectFailReason;
    o.loggedDnsTimeout = pc.log.hasError("DNS timed out.");
    o.remote = pc.sock.remoteAddressText().getString();
    // The thread uses sink by reference and must end before this function returns; destroying a
    // joinable thread would also end the process.
    if (aborter.joinable())
        aborter.join();
    return encode(o);
}

const std::vector<std::string> kZone = {"--answer", "svc.test=127.0.0.1", "--late", "slow.test=127.0.0.1@2",
                                        "--never", "mute.test"};

struct RoadCase {
    const char *name;
    Road road;
};

class NameRoads : public ::testing::TestWithParam<RoadCase> {};

TEST_P(NameRoads, AnswerConnects)
{
    const Road road = GetParam().road;
    const NetnsResult r = runInNetns("127.0.0.1 localhost\n", kZone, [&] { return connectByName("svc.test", road, 3000, 0); });
    ASSERT_TRUE(r.ran) << r.error;
    const Outcome o = decode(r.output);
    EXPECT_TRUE(o.ok) << r.output;
    EXPECT_EQ(o.remote, "127.0.0.1");
    EXPECT_NE(r.queries.find("svc.test 1"), std::string::npos) << r.queries;
}

TEST_P(NameRoads, NotFoundTriesNoOtherName)
{
    const Road road = GetParam().road;
    const NetnsResult r =
        runInNetns("127.0.0.1 localhost\n", kZone, [&] { return connectByName("missing.test", road, 3000, 0); });
    ASSERT_TRUE(r.ran) << r.error;
    const Outcome o = decode(r.output);
    EXPECT_FALSE(o.ok);
    // Reason 2 stands for a name that was not found, apart from 3 for the limit and 4 for an
    // abort.
    EXPECT_EQ(o.reason, 2);
    // Without this check an empty record would pass the loop below.
    EXPECT_NE(r.queries.find("missing.test 1"), std::string::npos) << "the stub was never asked";
    std::istringstream lines(r.queries);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("missing.test ", 0), 0u) << "another name was looked up: " << line;
}

INSTANTIATE_TEST_SUITE_P(Roads, NameRoads,
                         ::testing::Values(RoadCase{"Getaddrinfo", Road::Getaddrinfo},
                                           RoadCase{"GetaddrinfoWorker", Road::GetaddrinfoWorker},
                                           RoadCase{"Ipv4Worker", Road::Ipv4Worker}),
                         [](const auto &info) { return std::string(info.param.name); });

// The synchronous road is left out: a plain getaddrinfo call blocks until it returns, so neither a
// limit nor an abort can cut it short.
class WorkerRoads : public ::testing::TestWithParam<RoadCase> {};

TEST_P(WorkerRoads, LateAnswerHitsTheLimit)
{
    const Road road = GetParam().road;
    const NetnsResult r =
        runInNetns("127.0.0.1 localhost\n", kZone, [&] { return connectByName("slow.test", road, 400, 0); });
    ASSERT_TRUE(r.ran) << r.error;
    const Outcome o = decode(r.output);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.reason, 3);
    EXPECT_GE(o.ms, 350);
    // Only this road is expected to log the time-out; the other is judged by its reason alone.
    if (road == Road::Ipv4Worker) {
        EXPECT_TRUE(o.loggedDnsTimeout);
    }
}

// The abort comes at 200 ms and the limit at 5000, so reason 4 instead of 3 shows which of them
// ended the wait.
TEST_P(WorkerRoads, AbortEndsSilentLookup)
{
    const Road road = GetParam().road;
    const NetnsResult r =
        runInNetns("127.0.0.1 localhost\n", kZone, [&] { return connectByName("mute.test", road, 5000, 200); });
    ASSERT_TRUE(r.ran) << r.error;
    const Outcome o = decode(r.output);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.reason, 4);
}

INSTANTIATE_TEST_SUITE_P(Roads, WorkerRoads,
                         ::testing::Values(RoadCase{"GetaddrinfoWorker", Road::GetaddrinfoWorker},
                                           RoadCase{"Ipv4Worker", Road::Ipv4Worker}),
                         [](const auto &info) { return std::string(info.param.name); });

// The IPv4 lookup resolves only the host part: no scheme letters, port digits or "www." guesses.
TEST(NameLookup, OnlyTheNormalisedHostIsAsked)
{
    const NetnsResult r = runInNetns("127.0.0.1 localhost\n", kZone, [] {
        SocketParams sp(nullptr);
        LogNull log;
        XString ip;
        // Scheme, capital letter, port and path must all be gone before the query: the stub may
        // see only missing.test.
        const bool ok = dnsLookup(StringBuffer("http://Missing.test:8080/path"), 2000, sp, log, ip);
        return std::string(ok ? "found" : "not found");
    });
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_EQ(r.output, "not found");
    EXPECT_NE(r.queries.find("missing.test 1"), std::string::npos) << "the stub was never asked";
    std::istringstream lines(r.queries);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("missing.test ", 0), 0u) << "another name was looked up: " << line;
}

// Runs outside the sandbox, as these cases are to be settled without asking a resolver.
TEST(NameLookup, LocalhostAndDottedAddressesNeedNoLookup)
{
    SocketParams sp(nullptr);
    RecordingLog log;
    XString ip;
    ASSERT_TRUE(dnsLookup(StringBuffer("LOCALHOST"), 100, sp, log, ip));
    EXPECT_STREQ(ip.getUtf8(), "127.0.0.1");
    // dnsLookup turns a dotted address down; numericOrCachedAddress is the call that takes one and
    // returns it unchanged.
    EXPECT_FALSE(dnsLookup(StringBuffer("10.0.0.1"), 100, sp, log, ip));
    // The broadcast address has the dotted form but does not count as a host address here.
    EXPECT_FALSE(isDottedIpv4("255.255.255.255"));
    StringBuffer out;
    EXPECT_TRUE(numericOrCachedAddress(StringBuffer("10.1.2.3"), out));
    EXPECT_TRUE(out.equals("10.1.2.3"));
}

} // namespace
