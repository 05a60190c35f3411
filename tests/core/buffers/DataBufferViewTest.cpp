#include "core/buffers/DataBufferView.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/buffers/ZdBufferSet.h"

namespace {

void fill(DataBufferView &view, uint32_t n)
{
    std::string bytes(n, 'v');
    ASSERT_TRUE(view.append(bytes.data(), n));
}

} // namespace

TEST(DataBufferView, ConsumingFromTheFront)
{
    DataBufferView view;
    view.append("0123456789", 10);
    EXPECT_TRUE(view.addToViewIdx(4));
    EXPECT_EQ(view.getViewSize(), 6u);
    EXPECT_EQ(view.getViewData()[0], '4');
    EXPECT_TRUE(view.addToViewIdx(6));
    EXPECT_EQ(view.getViewSize(), 0u);
    EXPECT_EQ(view.getViewData(), nullptr);

    view.append("abcdef", 6);
    char out[8] = {};
    EXPECT_FALSE(view.readBytes(7, out));
    EXPECT_TRUE(view.readBytes(2, out));
    EXPECT_STREQ(out, "ab");
    view.replaceByte('c', 'C');
    DataBuffer db;
    EXPECT_FALSE(view.readToDb(5, db));
    EXPECT_TRUE(view.readToDb(4, db));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()), "Cdef");
    EXPECT_EQ(view.getViewSize(), 0u);
    EXPECT_TRUE(view.append(nullptr, 5));
    EXPECT_TRUE(view.append("x", 0));
}

TEST(DataBufferView, CompactsOnlyLargeFronts)
{
    DataBufferView small;
    fill(small, 30000);
    small.addToViewIdx(19900);
    EXPECT_EQ(small.getViewSize(), 10100u);
    small.addToViewIdx(1);
    EXPECT_EQ(small.getViewSize(), 10099u);
    DataBuffer probe;
    probe.appendView(small);
    EXPECT_EQ(probe.getSize(), 10099u);
    EXPECT_EQ(small.getViewSize(), 10099u); // appendView does not consume

    DataBufferView big;
    fill(big, 300000);
    big.addToViewIdx(150000);
    big.addToViewIdx(10000);
    EXPECT_EQ(big.getViewSize(), 140000u);
    big.addToViewIdx(40000); // 200,000 consumed: past 199,000, compacted
    EXPECT_EQ(big.getViewSize(), 100000u);
    EXPECT_EQ(big.getViewData()[0], 'v');

    DataBufferView taker;
    taker.takeView(big);
    EXPECT_EQ(taker.getViewSize(), 100000u);
    EXPECT_EQ(big.getViewSize(), 0u);
    taker.clear();
    EXPECT_EQ(taker.getViewSize(), 0u);
}

TEST(DataBufferView, ProducerAndConsumerShareAView)
{
    DataBufferView view;
    const uint32_t total = 200000;
    std::thread producer([&view] {
        for (uint32_t i = 0; i < total; i += 100) {
            unsigned char chunk[100];
            for (uint32_t k = 0; k < 100; ++k)
                chunk[k] = uint8_t((i + k) % 251);
            view.append(chunk, 100);
        }
    });
    uint32_t received = 0;
    bool inOrder = true;
    while (received < total) {
        unsigned char b;
        if (view.readBytes(1, &b)) {
            inOrder = inOrder && b == received % 251;
            ++received;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(view.getViewSize(), 0u);
}

TEST(ZdBufferSet, StartsEmpty)
{
    _zdBufferSet set;
    EXPECT_EQ(set.m_count, 0u);
    set.m_pointers[0] = reinterpret_cast<const unsigned char *>("abc");
    set.m_lengths[0] = 3;
    set.m_count = 1;
    EXPECT_EQ(set.m_lengths[set.m_count - 1], 3u);
}
