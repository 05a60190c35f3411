/*
 * Checks the common object base and the guards built on it. Deletion goes through a check of the
 * object's tag, and a Probe counts its own destruction, so the tests can see who deleted what and
 * when. The guards act at scope end, which is why most checks stand just after an inner block.
 */
#include "core/objects/ZandrelObject.h"

#include <gtest/gtest.h>

#include "tests/core/ProbeObject.h"
#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"

namespace {

TEST(ZandrelObject, CheckedDeleteRefusesAWrongTag)
{
    ZandrelObject::deleteObject(nullptr);
    int deaths = 0;
    Probe *p = new Probe(&deaths);
    p->spoilTag(0x12345678);
    uint32_t hooks = Psdk::corruptObjectHookCount();
    ZandrelObject::deleteObject(p);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), hooks + 1);
    // The refused object is still alive; with its tag back it can be deleted and does not leak.
    p->restoreTag();
    ZandrelObject::deleteObject(p);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(ZandrelObject().getHeapSize(), 0u);
}

TEST(ZandrelObject, IdsAreUniqueAndStartAt100)
{
    ZandrelObjectWithId a;
    ZandrelObjectWithId b;
    // At least 100 and not exactly 100, since other objects in the process may have taken ids
    // before.
    EXPECT_GE(a.getObjectId(), 100u);
    EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
}

TEST(ZandrelObject, BoxedInt)
{
    ZandrelInt *zero = ZandrelInt::createNew();
    ZandrelInt *seven = ZandrelInt::createNew(7);
    ASSERT_TRUE(zero && seven);
    EXPECT_EQ(zero->getValue(), 0);
    EXPECT_EQ(seven->getValue(), 7);
    ZandrelObject::deleteObject(zero);
    ZandrelObject::deleteObject(seven);
    NonRefCountedObj *plain = NonRefCountedObj::createNew();
    ASSERT_NE(plain, nullptr);
    ZandrelObject::deleteObject(plain);
}

TEST(ZandrelObjectGuards, OwnersReleaseAtScopeEnd)
{
    int deaths = 0;
    {
        ObjectOwner owner;
        owner.set(new Probe(&deaths));
        owner.set(new Probe(&deaths)); // the first is deleted when replaced
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
    Probe *kept = nullptr;
    {
        ObjectOwner owner;
        owner.set(new Probe(&deaths));
        // release hands the object back to the caller, so the end of the block must not delete it.
        kept = static_cast<Probe *>(owner.release());
    }
    EXPECT_EQ(deaths, 2);
    delete kept;

    bool flag = false;
    {
        // The guard sets the flag to true on entry as well as to false at the end.
        ResetToFalse reset(&flag);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);
    { ResetToFalse nothing; }

    {
        ByteArrayOwner bytes(allocBytes(64));
        bytes.set(allocBytes(16));
        EXPECT_NE(bytes.get(), nullptr);
    }
}

TEST(ZandrelObjectGuards, Utf8StringOwner)
{
    StringBuffer sb("owned text");
    Utf8StringOwner owner;
    char *copy = owner.copySbString(sb);
    EXPECT_STREQ(copy, "owned text");
    EXPECT_STREQ(sb.getString(), "owned text");
    // Taking empties the StringBuffer, where copying left it alone. The owner keeps one string at
    // a time, so the earlier copy must not be used from here on.
    char *taken = owner.takeSbString(sb);
    EXPECT_STREQ(taken, "owned text");
    EXPECT_EQ(sb.getSize(), 0u);
    EXPECT_EQ(owner.get(), taken);
    owner.freeString();
    EXPECT_EQ(owner.get(), nullptr);
}

} // namespace
