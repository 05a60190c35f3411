#include "core/containers/ZdList.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/Corrupt.h"
#include "tests/core/ProbeObject.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"

namespace {

std::string keys(const ZD_List &list)
{
    std::string s;
    for (ZD_ListItem *item = list.getHead(); item; item = item->getNext())
        s += item->getKey();
    return s;
}

TEST(ZdList, NewItemsStandAtTheHead)
{
    int deaths = 0;
    ZD_List list;
    EXPECT_TRUE(list.isEmpty());
    ASSERT_NE(list.addKeyed("a", new Probe(&deaths)), nullptr);
    ASSERT_NE(list.addKeyed("b", new Probe(&deaths)), nullptr);
    ASSERT_NE(list.addKeyed("c", new Probe(&deaths)), nullptr);
    EXPECT_EQ(keys(list), "cba");
    EXPECT_EQ(list.getCount(), 3);

    ZD_ListItem *c = list.getHead();
    ZD_ListItem *b = c->getNext();
    ZD_ListItem *a = b->getNext();
    EXPECT_EQ(a->getPrevious(), b);
    list.removeItem(b);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(c->getNext(), a);
    EXPECT_EQ(a->getPrevious(), c);
    list.removeItem(c);
    EXPECT_EQ(list.getHead(), a);
    EXPECT_EQ(a->getPrevious(), nullptr);
    list.removeItem(a);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(deaths, 3);

    list.addKeyed("x", new Probe(&deaths));
    list.addKeyed("y", nullptr);
    list.removeAll();
    EXPECT_EQ(deaths, 4);
    list.addKeyed("z", new Probe(&deaths));
}

TEST(ZdList, ItemOwnsKeyAndValue)
{
    int deaths = 0;
    ZD_ListItem *item = ZD_ListItem::createNew();
    ASSERT_NE(item, nullptr);
    Probe *first = new Probe(&deaths);
    EXPECT_TRUE(item->set("key", first));
    item->setValue(first); // its own value: nothing deleted
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(item->set(item->getKey(), new Probe(&deaths))); // its own key survives
    EXPECT_STREQ(item->getKey(), "key");
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(item->keyEquals(StringBuffer("key")));
    EXPECT_FALSE(item->keyEquals(StringBuffer("Key")));
    EXPECT_TRUE(item->set(nullptr, nullptr));
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(item->keyEquals(StringBuffer("")));
    delete item;
}

TEST(ZdList, WrongTagsAreReportedAndTheCallGoesOn)
{
    ZD_List list;
    ASSERT_NE(list.addKeyed("a", nullptr), nullptr);
    ZD_ListItem *item = list.getHead();
    ASSERT_TRUE(corruptByte(list, 0xC4));
    ASSERT_TRUE(corruptByte(*item, 0xC4));
    const uint32_t hooks = Psdk::corruptObjectHookCount();
    EXPECT_EQ(list.getHead(), item);
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_STREQ(item->getKey(), "a");
    EXPECT_EQ(item->getNext(), nullptr);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), hooks + 4);
}

} // namespace
