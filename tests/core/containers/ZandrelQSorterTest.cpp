#include "core/containers/ZandrelQSorter.h"

#include <gtest/gtest.h>

#include "core/strings/StringBuffer.h"

namespace {

TEST(ZandrelQSorter, DefaultComparesStringBufferSlots)
{
    StringBuffer apple("apple"), banana("banana");
    StringBuffer *slots[] = {&apple, &banana, nullptr};
    ZandrelQSorter sorter;
    EXPECT_LT(sorter.compare(1, &slots[0], &slots[1]), 0);
    EXPECT_GT(sorter.compare(2, &slots[0], &slots[1]), 0);
    EXPECT_EQ(sorter.compare(1, &slots[0], &slots[0]), 0);
    EXPECT_EQ(sorter.compare(3, &slots[0], &slots[1]), 0);
    EXPECT_EQ(sorter.compare(1, &slots[0], &slots[2]), 0);
    EXPECT_EQ(sorter.compare(1, nullptr, &slots[1]), 0);
}

} // namespace
