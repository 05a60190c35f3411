#include "core/log/LogBase.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/core/PeerOutput.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

namespace {

// Records what reaches the virtual operations, one line per call.
class RecordingLog : public LogBase {
public:
    bool logError(const char *text) override { return record("E:" + std::string(text)); }
    bool logInfo(const char *text) override { return record("I:" + std::string(text)); }
    bool enterContext(const char *name, bool) override { return record("C:" + std::string(name)); }
    bool leaveContext() override { return record("L"); }
    bool logData(const char *tag, const char *value) override
    {
        return record(std::string(tag) + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> calls;

private:
    bool record(std::string s)
    {
        calls.push_back(std::move(s));
        return true;
    }
};

} // namespace

TEST(LogBaseHelpers, NumbersAndBytesAsText)
{
    RecordingLog log;
    const unsigned char seq[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xAB, 0xCD};
    log.logDataLong("l", -2147483647 - 1);
    log.logDataUint32("u", 4294967295u);
    log.logDataInt64("i", -9000000000LL);
    log.logDataHex32("h", 0x1F);
    log.logDataHexBytes("hex16", seq, 16);
    log.logDataHexBytes("hex18", seq, 18);
    log.logDataHexBytes("none", seq, 0);
    log.logHexDump("dump", seq, 16);
    log.logHexDump("nodump", nullptr, 0);
    log.logDataBase64("b3", reinterpret_cast<const unsigned char *>("Man"), 3);
    log.logDataBase64("b2", reinterpret_cast<const unsigned char *>("Ma"), 2);
    log.logDataBase64("b1", reinterpret_cast<const unsigned char *>("M"), 1);
    log.logDataBracketed("br", "x");
    const std::vector<std::string> expected = {
        "l=-2147483648",
        "u=4294967295",
        "i=-9000000000",
        "h=0x1f",
        "hex16=0001 0203 0405 0607 0809 0A0B 0C0D 0E0F",
        "hex18=0001 0203 0405 0607 0809 0A0B 0C0D 0E0F\nABCD",
        "none=(empty)",
        "dump=0001 0203 0405 0607 0809 0A0B 0C0D 0E0F\n",
        "E:No binary data to log",
        "b3=TWFu",
        "b2=TWE=",
        "b1=TQ==",
        "br=[x]",
    };
    EXPECT_EQ(log.calls, expected);
}

TEST(LogBaseHelpers, TruncationAndTrimming)
{
    RecordingLog log;
    StringBuffer ten("0123456789");
    log.logDataSbMax("a", ten, 10);
    log.logDataSbMax("b", ten, 11);
    XString xs;
    xs.setFromUtf8("0123456789");
    log.logDataXStringMax("c", xs, 10);
    log.logDataXStringMax("d", xs, 4);
    StringBuffer padded("  x y \r\n");
    StringBuffer leading("  x");
    log.logDataTrimmed("e", padded);
    log.logDataTrimmed("f", leading);
    log.logDataSbTrimmed("g", leading);
    EXPECT_FALSE(log.logDataTrimmed(nullptr, padded));
    const std::vector<std::string> expected = {"a=0123456789...", "b=0123456789", "c=0123456789", "d=0123...",
                                               "e=x y", "f=  x", "g=x"};
    EXPECT_EQ(log.calls, expected);
}

TEST(LogBaseHelpers, QuietLogFormatsNothing)
{
    RecordingLog log;
    log.m_quiet = true;
    EXPECT_TRUE(log.logDataHexBytes("t", nullptr, 0));
    EXPECT_TRUE(log.logDataLong("t", 1));
    EXPECT_TRUE(log.logMemoryFailure(1, 2));
    EXPECT_TRUE(log.logLastWindowsError());
    EXPECT_TRUE(log.logTimestamp("t"));
    XString bad;
    EXPECT_TRUE(log.logDataXString("t", bad));
    EXPECT_TRUE(log.calls.empty());
}

TEST(LogBaseHelpers, ErrorsTimesAndDates)
{
    RecordingLog log;
    log.logMemoryFailure(7, 4096);
    EXPECT_FALSE(log.logWindowsError(0));
    EXPECT_TRUE(log.logWindowsError(2));
    const std::vector<std::string> first = {"E:Memory allocation failed.", "failurePoint=7", "numBytes=4096"};
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + 3), first);
    EXPECT_EQ(log.calls[3].rfind("WindowsError=", 0), 0u);

    log.calls.clear();
    log.logElapsedMs("future", 0xFFFFFFF0u);
    EXPECT_TRUE(log.calls.empty());
    log.logTimestamp("ts");
    log.logTimestampN(3);
    log.logCurrentDate("gmt", true);
    log.logCurrentDate("local", false);
    ASSERT_EQ(log.calls.size(), 4u);
    // The hour has no leading zero; minutes, seconds and milliseconds do.
    EXPECT_TRUE(matchesShape(log.calls[0], "ts=9:99:99.999") || matchesShape(log.calls[0], "ts=99:99:99.999"))
        << log.calls[0];
    EXPECT_TRUE(matchesShape(log.calls[1], "Timestamp-3=9:99:99.999") ||
                matchesShape(log.calls[1], "Timestamp-3=99:99:99.999"));
    EXPECT_TRUE(matchesShape(log.calls[2], "gmt=@@@, 99 @@@ 9999 99:99:99 +0000")) << log.calls[2];
    EXPECT_TRUE(matchesShape(log.calls[3], "local=@@@, 99 @@@ 9999 99:99:99 ~9999")) << log.calls[3];
}

TEST(LogBaseFlags, SaveStacksHold64Levels)
{
    LogNull log;
    for (int i = 0; i < 64; ++i)
        log.pushQuiet(i % 2 == 0);
    EXPECT_FALSE(log.m_quiet); // the 64th push set false
    log.pushQuiet(true);       // the 65th changes nothing
    EXPECT_FALSE(log.m_quiet);
    for (int i = 63; i >= 0; --i) {
        log.popQuiet();
        EXPECT_EQ(log.m_quiet, i > 0 && (i - 1) % 2 == 0) << i;
    }
    log.popQuiet();
    EXPECT_FALSE(log.m_quiet);

    log.pushVerbose(true);
    EXPECT_TRUE(log.m_verboseLogging);
    log.popVerbose();
    EXPECT_FALSE(log.m_verboseLogging);
}

TEST(LogBaseFlags, AbortRequestIsTakenOverOnceAcrossThreads)
{
    LogNull log;
    std::thread setter([&] { log.requestAbort(true); });
    setter.join();
    EXPECT_TRUE(log.abortRequested());
    EXPECT_TRUE(log.takeAbortRequest());
    EXPECT_FALSE(log.takeAbortRequest());
}

TEST(LogContextExitorTest, OpensAndClosesOnlyWhenEnabled)
{
    RecordingLog log;
    {
        LogContextExitor a(log, "one");
        LogContextExitor b(log, "two", false);
        LogContextExitor c(static_cast<LogBase *>(nullptr), "three");
        LogContextExitor d;
    }
    const std::vector<std::string> expected = {"C:one", "L"};
    EXPECT_EQ(log.calls, expected);
}
