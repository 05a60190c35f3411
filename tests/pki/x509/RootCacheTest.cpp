/*
 * Exercises RootCache as an ordered list of trusted roots. The cache tests build entries with
 * fill, hand them over with replaceAll, ask for them by subject DN with lookup, and read the order
 * back as text where it matters. The last test goes through the static TrustedRoots functions
 * instead, whose state the process shares, so it first replaces that state with an empty list.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/x509/RootCache.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"

namespace {

// Entries named dn0..dn<n-1> whose DER is their own name.
void fill(ExtPtrArray &list, int n)
{
    list.setOwnsItems(true);
    for (int i = 0; i < n; ++i) {
        auto *u = new UnparsedCert();
        const std::string name = "dn" + std::to_string(i);
        u->subjectDn.setFromUtf8(name.c_str());
        u->der.append(name.data(), uint32_t(name.size()));
        list.appendObject(u);
    }
}

// The order is visible because fill makes each DER equal to its name; an empty cache would give an
// empty string.
std::string order(RootCache &cache)
{
    ExtPtrArray ders;
    ders.setOwnsItems(true);
    cache.copyAllDer(ders);
    std::string s;
    for (int i = 0; i < ders.getSize(); ++i) {
        auto *d = static_cast<DataBuffer *>(ders.elementAt(i));
        s += std::string(reinterpret_cast<const char *>(d->getData()), d->getSize()) + " ";
    }
    return s;
}

TEST(RootCacheTest, HitsBeyondTheSixthPlaceMoveToTheFront)
{
    RootCache cache;
    ExtPtrArray list;
    fill(list, 8);
    ASSERT_TRUE(cache.replaceAll(list));
    DataBuffer der;
    // dn5 has index 5, the sixth place, so its hit changes nothing. dn6 has index 6 and moves to
    // the front: dn0 to dn5 shift back by one and dn7 stays last.
    EXPECT_TRUE(cache.lookup("dn5", der));
    EXPECT_EQ(order(cache), "dn0 dn1 dn2 dn3 dn4 dn5 dn6 dn7 ");
    EXPECT_TRUE(cache.lookup("dn6", der));
    EXPECT_EQ(order(cache), "dn6 dn0 dn1 dn2 dn3 dn4 dn5 dn7 ");
    EXPECT_FALSE(cache.lookup("dn9", der));
    EXPECT_FALSE(cache.lookup(nullptr, der));
}

TEST(RootCacheTest, EmptyTrustsNothingAndShutdownIsFinal)
{
    RootCache cache;
    DataBuffer der;
    EXPECT_FALSE(cache.lookup("dn0", der));
    RootCache unused;
    // A shutdown before the cache was filled must not block the replaceAll that follows; the one
    // after it is final.
    unused.shutdown();
    ExtPtrArray list;
    fill(list, 1);
    EXPECT_TRUE(unused.replaceAll(list));
    unused.shutdown();
    EXPECT_FALSE(unused.lookup("dn0", der));
    EXPECT_FALSE(unused.replaceAll(list));
}

TEST(RootCacheTest, FirstUseFromManyThreads)
{
    RootCache cache;
    ExtPtrArray list;
    fill(list, 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            DataBuffer der;
            cache.lookup("dn1", der);
        });
    for (auto &t : threads)
        t.join();
    EXPECT_TRUE(cache.replaceAll(list));
    DataBuffer der;
    EXPECT_TRUE(cache.lookup("dn1", der));
}

// No implicit trust: an empty process cache answers false with its flag set.
TEST(RootCacheTest, TrustedRootsOfAnEmptyCache)
{
    ExtPtrArray none;
    LogNull log;
    TrustedRoots::replaceAll(none, log);
    DataBuffer der;
    bool noExplicit = false;
    EXPECT_FALSE(TrustedRoots::lookupBySubjectDN("anything", der, noExplicit));
    EXPECT_TRUE(noExplicit);
    EXPECT_EQ(der.getSize(), 0u);
    // A null DN returns false before the flag is set, unlike the miss above.
    bool untouched = false;
    EXPECT_FALSE(TrustedRoots::lookupBySubjectDN(nullptr, der, untouched));
    EXPECT_FALSE(untouched);
}

} // namespace
