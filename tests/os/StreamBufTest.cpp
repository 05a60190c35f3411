#include "OsTestSupport.h"
#include "RecordingLog.h"

#include "core/buffers/DataBuffer.h"
#include "os/io/IoParams.h"
#include "os/io/StreamBuf.h"

#include <gtest/gtest.h>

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

using ostest::text;

// Returns once another thread is blocked in waitAndTake on the empty buffer: a
// second wait is then refused, and on an empty buffer the probe takes nothing.
void untilAReaderWaits(_zdStreamBuf *buf)
{
    for (;;) {
        RecordingLog probe;
        DataBuffer none;
        bool timedOut = false;
        buf->waitAndTake(0, timedOut, 0, none, probe);
        if (probe.hasError("Error: Another thread is waiting on the same stream data."))
            return;
        std::this_thread::yield();
    }
}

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
        untilAReaderWaits(b.buf);
        LogNull nl;
        b->setEnded(nl);
    });
    EXPECT_TRUE(b->waitAndTake(600000, timedOut, 0, out, log));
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
    bool woke = false;
    std::thread waiter([&] {
        LogNull nl;
        DataBuffer out;
        bool timedOut = false;
        woke = b->waitAndTake(600000, timedOut, 0, out, nl);
    });
    untilAReaderWaits(b.buf);
    RecordingLog log;
    DataBuffer out;
    bool timedOut = false;
    EXPECT_FALSE(b->waitAndTake(10, timedOut, 0, out, log));
    EXPECT_TRUE(log.hasError("Error: Another thread is waiting on the same stream data."));
    b->setEnded(log);
    waiter.join();
    EXPECT_TRUE(woke);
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
    std::thread producer([&] {
        LogNull nl;
        _zdIoParams params;
        std::string chunk;
        for (int i = 0; i < 40; ++i) {
            chunk.assign(size_t(200000 + rng() % 100000), char('a' + i % 26));
            sent += chunk;
            b->appendBytes(reinterpret_cast<const unsigned char *>(chunk.data()), uint32_t(chunk.size()), params, nl);
        }
        b->setEnded(nl);
    });
    // Nothing is taken until the queue has passed the limit, so the append that passed it held the writer.
    while (b->pendingCount() <= _zdStreamBuf::kHoldLimit)
        std::this_thread::yield();
    EXPECT_TRUE(b->isWriterHeld());
    std::string received;
    LogNull log;
    DataBuffer out;
    while (!b->isEndOfStream()) {
        out.clearData();
        bool timedOut = false;
        b->waitAndTake(600000, timedOut, 65536, out, log);
        received += text(out);
    }
    producer.join();
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_FALSE(b->isWriterHeld());
}

} // namespace
