// Result flags of one socket operation and their log rendering.
#include <gtest/gtest.h>

#include "net/socket/SocketParams.h"
#include "tests/os/RecordingLog.h"

namespace {

struct FlagCase {
    const char *name;
    bool timedOut, closed, sshEof;
    bool timeoutOnly, anyError, nonTimeout;
    std::vector<std::string> logged;
};

class ResultFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ResultFlags, QueriesAndLogAgree)
{
    const FlagCase &c = GetParam();
    SocketParams sp(nullptr);
    sp.m_timedOut = c.timedOut;
    sp.m_connectionClosed = c.closed;
    sp.m_sshChannelEof = c.sshEof;
    EXPECT_EQ(sp.isTimeoutOnly(), c.timeoutOnly);
    EXPECT_EQ(sp.hasAnyError(), c.anyError);
    EXPECT_EQ(sp.isFailed(), c.anyError);
    EXPECT_EQ(sp.hasNonTimeoutError(), c.nonTimeout);
    RecordingLog log;
    sp.logSocketResults("op", log);
    EXPECT_EQ(log.data, c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultFlags,
    ::testing::Values(FlagCase{"TimeoutOnly", true, false, false, true, true, false, {"op=Socket operation timeout."}},
                      FlagCase{"TimeoutAndClosed",
                               true,
                               true,
                               false,
                               false,
                               true,
                               true,
                               {"op=Socket operation timeout.", "op=Socket connection closed."}},
                      FlagCase{"SshEofOnly", false, false, true, false, false, false, {"op=SSH channel EOF."}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SocketParams, ClearKeepsSessionAndProxyHeader)
{
    SocketParams sp(nullptr);
    sp.m_resumeSession = true;
    sp.m_proxyResponseHeader.append("HTTP/1.1 200 OK");
    sp.m_aborted = sp.m_connectFailed = true;
    sp.m_connectFailReason = 7;
    sp.clearResultFlags();
    EXPECT_FALSE(sp.hasAnyError());
    EXPECT_EQ(sp.m_connectFailReason, 0);
    EXPECT_TRUE(sp.m_resumeSession);
    EXPECT_TRUE(sp.m_proxyResponseHeader.equals("HTTP/1.1 200 OK"));
}

TEST(SocketParams, AbortCheckTakesLogRequestAndStays)
{
    SocketParams sp(nullptr);
    RecordingLog log;
    EXPECT_FALSE(sp.abortCheck(log));
    log.requestAbort(true);
    EXPECT_TRUE(sp.abortCheck(log));
    EXPECT_FALSE(log.abortRequested());
    EXPECT_TRUE(sp.abortCheck(log));
    EXPECT_FALSE(sp.monitorAbortCheck(log));
    EXPECT_FALSE(sp.isBackgroundTask());
}

} // namespace
