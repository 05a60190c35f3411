/*
 * Checks the life-time helpers: counted references, use counts, their scope owners and the weak
 * pointer with its lock. Counted objects report their deletion through a shared counter, so a test
 * can tell a dropped reference from a deleted object. The threaded tests look for lost updates,
 * double deletes and a clear that does not wait for the lock.
 */
#include "core/objects/RefCountedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/core/CountedObject.h"
#include "core/platform/Psdk.h"
#include "core/objects/UseCountedObject.h"
#include "core/objects/ZdWeakPtr.h"

namespace {

// Shared by the tests that create Counted objects; each of them sets it to zero first.
std::atomic<int> g_deaths{0};

TEST(RefCountedObject, ReleaseRules)
{
    g_deaths = 0;
    Counted *obj = new Counted(&g_deaths);
    EXPECT_EQ(obj->refCount(), 1);
    obj->addRef()->addRef();
    // Releasing none leaves the count as it is, so this reads the 3 from new and the two addRef
    // calls.
    EXPECT_EQ(obj->releaseN(0), 3);
    uint32_t hooks = Psdk::corruptObjectHookCount();
    // 10000 is the most one call may release. A larger number is reported through the hook and
    // changes nothing.
    EXPECT_EQ(obj->releaseN(10001), 3);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), hooks + 1);
    EXPECT_EQ(obj->releaseTwo(), 1);
    EXPECT_EQ(g_deaths, 0);
    EXPECT_EQ(obj->releaseN(5), 0); // more than there are: deleted once
    EXPECT_EQ(g_deaths, 1);

    Counted *many = new Counted(&g_deaths);
    // Starts at 1 because new already gave one reference: 9999 more make the 10000 released below.
    for (int i = 1; i < 10000; ++i)
        many->addRef();
    EXPECT_EQ(many->releaseN(10000), 0);
    EXPECT_EQ(g_deaths, 2);
}

TEST(RefCountedObject, ConcurrentReferencesAreNeverLost)
{
    g_deaths = 0;
    // The reference from new is held throughout, so the pairs in the threads can never bring the
    // count to zero.
    Counted *obj = new Counted(&g_deaths);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([obj] {
            for (int i = 0; i < 20000; ++i) {
                obj->addRef();
                obj->release();
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(obj->refCount(), 1);
    EXPECT_EQ(g_deaths, 0);

    // Shared by several threads that each drop their reference: one delete.
    for (int t = 0; t < 3; ++t)
        obj->addRef();
    threads.clear();
    // One reference from new and three added make four, one for each thread.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([obj] { obj->release(); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(g_deaths, 1);
}

TEST(RefCountedObject, OwnerHoldsOneReference)
{
    g_deaths = 0;
    Counted *obj = new Counted(&g_deaths);
    {
        RefCountedObjectOwner owner(obj);
        EXPECT_EQ(obj->refCount(), 2);
    }
    EXPECT_EQ(obj->refCount(), 1);
    // Unlike the constructor, createNew takes over the caller's reference, so the count stays 1
    // and deleting the owner deletes the object.
    RefCountedObjectOwner *adopting = RefCountedObjectOwner::createNew(obj);
    ASSERT_NE(adopting, nullptr);
    EXPECT_EQ(obj->refCount(), 1);
    ZandrelObject::deleteObject(adopting);
    EXPECT_EQ(g_deaths, 1);
    { RefCountedObjectOwner empty(nullptr); }
}

TEST(UseCountedObject, CountNeverGoesBelowZero)
{
    UseCountedObject obj;
    // A drop without a use is ignored; the next addUse then counts to 1, not back to 0.
    obj.dropUse();
    EXPECT_EQ(obj.useCount(), 0);
    obj.addUse();
    {
        UseCountedObjectOwner owner;
        owner.set(&obj);
        EXPECT_EQ(obj.useCount(), 1);
    }
    EXPECT_EQ(obj.useCount(), 0);
}

TEST(ZdWeakPtr, TargetGuardedByItsLock)
{
    int target = 5;
    _zdWeakPtr *weak = _zdWeakPtr::createNew(&target);
    ASSERT_NE(weak, nullptr);
    EXPECT_EQ(weak->refCount(), 1);
    // A non-null result comes with the lock held, and must be paired with unlockTarget.
    void *locked = weak->lockTarget();
    EXPECT_EQ(locked, &target);

    // The owner's clear waits for the holder to unlock.
    std::atomic<bool> cleared{false};
    std::thread owner([&] {
        weak->setTarget(nullptr);
        cleared = true;
    });
    // Gives the other thread time to reach setTarget, which has to block there.
    PsdkWin32::sleepMs(20);
    EXPECT_FALSE(cleared.load());
    weak->unlockTarget();
    owner.join();
    EXPECT_TRUE(cleared.load());

    // A null target is returned with the lock already released, so no unlockTarget follows.
    EXPECT_EQ(weak->lockTarget(), nullptr);
    std::thread other([&] { EXPECT_EQ(weak->lockTarget(), nullptr); }); // the lock was left free
    other.join();
    EXPECT_EQ(weak->release(), 0);
}

} // namespace
