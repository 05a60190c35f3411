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
