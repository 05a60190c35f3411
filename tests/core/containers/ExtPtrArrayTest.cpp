#include "core/containers/ExtPtrArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/core/ProbeObject.h"
#include "core/containers/ExtPtrArrayRc.h"
#include "core/containers/QuickSort.h"
#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/containers/ZandrelQSorter.h"
#include "core/strings/StringPair.h"

namespace {

class Shared : public RefCountedObject {
public:
    Shared() { addRef(); }
};

std::vector<std::string> texts(const ExtPtrArray &a)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < a.getSize(); ++i)
        out.push_back(a.sbTextAt(i));
    return out;
}

struct IntSorter : ZandrelQSorter {
    int compare(int mode, const void *a, const void *b) override
    {
        ++calls;
        const int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
        const int order = x < y ? -1 : (x > y ? 1 : 0);
        return mode == 2 ? -order : order;
    }
    long calls = 0;
};

} // namespace

TEST(ExtPtrArrayBasics, GrowthInsertStoreAndRemove)
{
    ExtPtrArray a;
    a.setOwnsItems(true);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 21; ++i) {
        ASSERT_TRUE(a.appendObject(new Probe()));
        capacities.push_back(a.getCapacity());
    }
    EXPECT_EQ(capacities[4], 5);
    EXPECT_EQ(capacities[5], 10);
    EXPECT_EQ(capacities[10], 20);
    EXPECT_EQ(capacities[20], 40);

    ExtPtrArray b;
    b.setOwnsItems(true);
    b.appendNewSb("mid");
    b.insertAt(-3, StringBuffer::createWithString("first"));
    b.insertAt(99, StringBuffer::createWithString("last"));
    EXPECT_EQ(texts(b), (std::vector<std::string>{"first", "mid", "last"}));
    ZandrelObject *last = b.removeAt(2);
    EXPECT_EQ(b.getSize(), 2);
    EXPECT_EQ(b.removeAt(5), nullptr);
    EXPECT_EQ(b.getSize(), 2);
    ZandrelObject::deleteObject(last);

    ExtPtrArray c;
    Probe p;
    EXPECT_TRUE(c.setAt(7, &p));
    EXPECT_EQ(c.getSize(), 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c.elementAt(i), nullptr);
    EXPECT_EQ(c.elementAt(7), &p);
    EXPECT_FALSE(c.setAt(-1, &p));
    c.trimTrailingNulls();
    EXPECT_EQ(c.getSize(), 8);
    c.clearSlot(7);
    c.trimTrailingNulls();
    EXPECT_EQ(c.getSize(), 0);
}

TEST(ExtPtrArrayBasics, WrongTagsAreRefusedAndReported)
{
    ExtPtrArray a;
    Probe good, bad;
    bad.spoilTag();
    EXPECT_FALSE(a.appendObject(&bad));
    EXPECT_FALSE(a.insertAt(0, &bad));
    EXPECT_EQ(a.getSize(), 0);
    EXPECT_TRUE(a.appendObject(&good));
    EXPECT_TRUE(a.appendObject(nullptr));
    EXPECT_EQ(a.getSize(), 2);
    good.spoilTag();
    EXPECT_EQ(a.elementAt(0), nullptr);
    EXPECT_EQ(a.removeAt(0), nullptr); // removed all the same
    EXPECT_EQ(a.getSize(), 1);
    good.restoreTag();
    bad.restoreTag();
}

