#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/DataLog.h"
#include "core/strings/XString.h"
#include "core/log/ZdLogger.h"
#include "core/log/ZdPerfCounters.h"

namespace {

DataBuffer bytesOf(const std::string &s)
{
    DataBuffer db;
    db.append(s.data(), uint32_t(s.size()));
    return db;
}

std::string escaped(const std::string &s, uint32_t width = 80)
{
    XString out;
    DataLog::escapeRender(bytesOf(s), out, width);
    return out.getAnsi();
}

std::string parsed(const std::string &text)
{
    XString x;
    x.setFromAnsi(text.c_str());
    DataBuffer out;
    DataLog::parseEscaped(x, out);
    return std::string(reinterpret_cast<const char *>(out.getData()), out.getSize());
}

size_t countOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(DataLog, EscapeRenderTable)
{
    EXPECT_EQ(escaped(std::string("A \nB", 4)), "A\\x20\\n\r\n\tB");
    EXPECT_EQ(escaped("\\?'\""), "\\\\\\?\\'\\\"");
    EXPECT_EQ(escaped(std::string("\r\v\b\f\a\0\t\x7f\x80", 9)), "\\r\\v\\b\\f\\a\\0\\x09\\x7F\\x80");
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "\\xFF";
    EXPECT_EQ(escaped(std::string(40, '\xFF')), twenty + "\r\n\t" + twenty + "\r\n\t");
}

TEST(DataLog, EscapeRawKeepsPrintableTextAndLineEnds)
{
    XString out;
    DataLog::escapeRaw(bytesOf(std::string("a b\r\n\t\\\v\0\x01\xC3", 11)), out);
    EXPECT_STREQ(out.getAnsi(), "a b\r\n\t\\\\v\\0\\x01\\xC3");
}

TEST(DataLog, HexRenderBreaksAtTheWidth)
{
    XString out;
    DataLog::hexRender(bytesOf(std::string(41, 'A')), out, 80);
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "41";
    expected += "\r\n\t41";
    EXPECT_EQ(std::string(out.getAnsi()), expected);
    XString empty;
    DataLog::hexRender(DataBuffer(), empty, 80);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(DataLog, ParseEscaped)
{
    EXPECT_EQ(parsed("\\x41 B"), "AB");
    EXPECT_EQ(parsed("\\0\\n\\t\\v\\b\\r\\f\\a\\\\\\?\\'\\\""), std::string("\0\n\t\v\b\r\f\a\\?'\"", 12));
    EXPECT_EQ(parsed("a\\qb"), "ab");       // unknown escapes are dropped
    EXPECT_EQ(parsed("x\ty"), "x\ty");      // a tab inside a line is text
    EXPECT_EQ(parsed("ab\\"), "ab");        // a backslash at the end ends the parse
    EXPECT_EQ(parsed("ab\\x4"), "ab");      // so does a cut-off hex escape
    EXPECT_EQ(parsed("a\r\n b"), "ab");
}

// Whatever the bytes, the escaped rendering (line breaks and all) parses back to them.
TEST(DataLog, EscapedRenderingRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    all += all;
    for (uint32_t width : {76u, 80u, 7u}) {
        const std::string text = escaped(all, width);
        EXPECT_EQ(parsed(text), all) << width;
    }
}

TEST(DataLog, RenderItemsByName)
{
    DataLog log;
    log.addItem("msg", bytesOf("ab"));
    log.addItem(nullptr, bytesOf("c"));
    log.addItem("msg", bytesOf("xyz"), 1);
    log.addItem("never", reinterpret_cast<const unsigned char *>("abc"), 3, 3);
    log.addItem("empty", DataBuffer());

    XString esc;
    log.render(nullptr, esc);
    EXPECT_STREQ(esc.getAnsi(), "\r\nmsg: ab\r\nunnamed: c\r\nmsg: yz\r\n");
    XString hex;
    log.render("HEX", hex);
    EXPECT_STREQ(hex.getAnsi(), "\r\nmsg: 6162\r\nunnamed: 63\r\nmsg: 797A\r\n");
    EXPECT_EQ(countOf(hex.getAnsi(), "never"), 0u);

    log.clearItems();
    XString none;
    log.render("esc", none);
    EXPECT_STREQ(none.getAnsi(), "\r\n");
}

TEST(PerfCounters, StartStopAndBounds)
{
    _zdPerfCounters pc;
    pc.stop(5); // no start: the whole counter value, once
    EXPECT_EQ(pc.callCount(5), 1u);
    EXPECT_GT(pc.accumulatedTicks(5), 0u);
    pc.start(6);
    pc.stop(6);
    pc.stop(6); // stops again from the same start
    EXPECT_EQ(pc.callCount(6), 2u);
    pc.start(83);
    pc.stop(83);
    EXPECT_EQ(pc.callCount(83), 0u);
    pc.zeroCounter(5);
    EXPECT_EQ(pc.accumulatedTicks(5), 0u);
    pc.resetAll();
    EXPECT_EQ(pc.callCount(6), 0u);
    EXPECT_EQ(_zdPerfCounters::ticksToMicroseconds(1000000000ull), 1000000u);
    EXPECT_EQ(_zdPerfCounters::ticksToMicroseconds(uint64_t(1) << 62), (uint64_t(1) << 62) / 1000);
}

TEST(PerfCounters, DumpVisitsTheFixedOrder)
{
    _zdLogger plain;
    plain.logPerfCounters();
    StringBuffer nothing;
    plain.getText(nothing);
    EXPECT_EQ(std::string(nothing.getString()).find("perfCounters"), std::string::npos);

    _zdLogger log;
    log.createPerfCounters();
    log.createPerfCounters(); // a second request keeps the table
    ASSERT_NE(log.perfCounters(), nullptr);
    for (uint32_t i : {26u, 62u, 0u})
        log.perfCounters()->stop(i);
    {
        _zdPerfExitor scope(&log, 82);
    }
    log.logPerfCounters();
    StringBuffer text;
    log.getText(text);
    const std::string t = text.getString();
    const size_t ctx = t.find("perfCounters");
    const size_t first = t.find("ClsSFtp_checkSendReRequests: 1, ");
    const size_t p62 = t.find("TlsEndpoint_pollDataAvailable: 1, ");
    const size_t p26 = t.find("Hmac_doHMAC_bs: 1, ");
    ASSERT_NE(ctx, std::string::npos) << t;
    ASSERT_NE(first, std::string::npos) << t;
    ASSERT_NE(p62, std::string::npos) << t;
    ASSERT_NE(p26, std::string::npos) << t;
    EXPECT_LT(ctx, first);
    EXPECT_LT(first, p62);
    EXPECT_LT(p62, p26);
    EXPECT_EQ(countOf(t, "ClsSFtp_checkSendNewRequests"), 0u);
}
