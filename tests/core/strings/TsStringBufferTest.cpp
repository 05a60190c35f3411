/*
 * Tests the string buffer shared between threads, first call by call and then under load. Text
 * goes in through the forwarding calls and comes out as a snapshot in a plain buffer, which can
 * then be split and inspected without the shared object.
 */
#include "core/strings/TsStringBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/containers/ExtPtrArray.h"

TEST(TsStringBuffer, ForwardsUnderItsLock)
{
    _tsStringBuffer sb;
    EXPECT_TRUE(sb.setString("  a"));
    EXPECT_TRUE(sb.appendInt(-1));
    EXPECT_TRUE(sb.appendUint32(2));
    EXPECT_TRUE(sb.appendInt64(3));
    EXPECT_TRUE(sb.appendN(" \n", 2));
    sb.trimWhitespace();
    EXPECT_TRUE(sb.equals("a-123"));
    EXPECT_TRUE(sb.endsWith("23"));
    sb.shorten(2);
    StringBuffer copy;
    EXPECT_TRUE(sb.copyToSb(copy));
    EXPECT_STREQ(copy.getString(), "a-1");
    EXPECT_TRUE(sb.setSb(StringBuffer("x")));
    EXPECT_TRUE(sb.appendSb(StringBuffer("y")));
    EXPECT_EQ(sb.getSize(), 2u);
    sb.clear();
    EXPECT_EQ(sb.getSize(), 0u);
}

TEST(TsStringBuffer, ConcurrentAppendsKeepEveryLineWhole)
{
    _tsStringBuffer sb;
    const int threads = 4, lines = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&sb, t] {
            // The line is 22 characters long while the thread number has one digit; the size check
            // below relies on that.
            const std::string line = "thread " + std::to_string(t) + " line of text\n";
            for (int i = 0; i < lines; ++i)
                sb.append(line.c_str());
        });
    for (std::thread &w : workers)
        w.join();
    StringBuffer all;
    sb.copyToSb(all);
    EXPECT_EQ(sb.getSize(), uint32_t(threads * lines * 22));
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    all.split(parts, '\n', false, false);
    // The final line feed adds an empty last part, giving 2001. The loop stops before it, and the
    // order of lines between threads is left open.
    ASSERT_EQ(parts.getSize(), threads * lines + 1);
    for (int32_t i = 0; i < threads * lines; ++i)
        EXPECT_TRUE(parts.sbAt(i)->matchesWildcard("thread * line of text", true)) << parts.sbAt(i)->getString();
}
