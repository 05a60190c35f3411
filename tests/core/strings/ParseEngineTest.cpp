#include <gtest/gtest.h>

#include <string>

#include "core/strings/ParseEngine.h"

namespace {

using Step = std::string (*)(ParseEngine &);

struct CursorCase {
    const char *name;
    const char *text;
    Step step;
    const char *result;
    const char *rest;
};

std::string unquotedGt(ParseEngine &p)
{
    StringBuffer out;
    p.captureToUnquotedChar('>', out);
    return out.getString();
}

std::string seekMetaTwice(ParseEngine &p)
{
    const bool a = p.seekTo("<META");
    const int32_t at = p.position();
    const bool b = p.seekTo("<META");
    return std::string(a && b && at == p.position() ? "found" : "lost");
}

std::string seekPastPi(ParseEngine &p)
{
    StringBuffer out;
    return p.seekPast("?>", out) ? out.getString() : "absent";
}

std::string balanced(ParseEngine &p)
{
    StringBuffer out;
    const bool ok = p.captureBalanced('<', '>', 1, out);
    return std::string(ok ? "ok:" : "open:") + out.getString();
}

std::string charBefore(ParseEngine &p) { return p.seekToCharBefore('>', '<') ? "target" : "stop"; }

std::string anyOf(ParseEngine &p)
{
    StringBuffer out;
    p.captureToAnyOf(" \t\r\n/>", out);
    return out.getString();
}

std::string unescaped(ParseEngine &p)
{
    StringBuffer out;
    p.captureToUnescapedChar(',', out);
    return out.getString();
}

std::string iso2022(ParseEngine &p)
{
    StringBuffer out;
    p.captureToUnquotedCharIso2022('>', out);
    return out.getString();
}

std::string intValue(ParseEngine &p)
{
    int32_t v = -1;
    const bool ok = p.captureInt(&v);
    return (ok ? "ok " : "none ") + std::to_string(v);
}

std::string closingParen(ParseEngine &p)
{
    p.seekToClosingParen();
    return "";
}

std::string skipPastExactEmpty(ParseEngine &p) { return p.skipPastExact("") ? "yes" : "no"; }

std::string lookAhead(ParseEngine &p) { return p.lookAheadFor('=', ";>") ? "yes" : "no"; }

const CursorCase kCases[] = {
    {"QuotedGt", "a='x>y'>rest", unquotedGt, "a='x>y'", ">rest"},
    {"UnbalancedQuoteRestarts", "a='x>y", unquotedGt, "a='x", ">y"},
    {"ApostropheRestarts", "it's>", unquotedGt, "it's", ">"},
    {"NoDelimiterTakesAll", "abc", unquotedGt, "abc", ""},
    {"SeekToStaysOnMatch", "x <meta y>", seekMetaTwice, "found", "<meta y>"},
    {"SeekPastAppendsThrough", "version='1.0'?>x", seekPastPi, "version='1.0'?>", "x"},
    {"SeekPastAbsentKeepsPlace", "no end", seekPastPi, "absent", "no end"},
    {"BalancedNested", "a <b> c> d", balanced, "ok:a <b> c>", " d"},
    {"BalancedOpen", "a <b", balanced, "open:a <b", ""},
    {"CharBeforeStop", "abc<d>", charBefore, "stop", "<d>"},
    {"CharBeforeEnd", "abc", charBefore, "target", ""},
    {"AnyOfStopsOnSlash", "tag/>", anyOf, "tag", "/>"},
    {"EscapedDelimiterKept", "a\\,b,c", unescaped, "a\\,b", ",c"},
    {"Iso2022QuotesSuspended", "a=\x1B$B\"\x1B(B>x", iso2022, "a=\x1B$B\"\x1B(B", ">x"},
    {"Iso2022DoubledQuoteIsText", "a=\"\"\">x\">y", iso2022, "a=\"\"\"", ">x\">y"},
    {"IntDigits", "123x", intValue, "ok 123", "x"},
    {"IntNoSign", "-5", intValue, "none 0", "-5"},
    {"ClosingParenNested", "a(b)c)d", closingParen, "", ")d"},
    {"EmptyExactFoundAtOnce", "abc", skipPastExactEmpty, "yes", "abc"},
    {"LookAheadStopped", "a;b=c", lookAhead, "no", "a;b=c"},
};

class Cursor : public testing::TestWithParam<CursorCase> {};

TEST_P(Cursor, Scan)
{
    ParseEngine p(GetParam().text);
    EXPECT_EQ(GetParam().step(p), GetParam().result);
    EXPECT_STREQ(p.current(), GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(Table, Cursor, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ParseEngine, LoadingResetsAndAppendingKeepsPosition)
{
    ParseEngine p("abc");
    p.advance(2);
    EXPECT_TRUE(p.appendText("de"));
    EXPECT_STREQ(p.current(), "cde");
    EXPECT_FALSE(p.appendText(nullptr));
    EXPECT_TRUE(p.setString(p.current()));
    EXPECT_STREQ(p.current(), "cde");
    p.advance(99);
    EXPECT_TRUE(p.atEnd());
    EXPECT_EQ(p.nextChar(), 0);
    p.skipChar(0);
    EXPECT_TRUE(p.atEnd());
}

} // namespace
