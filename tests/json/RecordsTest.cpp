// Record search, search by member name, cloning and the predefined texts.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "json/PredefinedJson.h"
#include "JsonTestSupport.h"

namespace {

const char *kRecords = R"({"list":[{"name":"Alice","id":1},"skip",7,{"name":"jim","id":2},{"name":"Joe","id":3}],
"o":{"x":1}})";

ClsJsonObject *findRecord(ClsJsonObject &obj, const char *arrayPath, const char *pattern, bool caseSensitive)
{
    XString a(arrayPath), rel("name"), p(pattern);
    return obj.FindRecord(a, rel, p, caseSensitive);
}

} // namespace

TEST(JsonRecords, FindRecord)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, kRecords));
    JsonObj exact(findRecord(*obj, "list", "J*", true));
    ASSERT_TRUE(exact);
    EXPECT_EQ(emit(*exact), R"({"name":"Joe","id":3})");
    JsonObj anyCase(findRecord(*obj, "list", "J*", false));
    ASSERT_TRUE(anyCase);
    EXPECT_EQ(emit(*anyCase), R"({"name":"jim","id":2})");
    EXPECT_EQ(findRecord(*obj, "list", "Z*", true), nullptr);
    EXPECT_TRUE(logHas(*obj, "Failed."));
    EXPECT_EQ(findRecord(*obj, "o", "*", true), nullptr);
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON array."));
}

TEST(JsonRecords, FindRecordString)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, kRecords));
    XString a("list"), rel("name"), p("*li*"), ret("id"), out;
    EXPECT_TRUE(obj->FindRecordString(a, rel, p, false, ret, out));
    EXPECT_STREQ(out.getUtf8(), "1");
    XString none("nobody");
    EXPECT_FALSE(obj->FindRecordString(a, rel, none, false, ret, out));
    EXPECT_TRUE(logHas(*obj, "Failed."));
}

TEST(JsonRecords, FindObjectWithMember)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a":{"b":{"deep":1}},"c":[[{"inner":2}],{"deep":3}],"top":0})"));
    XString top("top"), inner("inner"), deep("deep"), none("none");
    JsonObj self(obj->FindObjectWithMember(top));
    ASSERT_TRUE(self);
    EXPECT_EQ(emit(*self), emit(*obj));
    JsonObj inArray(obj->FindObjectWithMember(inner));
    ASSERT_TRUE(inArray);
    EXPECT_EQ(emit(*inArray), R"({"inner":2})");
    JsonObj first(obj->FindObjectWithMember(deep));
    ASSERT_TRUE(first);
    EXPECT_EQ(emit(*first), R"({"deep":1})") << "pre-order: members before later siblings";
    EXPECT_EQ(obj->FindObjectWithMember(none), nullptr);
}

TEST(JsonRecords, CloneIsIndependent)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a":{"b":[1,{"c":"d"}]},"e":1})"));
    XString a("a");
    JsonObj inner(obj->ObjectOf(a));
    JsonObj copy(inner->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(emit(*copy), emit(*inner));
    XString path("b[1].c"), value("changed");
    EXPECT_TRUE(copy->UpdateString(path, value));
    EXPECT_EQ(emit(*inner), R"({"b":[1,{"c":"d"}]})");
    EXPECT_EQ(emit(*copy), R"({"b":[1,{"c":"changed"}]})");
}

TEST(JsonRecords, PredefineAndLoad)
{
    JsonObj obj;
    obj->put_EmitCompact(false);
    ASSERT_TRUE(load(*obj, R"({"tmpl":{"v":[1,2]}})"));
    XString name("sample"), unknown("unknown");
    EXPECT_TRUE(obj->Predefine(name));
    EXPECT_FALSE(obj->get_EmitCompact()) << "the flag is restored";
    JsonObj other;
    EXPECT_TRUE(other->LoadPredefined(name));
    EXPECT_EQ(emit(*other), R"({"tmpl":{"v":[1,2]}})");
    EXPECT_FALSE(other->LoadPredefined(unknown));
}

TEST(JsonPredefined, Registry)
{
    StringBuffer out("stale");
    EXPECT_FALSE(PredefinedJson::getPredefined("never", out));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_TRUE(PredefinedJson::definePredefined("twice", "{\"n\":1}"));
    EXPECT_TRUE(PredefinedJson::definePredefined("twice", "{\"n\":2}"));
    EXPECT_TRUE(PredefinedJson::getPredefined("twice", out));
    EXPECT_STREQ(out.getString(), "{\"n\":2}");
}

TEST(JsonPredefined, FirstUseFromManyThreads)
{
    std::atomic<int> found{0};
    std::thread threads[8];
    for (int t = 0; t < 8; ++t)
        threads[t] = std::thread([t, &found] {
            const std::string name = "t" + std::to_string(t);
            StringBuffer out;
            if (PredefinedJson::definePredefined(name.c_str(), "{}") && PredefinedJson::getPredefined(name.c_str(), out))
                ++found;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(found.load(), 8);
}

TEST(JsonPredefined, CleanupEndsTheRegistry)
{
    EXPECT_TRUE(PredefinedJson::definePredefined("gone", "{}"));
    PredefinedJson::cleanup();
    StringBuffer out;
    EXPECT_FALSE(PredefinedJson::getPredefined("gone", out));
    EXPECT_FALSE(PredefinedJson::definePredefined("new", "{}"));
    PredefinedJson::cleanup();
}
