// Handles on nodes of a shared document: who keeps the document alive, what
// a handle on a removed node does, and the last two handles let go at once.
#include <thread>

#include <gtest/gtest.h>

#include "core/objects/ZdWeakPtr.h"
#include "json/ZdJsonDoc.h"
#include "JsonTestSupport.h"

namespace {

// Watches whether the document a handle shares still exists, through the
// top object's self reference (which, unlike a document reference, owns nothing).
class DocWatch {
public:
    // The handle must already share a document when the watch is made. The reference fetched here
    // belongs to the watch and is given back in the destructor.
    explicit DocWatch(_clsJsonMixin &handle) : m_ref(topRef(handle)) {}
    ~DocWatch() { m_ref->release(); }
    // lockTarget gives null once the top object is gone. Only a successful lock is undone, so that
    // asking does not leave the target locked.
    bool alive()
    {
        void *doc = m_ref->lockTarget();
        if (doc)
            m_ref->unlockTarget();
        return doc != nullptr;
    }

private:
    // Holds the document lock just long enough to fetch the reference. The raw document pointer is
    // not kept, since it may dangle once the handles are released.
    static _zdWeakPtr *topRef(_clsJsonMixin &handle)
    {
        _zdJsonDoc *doc = handle.lockJsonDoc();
        _zdWeakPtr *ref = doc->getDocRootRef();
        handle.unlockJsonDoc();
        return ref;
    }
    _zdWeakPtr *m_ref;
};

} // namespace

TEST(JsonHandles, ObjectOfKeepsTheDocumentAlive)
{
    JsonObj root;
    ASSERT_TRUE(load(*root, R"({"a":{"b":1},"c":2})"));
    XString path("a");
    JsonObj inner(root->ObjectOf(path));
    ASSERT_TRUE(inner);
    // Made while root still has its document; after the reset there would be nothing to start
    // from.
    DocWatch watch(*root);
    root.reset();
    EXPECT_TRUE(watch.alive());
    EXPECT_EQ(emit(*inner), R"({"b":1})");
    inner.reset();
    EXPECT_FALSE(watch.alive());
}

TEST(JsonHandles, RemovedNodeMakesItsHandlesFail)
{
    JsonObj root;
    ASSERT_TRUE(load(*root, R"({"a":{"b":1},"c":[1,2]})"));
    JsonObj inner(root->ObjectAt(0));
    JsonArr array(root->ArrayAt(1));
    ASSERT_TRUE(inner && array);
    // Both nodes are deleted through root while inner and array still point to them, which is the
    // state the following checks need.
    XString a("a"), c("c");
    ASSERT_TRUE(root->Delete(a));
    ASSERT_TRUE(root->Delete(c));

    XString out;
    EXPECT_FALSE(inner->Emit(out));
    EXPECT_TRUE(logHas(*inner, "Internal Error: Failed to lock JSON object."));
    // Readers report zero for a missing node, while calls that return success or failure report
    // failure.
    EXPECT_EQ(inner->get_Size(), 0);
    EXPECT_EQ(inner->TypeAt(0), 0);
    XString name("x"), value("y");
    EXPECT_FALSE(inner->UpdateString(name, value)) << "the document exists, the node does not";
    EXPECT_EQ(array->get_Size(), 0);
    EXPECT_FALSE(array->Emit(out));

    // The watch goes from the handle to the document and from there to the top object, so a handle
    // whose own node is gone still serves.
    DocWatch watch(*inner);
    root.reset();
    EXPECT_TRUE(watch.alive()) << "the handles on removed nodes still share the document";
    inner.reset();
    array.reset();
    EXPECT_FALSE(watch.alive());
}

TEST(JsonHandles, LoadThroughAnInnerHandleReplacesOnlyItsMembers)
{
    JsonObj root;
    ASSERT_TRUE(load(*root, R"({"a":{"old":{"z":1}},"b":2})"));
    XString path("a");
    JsonObj inner(root->ObjectOf(path));
    // Refers to a node that the load through inner is about to replace; its Emit must fail
    // afterwards, although the document lives on.
    JsonObj old(inner->ObjectAt(0));
    ASSERT_TRUE(inner && old);
    ASSERT_TRUE(load(*inner, R"({"new":[1]})"));
    EXPECT_EQ(emit(*root), R"({"a":{"new":[1]},"b":2})");
    XString out;
    EXPECT_FALSE(old->Emit(out));
}

TEST(JsonHandles, LoadThroughAHandleWhoseNodeIsGoneReplacesTheTop)
{
    JsonObj root;
    ASSERT_TRUE(load(*root, R"({"a":{"x":1}})"));
    JsonObj inner(root->ObjectAt(0));
    XString a("a");
    ASSERT_TRUE(root->Delete(a));
    // With its own node gone, the handle has no members to replace, so the load renews the whole
    // document and inner now stands for the new top object.
    ASSERT_TRUE(load(*inner, R"({"fresh":true})"));
    EXPECT_EQ(emit(*inner), R"({"fresh":true})");
    XString out;
    EXPECT_FALSE(root->Emit(out)) << "the old top object went with the reload";
}

TEST(JsonHandles, LettingGoIsIdempotent)
{
    JsonObj obj;
    // Clears a handle that has no document yet. The two calls in a row further down do the same
    // after a load, and the final emit shows that the handle can still start a new, empty
    // document.
    obj->clearJson();
    ASSERT_TRUE(load(*obj, R"({"a":1})"));
    obj->clearJson();
    obj->clearJson();
    EXPECT_EQ(emit(*obj), "{}");
}

TEST(JsonHandles, TwoThreadsReleaseTheLastTwoHandles)
{
    // Many rounds give the two releases a chance to overlap in different ways; a single round
    // would seldom hit a narrow window.
    for (int round = 0; round < 200; ++round) {
        // Plain pointers are used because each thread gives up one of the references itself; a
        // Handle would release it a second time.
        ClsJsonObject *root = ClsJsonObject::createNewCls();
        ASSERT_TRUE(load(*root, R"({"a":{"b":[1,2,{"c":3}]},"d":"e"})"));
        ClsJsonObject *inner = root->ObjectAt(0);
        ASSERT_TRUE(inner);
        // Must exist before the threads start, because either of them may be the one that ends the
        // document.
        auto *watch = new DocWatch(*root);
        std::thread first([root] { root->release(); });
        std::thread second([inner] { inner->release(); });
        first.join();
        second.join();
        // Asked only after both joins, when no release can still be running.
        EXPECT_FALSE(watch->alive()) << "one of them deleted the document";
        delete watch;
    }
}
