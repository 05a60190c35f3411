#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/StringBuffer.h"
#include "core/strings/StringSeen.h"
#include "core/containers/ZdParamSet.h"

namespace {

std::vector<std::string> listOf(const _zdParamSet &set)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < set.getNumParams(); ++i) {
        StringBuffer name, value;
        set.getParamAt(i, name, value);
        out.push_back(std::string(name.getString()) + "=" + value.getString());
    }
    return out;
}

using List = std::vector<std::string>;

} // namespace

TEST(ZdParamSet, AddReplacesUnlessDuplicatesAllowed)
{
    _zdParamSet set;
    set.addParam("a", "1", false);
    set.addParam("b", "2", false);
    set.addParam("a", "3", false);
    EXPECT_EQ(listOf(set), (List{"b=2", "a=3"}));

    _zdParamSet dups;
    dups.addParam("a", "1", true);
    dups.addParam("b", "2", true);
    dups.addParam("a", "3", true);
    dups.addParam("n", nullptr, true);
    EXPECT_EQ(listOf(dups), (List{"a=1", "b=2", "a=3", "n="}));
    EXPECT_FALSE(dups.addParam(nullptr, "x", true));

    EXPECT_EQ(dups.indexOf("a"), 0);
    EXPECT_EQ(dups.indexOf("A"), -1);
    EXPECT_EQ(dups.indexOf(nullptr), -1);
    StringBuffer out("pre:");
    EXPECT_TRUE(dups.getParam("a", out));
    EXPECT_STREQ(out.getString(), "pre:1");
    EXPECT_FALSE(dups.getParam("zz", out));
    StringBuffer n, v;
    EXPECT_FALSE(dups.getParamAt(-1, n, v));
    EXPECT_FALSE(dups.getParamAt(4, n, v));

    EXPECT_TRUE(dups.removeParam("x", false));
    EXPECT_FALSE(dups.removeParam(nullptr, false));
    EXPECT_TRUE(dups.removeParam("a", false));
    EXPECT_EQ(listOf(dups), (List{"b=2", "a=3", "n="}));
    dups.addParam("a", "4", true);
    EXPECT_TRUE(dups.removeParam("a", true));
    EXPECT_EQ(listOf(dups), (List{"b=2", "n="}));
    dups.clearParams();
    EXPECT_EQ(dups.getNumParams(), 0);
}

TEST(ZdParamSet, SortsByUnsignedBytes)
{
    _zdParamSet set;
    for (const char *name : {"b", "a", "B", "\xC3\xA9", "ab", "A"})
        set.addParam(name, "v", true);
    set.sortByName(true);
    EXPECT_EQ(listOf(set), (List{"A=v", "B=v", "a=v", "ab=v", "b=v", "\xC3\xA9=v"}));
    set.sortByName(false);
    EXPECT_EQ(listOf(set), (List{"\xC3\xA9=v", "b=v", "ab=v", "a=v", "B=v", "A=v"}));
    EXPECT_EQ(set.compare(12, nullptr, nullptr), 0);
}

TEST(ZdParamSet, LoadQueryString)
{
    _zdParamSet set;
    StringBuffer q("B=2&a=1&=skip&flag&&x=%41%2b+c&B=dup");
    ASSERT_TRUE(set.loadQueryString(q, true));
    EXPECT_EQ(listOf(set), (List{"b=2", "a=1", "flag=", "x=A+ c", "b=dup"}));

    _zdParamSet keepCase;
    StringBuffer q2("Name=V&\"a&b\"=q");
    ASSERT_TRUE(keepCase.loadQueryString(q2, false));
    EXPECT_EQ(listOf(keepCase), (List{"Name=V", "\"a&b\"=q"}));
}

TEST(StringSeen, AddContainsRemove)
{
    StringSeen *set = StringSeen::createNew(17);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->addStr("abc"));
    EXPECT_FALSE(set->addStr("abc"));
    EXPECT_TRUE(set->containsStr("abc"));
    EXPECT_TRUE(set->addStr(nullptr)); // the empty string
    EXPECT_FALSE(set->addStr(""));
    StringBuffer abc("abc");
    set->removeString(abc);
    EXPECT_FALSE(set->containsStr("abc"));
    EXPECT_TRUE(set->addStr("abc"));
    delete set;
    EXPECT_EQ(StringSeen::createNew(StringSeen::kMaxBuckets), nullptr);
}

TEST(StringSeen, OneBucketHoldsEverything)
{
    StringSeen *set = StringSeen::createNew(1);
    ASSERT_NE(set, nullptr);
    std::vector<std::string> words;
    for (int i = 0; i < 40; ++i)
        words.push_back("w" + std::to_string(i));
    for (auto &w : words)
        EXPECT_TRUE(set->addStr(w.c_str()));
    for (auto &w : words)
        EXPECT_FALSE(set->addStr(w.c_str()));
    // Removing from the middle, the front and down to one key.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        StringBuffer sb(words[i].c_str());
        set->removeString(sb);
        EXPECT_FALSE(set->containsStr(words[i].c_str()));
        EXPECT_TRUE(set->containsStr(words.back().c_str()));
    }
    EXPECT_FALSE(set->addStr(words.back().c_str()));
    delete set;
}

TEST(StringSeen, KeysFollowTheTwoHashes)
{
    // h1 over the text up to NUL, h2 over at most 256 bytes from the last back.
    EXPECT_EQ(StringSeen::keyOf("", 0), uint64_t(5381) << 32 | 5381);
    EXPECT_EQ(uint32_t(StringSeen::keyOf("a", 1)), 5381u * 33 + 97);
    EXPECT_EQ(uint32_t(StringSeen::keyOf("ab", 2) >> 32), (5381u * 33 + 98) * 33 + 97);

    // Equal up to a NUL: same h1 and bucket, told apart by h2.
    StringSeen *set = StringSeen::createNew(101);
    StringBuffer a, b;
    a.appendN("x\0a", 3);
    b.appendN("x\0b", 3);
    EXPECT_TRUE(set->add(a));
    EXPECT_TRUE(set->add(b));
    EXPECT_TRUE(set->contains(a));
    EXPECT_TRUE(set->contains(b));

    // Equal first 256 bytes: same h2, told apart by h1.
    std::string longA(256, 'q'), longB(256, 'q');
    longA += "A";
    longB += "B";
    EXPECT_EQ(StringSeen::keyOf(longA.c_str(), uint32_t(longA.size())) >> 32,
              StringSeen::keyOf(longB.c_str(), uint32_t(longB.size())) >> 32);
    EXPECT_TRUE(set->addStr(longA.c_str()));
    EXPECT_TRUE(set->addStr(longB.c_str()));
    delete set;
}

// Two different strings with the same bucket and the same 64-bit key are
// still two strings: the set compares the texts behind a key match.
TEST(StringSeen, FullKeyCollisionIsNotADuplicate)
{
    // Found by lattice reduction over the two linear djb2 forms; both hashes agree.
    const char *first = "#!3!!3!#";
    const char *second = "!+!++!+!";
    ASSERT_EQ(StringSeen::keyOf(first, 8), StringSeen::keyOf(second, 8));
    StringSeen *set = StringSeen::createNew(5);
    EXPECT_TRUE(set->addStr(first));
    EXPECT_FALSE(set->containsStr(second));
    EXPECT_TRUE(set->addStr(second));
    StringBuffer sb(first);
    set->removeString(sb);
    EXPECT_TRUE(set->containsStr(second));
    EXPECT_FALSE(set->containsStr(first));
    delete set;
}
