// The lenient parser: inputs and the trees they give, written back compactly.
#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

// Feeds texts, many of them malformed, to the parser and compares the trees by their compact
// emission. Each table entry becomes one test with a document of its own, which parseAndEmit fills
// and the test deletes. Parsing is expected to succeed for every entry, so a broken text shows
// only in the tree, or when the emitter refuses it. The last test works on one document directly
// and checks where parsed bytes are kept.
struct ParseCase {
    const char *label;
    const char *input;
    const char *tree; // compact emission, or "FAIL" when the emitter refuses the tree
};

std::string parseAndEmit(const std::string &input, _zdJsonDoc &doc)
{
    LogNull log;
    DataBuffer bytes;
    bytes.append(input.data(), uint32_t(input.size()));
    EXPECT_TRUE(doc.parseJsonDoc(bytes, true, nullptr, log));
    StringBuffer out;
    _zdJsonEmitParams params;
    if (!doc.topObject()->emitObject(out, params))
        return "FAIL";
    return out.getString();
}

// Must stay in the namespace of ParseCase, where GoogleTest looks it up; failures then show the
// label instead of raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.label; }

class JsonParser : public ::testing::TestWithParam<ParseCase> {};

} // namespace

TEST_P(JsonParser, BuildsTheTree)
{
    _zdJsonDoc *doc = _zdJsonDoc::createNew();
    // A non-fatal check, so that the document is deleted after a mismatch too.
    EXPECT_EQ(parseAndEmit(GetParam().input, *doc), GetParam().tree) << GetParam().input;
    deleteJsonTree(doc);
}

// The tree starts at the first opening brace and ends where that object closes: [{"a":1},{"b":2}]
// gives {"a":1}, and text before or after is dropped. A cut-off value leaves its member without
// one, which the emitter refuses: {"a":12 gives FAIL. In {"a":} the brace ends an empty bare
// value, so that member can be written.
const ParseCase kParseCases[] = {
    {"Empty", "", "{}"},
    {"OnlyANumber", "42", "{}"},
    {"TopLevelArrayOfNumbers", "[1,2,3]", "{}"},
    {"TopLevelArrayTakesItsFirstObject", R"([{"a":1},{"b":2}])", R"({"a":1})"},
    {"ByteOrderMarkAndTextBefore", "\xEF\xBB\xBFjunk {\"a\":1}", R"({"a":1})"},
    {"WhitespaceEverywhere", " {\r\n\t\"a\" :\n 1 ,\t\"b\" : [ 1 , 2 ] } ", R"({"a":1,"b":[1,2]})"},
    {"TrailingCommaInObject", R"({"a":1,"b":2,})", R"({"a":1,"b":2})"},
    {"RepeatedCommasInArray", R"({"a":[,1,,2,]})", R"({"a":[1,2]})"},
    {"MissingCommasBetweenMembers", R"({"a":1 "b":2})", R"({"a":1,"b":2})"},
    {"BraceClosesAnArray", R"({"a":[1,2},"b":3})", R"({"a":[1,2],"b":3})"},
    {"UnclosedStringLeavesMemberWithoutValue", R"({"a":1,"b":"abc)", "FAIL"},
    {"ColonThenBraceGivesEmptyBareValue", R"({"a":})", R"({"a":})"},
    {"UnquotedNamesAreSkipped", R"({a:1,b:2})", "{}"},
    {"EscapedQuoteInName", R"({"a\"b":"c\\"})", R"({"a\"b":"c\\"})"},
    {"TextAfterTopObjectIgnored", R"({"a":1} {"b":2} garbage)", R"({"a":1})"},
    {"DuplicatesKept", R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
    {"BareTokensUnchecked", R"({"n":+0x1F,"t":TRUE,"x":nul})", R"({"n":+0x1F,"t":TRUE,"x":nul})"},
    {"RawControlAndUtf8InStrings", "{\"s\":\"a\tb\xC3\xA9\"}", "{\"s\":\"a\tb\xC3\xA9\"}"},
    {"NestedArraysAndObjects", R"({"a":[[1,[2]],{"b":{"c":[]}}],"d":{}})", R"({"a":[[1,[2]],{"b":{"c":[]}}],"d":{}})"},
    {"TruncatedBareTokenDropped", R"({"a":12)", "FAIL"},
    {"TruncatedAfterColonKeepsMember", R"({"a":)", "FAIL"},
};

// The labels become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, JsonParser, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.label); });

TEST(JsonParserModes, FreshDocumentKeepsSpansIntoObjectCopies)
{
    LogNull log;
    _zdJsonDoc *doc = _zdJsonDoc::createNew();
    DataBuffer first;
    first.appendStr(R"({"long name of a member":"a text longer than fifteen"})");
    ASSERT_TRUE(doc->parseJsonDoc(first, true, nullptr, log));
    EXPECT_EQ(first.getSize(), 0u) << "the bytes were handed over";
    const uint32_t sourceSize = doc->source().getSize();
    EXPECT_GT(sourceSize, 0u);

    // Belongs to the document but is not part of its tree, so it is deleted separately below,
    // while the document still exists.
    _zdJsonObject *target = _zdJsonObject::createNew(doc);
    DataBuffer second;
    second.appendStr(R"({"another long member name":"another long text value"})");
    ASSERT_TRUE(doc->parseJsonDoc(second, true, target, log));
    // With a target object the texts are copied and the document's source stays as the first parse
    // left it.
    EXPECT_EQ(doc->source().getSize(), sourceSize);
    second.clearData();
    // Other bytes go into the buffer, so that a value still pointing there would not read back as
    // the text expected below.
    second.appendStr("{\"xxxxxxxxxxxxxxxxxxxxxxxxxx\":\"yyyyyyyyyyyyyyyyyyyyyyyy\"}");
    StringBuffer text;
    EXPECT_TRUE(target->stringAt(0, text));
    EXPECT_STREQ(text.getString(), "another long text value");
    DataBuffer empty;
    // Empty input is a success as well, and it removes the member the target had.
    EXPECT_TRUE(doc->parseJsonDoc(empty, true, target, log));
    EXPECT_EQ(target->getNumMembers(), 0);
    deleteJsonTree(target);
    deleteJsonTree(doc);
}
