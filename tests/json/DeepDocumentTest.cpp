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
