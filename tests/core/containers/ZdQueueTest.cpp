#include "core/containers/ZdQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/strings/StringBuffer.h"

namespace {

TEST(ZdQueue, FirstInFirstOutWithoutOwning)
{
    StringBuffer a("a"), b;
    b.appendCharN('b', 100);
    _zdQueue q;
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_TRUE(q.push(&a));
    EXPECT_TRUE(q.push(&b));
    EXPECT_EQ(q.count(), 2u);
    EXPECT_EQ(q.heapSize(), 12u + 12u + b.getHeapSize());
    EXPECT_EQ(q.peek(), &a);
    EXPECT_EQ(q.pop(), &a);
    EXPECT_EQ(q.pop(), &b);
    EXPECT_FALSE(q.hasObjects());
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_TRUE(q.push(&a)); // the tail was cleared, so the queue works again
    EXPECT_EQ(q.pop(), &a);
    {
        _zdQueue dropped;
        dropped.push(&a);
        dropped.push(&b);
    }
    EXPECT_STREQ(a.getString(), "a"); // the objects outlive the queue
}

TEST(ZdQueue, ThreadSafeOnRequest)
{
    _zdQueue q;
    q.setThreadSafe();
    EXPECT_TRUE(q.isThreadSafe());
    std::vector<StringBuffer> items(1000);
    std::thread producer([&] {
        for (StringBuffer &sb : items)
            q.push(&sb);
    });
    size_t popped = 0;
    while (popped < items.size())
        if (q.pop())
            ++popped;
    producer.join();
    EXPECT_EQ(q.count(), 0u);
}

} // namespace
