// The process-wide random source: distinct streams across threads and fork,
// failure without system entropy, mixing (not replacing) on reseed.
#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/crypto/CryptoTestUtil.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/rng/ChaChaRng.h"
#include "crypto/rng/Entropy.h"
#include "crypto/rng/ZandrelRand.h"

using namespace cryptotest;

namespace {

Bytes draw(size_t n)
{
    Bytes b(n);
    EXPECT_TRUE(ZandrelRand::genRandomRaw(uint32_t(n), b.data()));
    return b;
}

// Runs body in a child process and returns its exit status.
template <class Body> int inChild(Body body)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RandomSource, ThreadsGetDistinctStreams)
{
    constexpr int kThreads = 8, kDraws = 200;
    std::vector<std::vector<Bytes>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < kDraws; ++i)
                got[t].push_back(draw(16));
        });
    for (auto &th : threads)
        th.join();
    std::set<Bytes> seen;
    for (auto &v : got)
        for (auto &b : v)
            EXPECT_TRUE(seen.insert(b).second) << "repeated 16-byte value";
    EXPECT_EQ(seen.size(), size_t(kThreads * kDraws));
}

TEST(RandomSource, ChildOfForkNeverRepeatsParentStream)
{
    draw(8); // the source is keyed before the fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        Bytes b(64);
        bool ok = ZandrelRand::genRandomRaw(64, b.data());
        ssize_t w = write(fds[1], b.data(), b.size());
        _exit(ok && w == 64 ? 0 : 1);
    }
    Bytes parent = draw(64);
    Bytes child(64);
    ASSERT_EQ(read(fds[0], child.data(), 64), 64);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(toHex(parent), toHex(child));
}

TEST(RandomSource, FailsWithoutSystemEntropy)
{
    draw(8);
    // After fork the child must reseed; with no system entropy every generating call fails.
    int rc = inChild([] {
        _zdEntropy::simulateUnavailable(true);
        unsigned char b[16];
        DataBuffer db;
        LogNull log;
        bool anyOk = ZandrelRand::genRandomRaw(16, b) || ZandrelRand::genRandomBytes(16, db) ||
                     ZandrelRand::genNonZeroRandomBytes(4, db, log) || db.getSize() != 0 ||
                     ZandrelRand::randomUInt32() != 0 || ZandrelRand::randomIntInRange(5, 9) != 5;
        _zdEntropy::simulateUnavailable(false);
        return anyOk ? 1 : (ZandrelRand::genRandomRaw(16, b) ? 0 : 2);
    });
    EXPECT_EQ(rc, 0);

    // A generator that was never keyed does not start without entropy.
    zandrel::crypto::ChaChaRng fresh;
    unsigned char b[8];
    _zdEntropy::simulateUnavailable(true);
    EXPECT_FALSE(fresh.generate(b, sizeof b));
    _zdEntropy::simulateUnavailable(false);
    EXPECT_TRUE(fresh.generate(b, sizeof b));
}

TEST(RandomSource, ReseedWithSameBytesNeverRepeats)
{
    Bytes seed = pseudoRandom(48, 7);
    ASSERT_TRUE(ZandrelRand::reseedFromBytes(seed.data(), uint32_t(seed.size())));
    Bytes a = draw(32);
    ASSERT_TRUE(ZandrelRand::reseedFromBytes(seed.data(), uint32_t(seed.size())));
    Bytes b = draw(32);
    EXPECT_NE(toHex(a), toHex(b));

    // Two fresh generators mixed with the same bytes still differ: the bytes are
    // hashed with each one's own key and fresh system entropy.
    zandrel::crypto::ChaChaRng g1, g2;
    unsigned char x[32], y[32];
    ASSERT_TRUE(g1.generate(x, 1) && g2.generate(y, 1));
    ASSERT_TRUE(g1.mix(seed.data(), seed.size()) && g2.mix(seed.data(), seed.size()));
    ASSERT_TRUE(g1.generate(x, 32) && g2.generate(y, 32));
    EXPECT_NE(toHex(x, 32), toHex(y, 32));
}

TEST(RandomSource, ByteAndIntegerForms)
{
    DataBuffer db;
    LogNull log;
    EXPECT_TRUE(ZandrelRand::genRandomBytes(0, db));
    EXPECT_TRUE(ZandrelRand::genRandomRaw(0, nullptr) == false);
    EXPECT_TRUE(ZandrelRand::genNonZeroRandomBytes(0, db, log));
    EXPECT_EQ(db.getSize(), 0u);

    ASSERT_TRUE(ZandrelRand::genNonZeroRandomBytes(100000, db, log));
    ASSERT_EQ(db.getSize(), 100000u);
    for (uint32_t i = 0; i < db.getSize(); ++i)
        ASSERT_NE(db.getData()[i], 0) << i;

    EXPECT_EQ(ZandrelRand::randomIntInRange(4, 4), 4u);
    EXPECT_EQ(ZandrelRand::randomIntInRange(7, 3), 3u);
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        uint32_t v = ZandrelRand::randomIntInRange(0, 9);
        ASSERT_LE(v, 9u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);

    uint32_t a = ZandrelRand::nextUniqueId(), b = ZandrelRand::nextUniqueId();
    EXPECT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);

    // Output spread: a million bytes have every value about equally often.
    Bytes big = draw(1 << 20);
    std::vector<int> counts(256);
    for (auto v : big)
        ++counts[v];
    for (int c : counts)
        EXPECT_NEAR(c, 4096, 500);
}

TEST(RandomSource, FinalisedSourceFailsEveryGeneratingCall)
{
    int rc = inChild([] {
        ZandrelRand::finalize();
        unsigned char b[4];
        DataBuffer db;
        LogNull log;
        bool anyOk = ZandrelRand::genRandomRaw(4, b) || ZandrelRand::genRandomBytes(4, db) ||
                     ZandrelRand::genNonZeroRandomBytes(4, db, log) || ZandrelRand::randomUInt32() != 0 ||
                     ZandrelRand::nextUniqueId() != 0 || ZandrelRand::checkInitialized();
        return anyOk ? 1 : 0;
    });
    EXPECT_EQ(rc, 0);
}
