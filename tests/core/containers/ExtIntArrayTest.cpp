#include "core/containers/ExtIntArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> values(const ExtIntArray &a)
{
    return std::vector<int32_t>(a.data(), a.data() + a.getSize());
}

TEST(ExtIntArray, StorageDoublesFromTheGrowthStep)
{
    ExtIntArray a;
    EXPECT_EQ(a.data(), nullptr);
    std::vector<std::pair<int, int32_t>> seen; // (append number, growth step after it)
    for (int i = 1; i <= 201; ++i) {
        ASSERT_TRUE(a.append(i));
        if (i == 1 || i == 51 || i == 101 || i == 201)
            seen.emplace_back(i, a.getGrowthStep());
    }
    const std::vector<std::pair<int, int32_t>> expected = {{1, 50}, {51, 100}, {101, 200}, {201, 400}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(a.elementAt(200), 201);

    ExtIntArray tiny;
    tiny.setGrowthStep(1);
    tiny.append(9);
    EXPECT_EQ(tiny.getGrowthStep(), 4); // a step below 4 is raised to 4
    ExtIntArray capped;
    capped.setGrowthStep(400000);
    capped.append(1);
    capped.append(2);
    EXPECT_EQ(capped.getGrowthStep(), 400000);
    for (int i = 0; i < 400000; ++i)
        capped.append(i);
    EXPECT_EQ(capped.getGrowthStep(), 500000);
}

TEST(ExtIntArray, Edits)
{
    ExtIntArray a;
    EXPECT_EQ(a.indexOf(1), -1);
    EXPECT_EQ(a.pop(), 0);
    EXPECT_TRUE(a.setAt(3, 9));
    EXPECT_EQ(values(a), (std::vector<int32_t>{0, 0, 0, 9}));
    EXPECT_FALSE(a.setAt(-1, 1));
    EXPECT_TRUE(a.addAt(5, 2));
    EXPECT_TRUE(a.addAt(5, 3));
    EXPECT_EQ(values(a), (std::vector<int32_t>{0, 0, 0, 9, 0, 5}));
    EXPECT_TRUE(a.insertAt(-5, 7));
    EXPECT_TRUE(a.insertAt(100, 8));
    EXPECT_EQ(values(a), (std::vector<int32_t>{7, 0, 0, 0, 9, 0, 5, 8}));
    a.removeValue(0);
    EXPECT_EQ(values(a), (std::vector<int32_t>{7, 9, 5, 8}));
    a.removeAt(1);
    a.removeAt(10);
    EXPECT_EQ(values(a), (std::vector<int32_t>{7, 5, 8}));
    EXPECT_EQ(a.pop(), 8);
    EXPECT_EQ(a.lastElement(), 5);
    EXPECT_EQ(a.countGreaterThan(5), 1);
    EXPECT_EQ(a.elementAt(-1), 0);

    ExtIntArray sevens;
    for (int i = 0; i < 3; ++i)
        sevens.append(7);
    EXPECT_EQ(sevens.indexOfFrom(7, 2), 2);
    EXPECT_EQ(sevens.indexOfFrom(7, -3), 0);
    EXPECT_EQ(sevens.indexOfFrom(7, 3), -1);

    ExtIntArray copy;
    ASSERT_TRUE(copy.copyFrom(a));
    EXPECT_EQ(values(copy), values(a));
    int32_t out[2];
    copy.copyTo(out);
    EXPECT_EQ(out[1], 5);
    copy.removeAll();
    EXPECT_EQ(copy.getSize(), 0);

    ExtIntArray sized;
    EXPECT_TRUE(sized.init(0, 10));
    EXPECT_NE(sized.data(), nullptr);
    EXPECT_EQ(sized.getGrowthStep(), 10);
}

} // namespace
