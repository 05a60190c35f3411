// The compact node layout: nodes find their document through their pool
// region, parsed scalars stay inside their members until a value node is
// asked for, and self references live in a table of the document.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "core/objects/ZdWeakPtr.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonSelfRefs.h"
#include "json/ZdJsonValue.h"

namespace {

struct Doc {
    Doc() : doc(_zdJsonDoc::createNew()) {}
    ~Doc() { deleteJsonTree(doc); }
    bool parse(const std::string &text)
    {
        DataBuffer bytes;
        bytes.append(text.data(), uint32_t(text.size()));
        return doc->parseJsonDoc(bytes, true, nullptr, log);
    }
    _zdJsonObject *top() const { return doc->topObject(); }
    std::string emit() const
    {
        StringBuffer out;
        _zdJsonEmitParams params;
        EXPECT_TRUE(top()->emitObject(out, params));
        return out.getString();
    }
    _zdJsonDoc *doc;
    LogNull log;
};

// {"m0":0,"m1":"1",...}: enough members to fill many pool regions.
std::string manyMembers(int n)
{
    std::string text = "{";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + (i % 2 ? "\"" + std::to_string(i) + "\"" : std::to_string(i));
    return text + "}";
}

} // namespace

// Every node of a large document names its own document, also after its
// value was replaced or made, and in a second document beside it.
TEST(JsonNodeLayout, EveryNodeFindsItsDocument)
{
    constexpr int kMembers = 20000;
    Doc a, b;
    ASSERT_TRUE(a.parse(manyMembers(kMembers)));
    ASSERT_TRUE(b.parse(R"({"x":[{"y":1}]})"));
    _zdJsonObject *top = a.top();
    ASSERT_EQ(top->getNumMembers(), kMembers);
    for (int i = 0; i < kMembers; ++i) {
        _zdJsonMember *member = top->getMemberAt(i);
        ASSERT_EQ(member->doc(), a.doc) << i;
        if (i % 3 == 0)
            ASSERT_TRUE(top->valueAt(i)->setText("v", 1, true));
        else if (i % 3 == 1)
            member->setValue(_zdJsonValue::createNew(a.doc, false));
        ASSERT_EQ(member->doc(), a.doc) << "after the value changed, " << i;
        ASSERT_EQ(top->valueAt(i)->doc(), a.doc) << i;
    }
    _zdJsonValue *array = b.top()->valueAt(0);
    EXPECT_EQ(array->doc(), b.doc);
    EXPECT_EQ(array->elementAt(0)->doc(), b.doc);
    EXPECT_EQ(a.doc->doc(), nullptr) << "a document belongs to none";
    _zdJsonObject *loose = _zdJsonObject::createNew(nullptr);
    EXPECT_EQ(loose->doc(), nullptr);
    deleteJsonTree(loose);
}

// A parsed scalar member costs one member node and its list slot: no value
// node is made for it until one is asked for.
TEST(JsonNodeLayout, ParsedScalarMembersCostOneNode)
{
    constexpr int kMembers = 50000;
    Doc d;
    ASSERT_TRUE(d.parse(manyMembers(kMembers)));
    const size_t perMember = d.doc->pool()->bytesCut() / kMembers;
    EXPECT_LE(perMember, sizeof(_zdJsonMember) + sizeof(void *));
    // Asking for value nodes makes them, and the text stays the same.
    const std::string before = d.emit();
    for (int i = 0; i < kMembers; i += 2)
        ASSERT_NE(d.top()->valueAt(i), nullptr);
    EXPECT_GE(d.doc->pool()->bytesCut() / kMembers, perMember + sizeof(_zdJsonValue) / 2);
    EXPECT_EQ(d.emit(), before);
}

// A member whose span lies outside the source reads as a failure, as a
// value node with that span does.
TEST(JsonNodeLayout, HeldSpanOutsideTheSourceFails)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"a":"text"})"));
    _zdJsonMember *member = d.top()->getMemberAt(0);
    member->setSpanValue(d.doc->source().getSize() - 2, 5, true);
    StringBuffer out;
    EXPECT_FALSE(member->getValueText(out));
    StringBuffer emitted;
    _zdJsonEmitParams params;
    EXPECT_FALSE(d.top()->emitObject(emitted, params));
    member->setSpanValue(1, 3, false);
    EXPECT_TRUE(member->getValueText(out));
    EXPECT_STREQ(out.getString(), "\"a\"");
}

