#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/strings/StringBuffer.h"
#include "os/io/ZandrelLog.h"
#include "core/log/ZdLogger.h"

namespace {

// "2026-12-19T04:40:00+0100 " : the local time, the zone offset and one blank.
bool hasTimePrefix(const std::string &line)
{
    const std::string shape = "9999-99-99T99:99:99~9999 ";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = line[i];
        const bool ok = shape[i] == '9' ? (c >= '0' && c <= '9') : shape[i] == '~' ? (c == '+' || c == '-') : c == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

constexpr size_t kPrefix = 25;

std::vector<std::string> splitLines(const std::string &text, const std::string &end)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(end, pos)) != std::string::npos; pos = hit + end.size())
        lines.push_back(text.substr(pos, hit - pos));
    EXPECT_EQ(pos, text.size()) << "text does not end with a line end";
    return lines;
}

struct TempLogFile {
    std::string path = std::string(ZD_BINARY_DIR) + "/zandrel_log_" + std::to_string(getpid()) + ".txt";
    TempLogFile() { std::remove(path.c_str()); }
    ~TempLogFile() { std::remove(path.c_str()); }
    std::string read() const
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

} // namespace

TEST(ZandrelLog, WithoutFileOrMemoryNothingIsWritten)
{
    ZandrelLog log;
    EXPECT_TRUE(log.logInfo("nowhere"));
    StringBuffer memory;
    log.getMemoryText(memory);
    EXPECT_TRUE(memory.isEmpty());
}

TEST(ZandrelLog, UnusedContextsLeaveNoTrace)
{
    ZandrelLog log;
    log.setKeepInMemory(true);
    log.enterContext("A", true);
    log.enterContext("B", true);
    log.enterContext("C", true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log.leaveContext());
    EXPECT_EQ(log.depth(), 0);
    StringBuffer memory;
    log.getMemoryText(memory);
    EXPECT_TRUE(memory.isEmpty());
}

TEST(ZandrelLog, ContextsAreWrittenWhenUsedAndIndentTheirLines)
{
    TempLogFile file;
    ZandrelLog log;
    log.setKeepInMemory(true);
    log.setLogFilePath(file.path.c_str());
    log.enterContext("A", true);
    log.logInfo("first");
    log.logData("tag", "value");
    log.logDataInt("n", -12);
    log.leaveContext();
    log.logError("second");

    StringBuffer memory;
    log.getMemoryText(memory);
    const std::vector<std::string> mem = splitLines(memory.getString(), "\r\n");
    ASSERT_EQ(mem.size(), 5u);
    for (auto &line : mem)
        EXPECT_TRUE(hasTimePrefix(line)) << line;
    EXPECT_EQ(mem[0].substr(kPrefix), "A: ");
    EXPECT_EQ(mem[1].substr(kPrefix), "    first");
    EXPECT_EQ(mem[2].substr(kPrefix), "    tag: value");
    EXPECT_EQ(mem[3].substr(kPrefix), "    n: -12");
    EXPECT_EQ(mem[4].substr(kPrefix), "second");

    // The file gets the same lines trimmed, with LF ends.
    const std::vector<std::string> lines = splitLines(file.read(), "\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(kPrefix), "A:");
    EXPECT_EQ(lines[1].substr(kPrefix), "    first");
    EXPECT_EQ(lines[4].substr(kPrefix), "second");

    StringBuffer path;
    log.getLogFilePath(path);
    EXPECT_EQ(path.getString(), file.path);
}

TEST(ZandrelLog, ResetAndLogText)
{
    ZandrelLog log;
    log.setKeepInMemory(true);
    log.enterContext("pending", true);
    log.logInfo("x");
    EXPECT_EQ(log.depth(), 1);
    EXPECT_TRUE(log.reset("  \t "));
    EXPECT_EQ(log.depth(), 0);
    StringBuffer memory;
    log.getMemoryText(memory);
    EXPECT_TRUE(memory.isEmpty());

    EXPECT_TRUE(log.reset("Header"));
    _zdLogger other;
    other.logInfo("  from the other log  ");
    log.logLogText(other);
    log.getMemoryText(memory);
    // The other log's rendering, trimmed, is written as the text of one line.
    const std::string text = memory.getString();
    const std::vector<std::string> mem = splitLines(text, "\r\n");
    ASSERT_GE(mem.size(), 2u);
    EXPECT_EQ(mem[0].substr(kPrefix), "Header");
    EXPECT_TRUE(hasTimePrefix(mem[1]));
    EXPECT_NE(text.find("from the other log"), std::string::npos);
}

TEST(ZandrelLog, AFileThatCannotBeOpenedLosesTheLine)
{
    ZandrelLog log;
    log.setLogFilePath("/nonexistent-dir/zandrel.log");
    EXPECT_TRUE(log.logInfo("lost"));
    log.setLogFilePath("");
    EXPECT_TRUE(log.logInfo("off"));
}
