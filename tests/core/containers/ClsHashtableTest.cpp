#include <gtest/gtest.h>

#include <string>

#include "core/containers/ClsHashtable.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "text/ClsStringTable.h"

namespace {

struct Table {
    ClsHashtable *obj = ClsHashtable::createNewCls();
    ~Table() { obj->release(); }

    bool add(const char *k, const char *v)
    {
        XString key(k), value(v);
        return obj->AddStr(key, value);
    }
    std::string lookup(const char *k)
    {
        XString key(k), out;
        return obj->LookupStr(key, out) ? out.getUtf8() : "<none>";
    }
    int32_t lookupInt(const char *k)
    {
        XString key(k);
        return obj->LookupInt(key);
    }
};

} // namespace

TEST(ClsHashtable, ReadsBeforeAnyAddCreateNoMap)
{
    Table t;
    XString key("k"), out("stale");
    EXPECT_FALSE(t.obj->LookupStr(key, out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(t.obj->LookupInt(key), 0);
    EXPECT_FALSE(t.obj->Contains(key));
    EXPECT_FALSE(t.obj->ContainsIntKey(1));
    EXPECT_FALSE(t.obj->Remove(key));
    ClsStringTable *keys = ClsStringTable::createNewCls();
    EXPECT_FALSE(t.obj->GetKeys(*keys));
    keys->release();
    EXPECT_EQ(t.obj->bucketCount(), 0u);
}

TEST(ClsHashtable, StringsAndIntegers)
{
    Table t;
    XString n("n");
    ASSERT_TRUE(t.obj->AddInt(n, -5));
    EXPECT_EQ(t.lookupInt("n"), -5);
    EXPECT_EQ(t.lookup("n"), "-5");
    ASSERT_TRUE(t.add("42", "x"));
    EXPECT_TRUE(t.obj->ContainsIntKey(42));
    ASSERT_TRUE(t.add("42", "y"));
    EXPECT_EQ(t.lookup("42"), "y");
    XString k42("42");
    EXPECT_TRUE(t.obj->Remove(k42));
    EXPECT_FALSE(t.obj->Contains(k42));
    EXPECT_EQ(t.obj->bucketCount(), 521u);

    ClsStringTable *keys = ClsStringTable::createNewCls();
    ASSERT_TRUE(t.obj->GetKeys(*keys));
    ASSERT_EQ(keys->get_Count(), 1);
    XString first;
    keys->StringAt(0, first);
    EXPECT_STREQ(first.getUtf8(), "n");
    keys->release();

    StringBuffer out;
    ASSERT_TRUE(t.obj->insertUtf8("inner", "v"));
    EXPECT_TRUE(t.obj->lookupUtf8("inner", out));
    EXPECT_STREQ(out.getString(), "v");
}

TEST(ClsHashtable, QueryParams)
{
    Table t;
    XString q("a=1&b=x%20y&flag&=v&c=p=q&plus=a+b");
    ASSERT_TRUE(t.obj->AddQueryParams(q));
    EXPECT_EQ(t.lookup("a"), "1");
    EXPECT_EQ(t.lookup("b"), "x y");
    EXPECT_EQ(t.lookup("flag"), "");
    EXPECT_EQ(t.lookup(""), "v");
    EXPECT_EQ(t.lookup("c"), "p=q");
    EXPECT_EQ(t.lookup("plus"), "a b");

    XString dup("k=1&k=2");
    ASSERT_TRUE(t.obj->AddQueryParams(dup));
    EXPECT_EQ(t.lookup("k"), "2");
}

TEST(ClsHashtable, ClearWithNewCapacity)
{
    const std::pair<int32_t, uint32_t> cases[] = {{0, 521}, {50, 101}, {-7, 101}, {2000, 2000}};
    for (auto [capacity, buckets] : cases) {
        Table t;
        t.add("old", "1");
        ASSERT_TRUE(t.obj->ClearWithNewCapacity(capacity));
        EXPECT_EQ(t.obj->bucketCount(), buckets) << capacity;
        EXPECT_EQ(t.lookup("old"), "<none>");
    }
    Table t;
    t.add("a", "1");
    t.obj->Clear();
    EXPECT_EQ(t.lookup("a"), "<none>");
    EXPECT_EQ(t.obj->bucketCount(), 521u);
}

TEST(ClsHashtable, ToXmlOfAnEmptyTable)
{
    Table t;
    ClsStringBuilder *sb = ClsStringBuilder::createNewCls();
    sb->text().appendUtf8("before\n");
    ASSERT_TRUE(t.obj->ToXmlSb(*sb));
    EXPECT_STREQ(sb->text().getUtf8(),
                 "before\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<hashtable>\r\n</hashtable>\r\n");
    sb->release();
}

TEST(ClsHashtable, MethodsLogTheirNames)
{
    Table t;
    t.add("a", "1");
    XString text;
    t.obj->get_LastLogText(text);
    EXPECT_NE(std::string(text.getUtf8()).find("AddStr"), std::string::npos);
    EXPECT_NE(std::string(text.getUtf8()).find("ZandrelVersion"), std::string::npos);
}
