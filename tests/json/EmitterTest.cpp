// The emitter's layouts, omission of empty members and template substitution.
#include <gtest/gtest.h>

#include "core/containers/ClsHashtable.h"
#include "JsonTestSupport.h"

namespace {

// Compares emitted text with exact expected strings. The layout table drives a parameterized test
// that loads and emits each input, while the substitution tests go through subs, which loads a
// text, fills a hash table with variables and calls EmitWithSubs. A case therefore fails on a
// single misplaced blank, comma or line break.
struct LayoutCase {
    const char *label;
    const char *input;
    bool compact;
    bool crlf;
    const char *output;
};

// GoogleTest finds this overload by argument type and prints the label for a failing case instead
// of the raw bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.label; }

class JsonEmitterLayout : public ::testing::TestWithParam<LayoutCase> {};

// Uses EXPECT and not ASSERT because the fatal macros can only be used in functions returning
// void. Line endings are fixed to LF so that indented results can be written with a plain \n.
std::string subs(const std::string &json, bool omitEmpty, const std::vector<std::pair<const char *, const char *>> &vars,
                 bool compact = true)
{
    JsonObj obj;
    EXPECT_TRUE(load(*obj, json));
    obj->put_EmitCompact(compact);
    obj->put_EmitCrLf(false);
    Handle<ClsHashtable> table;
    for (const auto &v : vars) {
        XString k(v.first), val(v.second);
        table->AddStr(k, val);
    }
    XString out;
    EXPECT_TRUE(obj->EmitWithSubs(*table, omitEmpty, out));
    return out.getUtf8();
}

} // namespace

TEST_P(JsonEmitterLayout, Writes)
{
    const LayoutCase &c = GetParam();
    EXPECT_EQ(roundTrip(c.input, c.compact, c.crlf), c.output);
}

// Empty containers differ when indented: a parsed {} stays on one line, and as the top object it
// gets no final line break, while an empty array puts its closing bracket on a line of its own.
// The Compact row asks for CR LF as well, to show that the setting adds nothing there.
const LayoutCase kLayouts[] = {
    {"IndentedLf", R"({"a":1,"b":[1,2],"c":{"d":"x"}})", false, false,
     "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": {\n    \"d\": \"x\"\n  }\n}\n"},
    {"IndentedCrLf", R"({"a":[{"b":1}]})", false, true,
     "{\r\n  \"a\": [\r\n    {\r\n      \"b\": 1\r\n    }\r\n  ]\r\n}\r\n"},
    {"Compact", " { \"a\" : 1 , \"b\" : [ 1 , 2 ] , \"c\" : { \"d\" : \"x y\" } } ", true, true,
     R"({"a":1,"b":[1,2],"c":{"d":"x y"}})"},
    {"ParsedEmptyObjectHasNoMemberList", "{}", false, false, "{}"},
    {"ObjectWithoutMemberListInArray", R"({"a":[{}]})", false, false, "{\n  \"a\": [\n    {}\n  ]\n}\n"},
    {"NestedEmptyArrayIndented", R"({"a":[[]]})", false, false, "{\n  \"a\": [\n    [\n    ]\n  ]\n}\n"},
    {"NestedEmptyArrayCompact", R"({"a":[[],{}]})", true, false, R"({"a":[[],{}]})"},
};

// The label becomes part of the test name, so each one must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Layouts, JsonEmitterLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.label); });

TEST(JsonEmitter, EmptiedMemberListIsWrittenOnTwoLines)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a":1})"));
    // Deleting the last member leaves an empty list behind, which is written differently from an
    // object parsed as {}: the indented form opens and closes on separate lines.
    ASSERT_TRUE(obj->DeleteAt(0));
    EXPECT_EQ(emit(*obj, false, false), "{\n}\n");
    EXPECT_EQ(emit(*obj), "{}");
}

TEST(JsonEmitter, CompactOutputHasNoWhitespaceOutsideTexts)
{
    const std::string out = roundTrip("{\n \"a\" : [ 1 ,\t{ \"b\" : \"x y\" } ] ,\r\n \"c\" : { } }");
    EXPECT_EQ(out, R"({"a":[1,{"b":"x y"}],"c":{}})");
}

TEST(JsonEmitter, OmitEmptyLeavesOutEmptyValuesOnly)
{
    // Empty members stand in the middle and at the very end, so a comma left behind by an omitted
    // one would show. Zero, false and null count as values and stay.
    const char *json = R"({"keep0":0,"s":"","o":{},"f":false,"a":[],"n":null,"last":""})";
    // The variable x occurs nowhere in the text; it is passed so that the table is not empty,
    // since an empty table turns substitution off.
    EXPECT_EQ(subs(json, true, {{"x", "1"}}), R"({"keep0":0,"f":false,"n":null})");
    EXPECT_EQ(subs(json, true, {{"x", "1"}}, false), "{\n  \"keep0\": 0,\n  \"f\": false,\n  \"n\": null\n}\n");
    EXPECT_EQ(subs(json, false, {{"x", "1"}}), json);
}

TEST(JsonEmitter, Substitution)
{
    // The i. and b. forms replace the whole string, quotes included, so count gives 42 and flag
    // gives true. A plain {$q} is replaced inside the string and its value is escaped. An unknown
    // variable leaves nothing after the colon, or drops the member when empty ones are omitted,
    // and a placeholder without its closing brace stays as text.
    const struct {
        const char *json;
        bool omitEmpty;
        const char *out;
    } cases[] = {
        {R"({"n":"{$i.count}"})", false, R"({"n":42})"},
        {R"({"n":"{$i.missing}","m":1})", false, R"({"n":,"m":1})"},
        {R"({"n":"{$i.missing}","m":1})", true, R"({"m":1})"},
        {R"({"s":"say {$q} now"})", false, R"({"s":"say a\"b now"})"},
        {R"({"s":"open {$q and more"})", false, R"({"s":"open {$q and more"})"},
        {R"({"s":"{$b.flag}"})", false, R"({"s":true})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(subs(c.json, c.omitEmpty, {{"count", "42"}, {"q", "a\"b"}, {"flag", "true"}}), c.out) << c.json;
}

TEST(JsonEmitter, WithoutVariablesNothingIsSubstituted)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"n":"{$i.count}"})"));
    Handle<ClsHashtable> table;
    XString out;
    EXPECT_TRUE(obj->EmitWithSubs(*table, true, out));
    EXPECT_STREQ(out.getUtf8(), R"({"n":"{$i.count}"})");
}

TEST(JsonEmitter, MemberWithoutValueFailsTheEmission)
{
    JsonObj obj;
    // The text ends inside the string of b. Load still succeeds and keeps b without a value, which
    // the emitter then refuses. Emit is called directly because the shared helper expects success.
    ASSERT_TRUE(load(*obj, R"({"a":1,"b":"cut)"));
    XString out;
    EXPECT_FALSE(obj->Emit(out));
}
