#include "RecordingLog.h"

#include "core/DataBuffer.h"
#include "os/io/IoParams.h"
#include "os/io/StreamBuf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace {

struct BufRef {
    BufRef() : buf(_zdStreamBuf::createNew())
    {
        LogNull log;
        buf->ensureSemaphore(log);
    }
    ~BufRef() { _zdStreamBufHolder::releaseBuf(buf); }
    _zdStreamBuf *operator->() { return buf; }
    _zdStreamBuf *buf;
};

std::string text(const DataBuffer &db) { return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()); }

TEST(StreamBuf, TakesWaitsAndEnds)
{
    RecordingLog log;
    BufRef b;
    DataBuffer out;
    EXPECT_TRUE(b->takePending(0, out, log));
    EXPECT_EQ(out.getSize(), 0u);
    bool timedOut = false;
    EXPECT_FALSE(b->waitAndTake(0, timedOut, 0, out, log));
    EXPECT_TRUE(timedOut);

    std::thread ender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        LogNull nl;
        b->setEnded(nl);
    });
    EXPECT_TRUE(b->waitAndTake(5000, timedOut, 0, out, log));
    ender.join();
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_TRUE(b->isEndOfStream());

    BufRef c;
    _zdIoParams params;
    ASSERT_TRUE(c->appendBytes(reinterpret_cast<const unsigned char *>("abc"), 3, params, log));
    c->setEnded(log);
    EXPECT_FALSE(c->isEndOfStream());
    ASSERT_TRUE(c->waitAndTake(100, timedOut, 0, out, log));
    EXPECT_EQ(text(out), "abc");
    EXPECT_TRUE(c->isEndOfStream());

    _zdStreamBufHolder holder;
    EXPECT_FALSE(holder.setBuf(nullptr));
}

TEST(StreamBuf, OnlyOneConsumerMayWait)
{
    BufRef b;
    std::atomic<bool> started{false};
    std::thread waiter([&] {
        LogNull nl;
        DataBuffer out;
        bool timedOut = false;
        started = true;
        b->waitAndTake(300, timedOut, 0, out, nl);
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RecordingLog log;
    DataBuffer out;
    bool timedOut = false;
    EXPECT_FALSE(b->waitAndTake(10, timedOut, 0, out, log));
    EXPECT_TRUE(log.hasError("Error: Another thread is waiting on the same stream data."));
    waiter.join();
}

TEST(StreamBuf, SmallTakesFromALargeQueueStayInOrder)
{
    LogNull log;
    BufRef b;
    _zdIoParams params;
    std::string all(600000, '\0');
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = char(i * 7 + i / 256);
    ASSERT_TRUE(b->appendBytes(reinterpret_cast<const unsigned char *>(all.data()), uint32_t(all.size()), params, log));
    std::string got;
    DataBuffer out;
    while (b->hasPending()) {
        out.clearData();
        ASSERT_TRUE(b->takePending(1000, out, log));
        got += text(out);
    }
    EXPECT_EQ(got, all);
}

// Flow control holds the producer past 4 MiB until the consumer drains it.
TEST(StreamBuf, ProducerAndConsumerOnTwoThreads)
{
    BufRef b;
    b->setFlowControl(true);
    std::string sent;
    std::mt19937 rng(3);
    std::atomic<bool> producerHeld{false};
    std::thread producer([&] {
        LogNull nl;
        _zdIoParams params;
        std::string chunk;
        for (int i = 0; i < 40; ++i) {
            chunk.assign(size_t(200000 + rng() % 100000), char('a' + i % 26));
            sent += chunk;
            const auto t0 = std::chrono::steady_clock::now();
            b->appendBytes(reinterpret_cast<const unsigned char *>(chunk.data()), uint32_t(chunk.size()), params, nl);
            if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(20))
                producerHeld = true;
        }
        b->setEnded(nl);
    });
    std::string received;
    LogNull log;
    DataBuffer out;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!b->isEndOfStream()) {
        out.clearData();
        bool timedOut = false;
        b->waitAndTake(2000, timedOut, 65536, out, log);
        received += text(out);
    }
    producer.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(producerHeld);
}

} // namespace