// Self references of many nodes: each node keeps its own, each loses its
// target with its node, whatever order the nodes go in.
TEST(JsonNodeLayout, SelfReferencesOfManyNodes)
{
    constexpr int kArrays = 3000;
    std::string text = "{\"a\":[";
    for (int i = 0; i < kArrays; ++i)
        text += i ? ",[],{}" : "[],{}";
    Doc d;
    ASSERT_TRUE(d.parse(text + "]}"));
    _zdJsonValue *outer = d.top()->valueAt(0);
    std::vector<_zdWeakPtr *> refs;
    for (int i = 0; i < 2 * kArrays; ++i) {
        _zdJsonBase *node = outer->elementAt(i);
        refs.push_back(_zdJsonBase::nodeWeakRef(node));
        ASSERT_NE(refs.back(), nullptr);
        _zdWeakPtr *again = _zdJsonBase::nodeWeakRef(node);
        EXPECT_EQ(again, refs.back()) << "one self reference per node";
        again->release();
    }
    // Every third element goes, from the end, then the rest stay found.
    for (int i = 2 * kArrays - 1; i >= 0; --i) {
        if (i % 3 == 0) {
            ASSERT_TRUE(outer->deleteAt(i));
        }
    }
    int kept = 0;
    for (int i = 0; i < 2 * kArrays; ++i) {
        void *target = refs[size_t(i)]->lockTarget();
        if (i % 3 == 0) {
            EXPECT_EQ(target, nullptr) << i;
        } else {
            EXPECT_EQ(target, outer->elementAt(kept)) << i;
            refs[size_t(i)]->unlockTarget();
            _zdWeakPtr *again = _zdJsonBase::nodeWeakRef(outer->elementAt(kept));
            EXPECT_EQ(again, refs[size_t(i)]) << i;
            again->release();
            ++kept;
        }
    }
    d.top()->removeMemberAt(0);
    for (_zdWeakPtr *ref : refs) {
        EXPECT_EQ(ref->lockTarget(), nullptr);
        ref->release();
    }
}

// The table itself, against a map, for removal orders that move entries
// back across the end of the slots and across each other; small tables
// wrap around their end often.
TEST(JsonNodeLayout, SelfReferenceTableMatchesAMap)
{
    constexpr uint64_t kSpread = 1u << 17;
    // Keys scattered over a wide space, so that some share their first slot
    // (nodes next to each other never do).
    std::vector<char> space(size_t(kSpread) * 8);
    auto key = [&](int i) {
        return reinterpret_cast<const _zdJsonBase *>(space.data() + (uint64_t(i) * 2654435761u % kSpread) * 8);
    };
    auto ref = [](int i) { return reinterpret_cast<_zdWeakPtr *>(uintptr_t(i + 1) * 16); };
    for (int keys : {5, 8, 13, 31, 100, 2000}) {
        std::vector<std::vector<int>> orders(3);
        for (int i = 0; i < keys; ++i) {
            orders[0].push_back(i);
            orders[1].push_back(keys - 1 - i);
            orders[2].push_back(int((uint64_t(i) * 7919) % uint64_t(keys)));
        }
        for (int round = 0; round < 3; ++round) {
            _zdJsonSelfRefs table;
            std::map<int, _zdWeakPtr *> model;
            // Each round shifts the keys, so that other slots collide.
            auto keyOf = [&](int i) { return key(i + round * 3000); };
            for (int i = 0; i < keys; ++i) {
                ASSERT_TRUE(table.insert(keyOf(i), ref(i)));
                model[i] = ref(i);
            }
            for (const int gone : orders[size_t(round)]) {
                ASSERT_EQ(table.remove(keyOf(gone)), ref(gone)) << keys << " keys, round " << round << ", " << gone;
                model.erase(gone);
                ASSERT_EQ(table.remove(keyOf(gone)), nullptr);
                if (keys < 100 || gone % 97 == 0) {
                    for (int i = 0; i < keys; ++i) {
                        const auto it = model.find(i);
                        ASSERT_EQ(table.find(keyOf(i)), it == model.end() ? nullptr : it->second) << keys << " keys, " << i;
                    }
                }
            }
        }
    }
}