TEST(ExtPtrArrayOwnership, OwnedKeptAndTransferred)
{
    int deaths = 0;
    {
        ExtPtrArray owning;
        owning.setOwnsItems(true);
        for (int i = 0; i < 3; ++i)
            owning.appendObject(new Probe(&deaths));
        ExtPtrArray other;
        other.setOwnsItems(true);
        EXPECT_TRUE(other.transferFrom(owning));
        EXPECT_EQ(owning.getSize(), 0);
        EXPECT_EQ(other.getSize(), 3);
        owning.removeAllObjects();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 3);

    Probe onStack(&deaths);
    {
        ExtPtrArray kept;
        kept.setOwnsItems(true);
        kept.setKeepsItems(true);
        kept.appendObject(&onStack);
        kept.removeAllObjects();
        EXPECT_EQ(kept.getSize(), 0);
        kept.appendObject(&onStack);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(ExtPtrArrayOwnership, ReferenceCountedItems)
{
    auto *x = new Shared();
    auto *y = new Shared();
    x->addRef();
    y->addRef();
    {
        ExtPtrArrayRc rc;
        rc.setThreadSafe();
        EXPECT_TRUE(rc.appendRef(x));
        EXPECT_FALSE(rc.appendRef(nullptr));
        EXPECT_EQ(rc.refAt(0), x);
        EXPECT_EQ(x->refCount(), 2);
        RefCountedObject *old = rc.replaceRefAt(0, y);
        EXPECT_EQ(old, x);
        EXPECT_EQ(x->refCount(), 2); // the array's reference passed to us
        old->release();
        EXPECT_EQ(rc.replaceRefAt(3, nullptr), nullptr);
        EXPECT_EQ(rc.getSize(), 4);
        rc.trimTrailingNulls();
        EXPECT_EQ(rc.getSize(), 4); // slot 3 holds an owner of nothing
        ExtPtrArrayRc other;
        EXPECT_TRUE(rc.moveAllTo(other));
        EXPECT_EQ(other.refAt(0), y);
        RefCountedObject *back = other.removeRefAt(0);
        EXPECT_EQ(back, y);
        EXPECT_EQ(y->refCount(), 2);
        other.appendRef(back);
    }
    EXPECT_EQ(x->refCount(), 1);
    EXPECT_EQ(y->refCount(), 1);
    x->release();
    y->release();
}

TEST(ExtPtrArrayText, JoinSplitAndSearch)
{
    ExtPtrArraySb a;
    a.setOwnsItems(true);
    a.appendNewSb("a");
    a.appendObject(nullptr);
    a.appendNewSb("b");
    XString joined;
    a.joinSbs(",", joined);
    EXPECT_STREQ(joined.getUtf8(), "a,b");

    ExtPtrArraySb parts;
    parts.setOwnsItems(true);
    EXPECT_TRUE(parts.splitIntoSbs("one::two::::Three", "::"));
    EXPECT_EQ(texts(parts), (std::vector<std::string>{"one", "two", "Three"}));
    EXPECT_TRUE(parts.containsSb("two"));
    EXPECT_FALSE(parts.containsString("three", false));
    EXPECT_TRUE(parts.containsString("three", true));
    EXPECT_TRUE(parts.containsSubstring("hre", false));
    EXPECT_TRUE(parts.containsSubstring("THR", true));
    EXPECT_FALSE(parts.containsSubstring("xyz", true));
    XString popped;
    EXPECT_TRUE(parts.popSbToXString(popped));
    EXPECT_STREQ(popped.getUtf8(), "Three");
    EXPECT_EQ(parts.getSize(), 2);
    EXPECT_STREQ(parts.sbTextAt(9), "");

    ExtPtrArray pairs;
    pairs.setOwnsItems(true);
    EXPECT_TRUE(pairs.appendStringPair("name", "value"));
    auto *pair = static_cast<StringPair *>(pairs.elementAt(0));
    EXPECT_STREQ(pair->getKey(), "name");
    EXPECT_STREQ(pair->getValue(), "value");
}

TEST(ExtPtrArraySort, StringsBothWays)
{
    ExtPtrArray a;
    a.setOwnsItems(true);
    for (const char *t : {"pear", "apple", "fig", "banana", "cherry", "date", "apple"})
        a.appendNewSb(t);
    a.sortSb(true);
    EXPECT_EQ(texts(a), (std::vector<std::string>{"apple", "apple", "banana", "cherry", "date", "fig", "pear"}));
    a.sortSb(false);
    EXPECT_EQ(texts(a), (std::vector<std::string>{"pear", "fig", "date", "cherry", "banana", "apple", "apple"}));
}

TEST(ExtPtrArraySort, QuickSortMatchesStdSort)
{
    std::mt19937 rng(42);
    for (uint32_t n : {0u, 1u, 6u, 7u, 8u, 40u, 41u, 100u, 1000u, 5000u}) {
        for (int range : {3, 1000000}) {
            std::vector<int> v(n);
            for (int &x : v)
                x = static_cast<int>(rng() % static_cast<uint32_t>(range));
            std::vector<int> expect = v;
            std::sort(expect.begin(), expect.end());
            IntSorter s;
            quickSort(v.data(), n, sizeof(int), 1, s);
            EXPECT_EQ(v, expect) << n << " " << range;
            std::reverse(expect.begin(), expect.end());
            quickSort(v.data(), n, sizeof(int), 2, s);
            EXPECT_EQ(v, expect) << n << " descending";
        }
    }
    std::vector<int> equal(1000, 7);
    IntSorter s;
    quickSort(equal.data(), 1000, sizeof(int), 1, s);
    EXPECT_LT(s.calls, 4000); // one partition pass, no quadratic work
}
