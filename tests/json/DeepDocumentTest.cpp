// A document nested a million levels deep loads, emits, is searched, is
// copied and is freed: no walk descends one call per level.
#include <gtest/gtest.h>

#include "JsonTestSupport.h"

namespace {

constexpr int kDepth = 1000000;

std::string deepArrays()
{
    return "{\"a\":" + std::string(kDepth, '[') + "{\"needle\":1}" + std::string(kDepth, ']') + "}";
}

std::string deepObjects()
{
    std::string text;
    text.reserve(size_t(kDepth) * 7 + 20);
    for (int i = 0; i < kDepth; ++i)
        text += "{\"o\":";
    text += "{\"needle\":1}";
    text.append(size_t(kDepth), '}');
    return "{\"top\":" + text + "}";
}

} // namespace

TEST(JsonDeepDocument, MillionNestedArrays)
{
    const std::string text = deepArrays();
    JsonObj obj;
    ASSERT_TRUE(load(*obj, text));
    EXPECT_EQ(emit(*obj), text);
    XString name("needle");
    JsonObj found(obj->FindObjectWithMember(name));
    ASSERT_TRUE(found);
    EXPECT_EQ(emit(*found), R"({"needle":1})");
    XString inner;
    EXPECT_TRUE(obj->StringAt(0, inner));
    EXPECT_EQ(inner.getSizeUtf8(), text.size() - 6);
}

TEST(JsonDeepDocument, MillionNestedObjectsCloneAndDelete)
{
    const std::string text = deepObjects();
    JsonObj obj;
    ASSERT_TRUE(load(*obj, text));
    JsonObj copy(obj->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(emit(*copy), text);
    EXPECT_TRUE(obj->DeleteAt(0));
    EXPECT_EQ(emit(*obj), "{}");
}

// Indentation stops growing at 50 levels, so 100,000 nested arrays emit in
// proportion to their depth instead of to its square.
TEST(JsonDeepDocument, IndentedEmitCapsTheIndentationAt50Levels)
{
    constexpr int depth = 100000;
    const std::string text = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    JsonObj obj;
    ASSERT_TRUE(load(*obj, text));
    const std::string out = emit(*obj, false, false);
    EXPECT_LT(out.size(), size_t(depth) * 2 * 110);
    size_t widest = 0, lines = 0, at60 = 0;
    for (size_t start = 0; start < out.size(); ++lines) {
        const size_t end = out.find('\n', start);
        const size_t blanks = out.find_first_not_of(' ', start) - start;
        widest = std::max(widest, blanks);
        if (lines == 60)
            at60 = blanks;
        start = end == std::string::npos ? out.size() : end + 1;
    }
    EXPECT_EQ(widest, 100u);
    EXPECT_EQ(at60, 100u);
    EXPECT_EQ(lines, size_t(depth) * 2 + 2);
    // Re-read, the indented text is the same document.
    JsonObj back;
    ASSERT_TRUE(load(*back, out));
    EXPECT_EQ(emit(*back), text);
}

// Objects and arrays nested in turn, in runs of each kind, with scalars
// beside them at every level; whole, and cut off at depths where the
// innermost open container is of either kind (what was read is kept and
// the open containers close).
TEST(JsonDeepDocument, ObjectsAndArraysInTurn)
{
    constexpr int kLevels = 60000;
    std::string text = "{\"top\":";
    // Runs: three objects, then two arrays, and so on.
    for (int i = 0; i < kLevels; ++i)
        text += i % 5 < 3 ? "{\"k\":1,\"o\":" : "[2,";
    text += "null";
    for (int i = kLevels - 1; i >= 0; --i)
        text += i % 5 < 3 ? ",\"z\":\"s\"}" : ",3]";
    text += "}";
    JsonObj obj;
    ASSERT_TRUE(load(*obj, text));
    EXPECT_EQ(emit(*obj), text);
    // Cut after the opening of a level: 0, 2 and 5 are objects, 3 and 4 arrays.
    for (int level : {0, 2, 3, 4, 5}) {
        size_t cut = std::string("{\"top\":").size();
        std::string closing;
        for (int i = 0; i <= level; ++i) {
            const bool isObject = i % 5 < 3;
            cut += isObject ? 11 : 3;
            closing = (isObject ? "}" : "]") + closing;
        }
        // An object cut after its "o": would keep a member without value,
        // which the emitter refuses; cut before that name instead.
        std::string head = text.substr(0, cut);
        if (level % 5 < 3)
            head = head.substr(0, head.size() - 4);
        JsonObj part;
        ASSERT_TRUE(load(*part, head)) << level;
        // The text read ends in a comma, which goes with the cut.
        EXPECT_EQ(emit(*part), head.substr(0, head.size() - 1) + closing + "}") << level;
    }
}
