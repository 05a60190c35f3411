#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/core/CountedObject.h"
#include "tests/core/PeerOutput.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/HashMapRc.h"
#include "core/log/LogBase.h"
#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/containers/Djb2Hash.h"
#include "core/containers/ZdHashMap.h"
#include "core/strings/StringPair.h"
#include "text/ZdStringTable.h"

namespace {

std::vector<std::string> keysInOrder(const _zdHashMap &map)
{
    std::vector<std::string> keys;
    map.forEach([&](const char *key, ZandrelObject *) { keys.emplace_back(key); });
    return keys;
}

std::string valueOf(const _zdHashMap &map, const char *key)
{
    StringBuffer out;
    return map.lookupStr(key, out) ? out.getString() : "<none>";
}

// Two distinct one-letter-prefixed keys that land in the same bucket of a 101-bucket map.
std::pair<std::string, std::string> collidingKeys(const _zdHashMap &map)
{
    const std::string first = "k0";
    for (int i = 1; i < 100000; ++i) {
        std::string other = "k" + std::to_string(i);
        if (map.bucketIndex(other.c_str()) == map.bucketIndex(first.c_str()))
            return {first, other};
    }
    return {first, first};
}

} // namespace

TEST(ZdHashMap, BucketCountsFollowTheRequest)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 521}, {1, 101}, {100, 101}, {101, 101}, {1000, 1000}};
    for (auto [requested, expected] : cases) {
        _zdHashMap *map = _zdHashMap::createNew(requested);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->bucketCount(), expected) << requested;
        delete map;
    }
    EXPECT_EQ(_zdHashMap().bucketCount(), 521u);
}

TEST(ZdHashMap, HashTakesBytesAsSigned)
{
    _zdHashMap map;
    EXPECT_EQ(map.bucketIndex("a"), 9u);
    EXPECT_EQ(map.bucketIndex("\xE9"), 410u);
    EXPECT_EQ(map.bucketIndex(""), 171u);
    _zdHashMap small(50);
    EXPECT_EQ(small.bucketIndex(""), 28u);
}

// The hash folds four bytes per step and the bucket comes from a multiply:
// both must give exactly the one-byte-at-a-time djb2 modulo the count.
TEST(ZdHashMap, FastHashAndBucketMatchTheirDefinitions)
{
    std::string key;
    for (uint32_t count : {101u, 521u, 10000u, 65536u, 999983u}) {
        _zdHashMap map(count);
        key.clear();
        for (int len = 0; len < 23; ++len) {
            uint32_t h = kDjb2Start;
            for (char c : key)
                h = djb2Step(h, c);
            ASSERT_EQ(djb2Hash(key.c_str()), h) << len;
            ASSERT_EQ(map.bucketIndex(key.c_str()), h % count) << count << " " << len;
            key += char(0x41 + (len * 37) % 190); // high bytes too, never a NUL
        }
    }
}

TEST(ZdHashMap, InsertReplaceRemoveAndKeysWithoutValues)
{
    _zdHashMap map;
    ASSERT_TRUE(map.insertStr("x", "1"));
    ASSERT_TRUE(map.insertStr("x", "2"));
    EXPECT_EQ(keysInOrder(map).size(), 1u);
    EXPECT_EQ(valueOf(map, "x"), "2");

    // A key stored without a value: present, but no text to look up.
    ASSERT_TRUE(map.insertStr("k", "v"));
    EXPECT_TRUE(map.insertKey("k"));
    StringBuffer out("stale");
    EXPECT_FALSE(map.lookupStr("k", out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(map.containsKey("k"));
    EXPECT_EQ(map.lookupKey("k"), nullptr);

    out.append("stale");
    EXPECT_FALSE(map.lookupStr("absent", out));
    EXPECT_TRUE(out.isEmpty());

    EXPECT_FALSE(map.insertStr(nullptr, "v"));
    EXPECT_FALSE(map.insertKey(nullptr));
    EXPECT_FALSE(map.removeKey(nullptr));
    EXPECT_EQ(map.lookupKey(nullptr), nullptr);
    EXPECT_FALSE(map.containsKey(nullptr)); // looked up as the empty key
    map.insertStr("", "empty");
    EXPECT_TRUE(map.containsKey(nullptr));

    EXPECT_TRUE(map.removeKey("x"));
    EXPECT_FALSE(map.removeKey("x"));
    EXPECT_FALSE(map.containsKey("x"));
}

namespace {

// A plain owned value that counts its destructions.
class Tracked : public ZandrelObject {
public:
    explicit Tracked(int &deaths) : m_deaths(deaths) {}
    ~Tracked() override { ++m_deaths; }

private:
    int &m_deaths;
};

} // namespace

// Text values, owned objects and bare keys replace one another under random
// inserts, removals and clears, checked against a model after every step:
// every value is deleted exactly once and every text reads back.
TEST(ZdHashMap, MixedValuesMatchAModelThroughChurn)
{
    _zdHashMap map(300);
    std::map<std::string, std::string> model; // "#obj", "#none" or the text
    int made = 0, deaths = 0;
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; ++step) {
        const std::string key = "k" + std::to_string(rng() % 700) + std::string(rng() % 24, 'x');
        switch (rng() % 9) {
        case 0: case 1: case 2: {
            const std::string text = "t" + std::to_string(step) + std::string(rng() % 120, 'y');
            ASSERT_TRUE(map.insertStr(key.c_str(), text.c_str()));
            model[key] = text;
            break;
        }
        case 3: case 4:
            ++made;
            ASSERT_TRUE(map.insertObj(key.c_str(), new Tracked(deaths)));
            model[key] = "#obj";
            break;
        case 5:
            EXPECT_TRUE(map.insertKey(key.c_str()));
            model[key] = "#none";
            break;
        case 6: case 7:
            EXPECT_EQ(map.removeKey(key.c_str()), model.erase(key) == 1);
            break;
        default:
            if (rng() % 50 == 0) {
                map.clear();
                model.clear();
            }
        }
        ZandrelObject *value = map.lookupKey(key.c_str());
        auto it = model.find(key);
        ASSERT_EQ(map.containsKey(key.c_str()), it != model.end()) << step;
        if (it == model.end() || it->second == "#none")
            ASSERT_EQ(value, nullptr) << step;
        else if (it->second == "#obj")
            ASSERT_NE(dynamic_cast<Tracked *>(value), nullptr) << step;
        else
            ASSERT_EQ(valueOf(map, key.c_str()), it->second) << step;
    }
    size_t count = 0;
    map.forEach([&](const char *, ZandrelObject *) { ++count; });
    EXPECT_EQ(count, model.size());
    const int live = int(std::count_if(model.begin(), model.end(), [](auto &kv) { return kv.second == "#obj"; }));
    EXPECT_EQ(made - deaths, live);
    map.clear();
    EXPECT_EQ(made, deaths);
}

TEST(ZdHashMap, KeysEndAtTheirFirstNul)
{
    _zdHashMap map;
    StringBuffer withNul;
    withNul.appendN("ab\0cd", 5);
    ASSERT_TRUE(map.insertSb(withNul, StringBuffer::createWithString("v")));
    EXPECT_TRUE(map.containsKey("ab"));
    EXPECT_EQ(keysInOrder(map), std::vector<std::string>{"ab"});
}

TEST(ZdHashMap, EnumerationIsByBucketThenNewestFirst)
{
    _zdHashMap map(101);
    auto [older, newer] = collidingKeys(map);
    ASSERT_NE(older, newer);
    map.insertStr(older.c_str(), "1");
    map.insertStr(newer.c_str(), "2");
    map.insertStr(older.c_str(), "3"); // replacing keeps the item's place
    map.insertStr("", "e"); // bucket 28
    std::vector<std::string> keys = keysInOrder(map);
    ASSERT_EQ(keys.size(), 3u);
    auto at = [&](const std::string &k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
    EXPECT_EQ(at(newer) + 1, at(older));
    const bool emptyFirst = map.bucketIndex("") < map.bucketIndex(older.c_str());
    EXPECT_EQ(at("") == 0, emptyFirst);
    EXPECT_EQ(valueOf(map, older.c_str()), "3");
}

TEST(ZdHashMap, ClearKeepsTheMapUsable)
{
    _zdHashMap map(7);
    for (int i = 0; i < 50; ++i)
        map.insertStr(("key" + std::to_string(i)).c_str(), "v");
    map.clear();
    EXPECT_TRUE(keysInOrder(map).empty());
    EXPECT_EQ(map.bucketCount(), 101u);
    ASSERT_TRUE(map.insertStr("again", "yes"));
    EXPECT_EQ(valueOf(map, "again"), "yes");
}

TEST(ZdHashMap, KeysValuesPairsAndStringTable)
{
    _zdHashMap map;
    map.insertStr("a", "1");
    map.insertStr("b", "2");
    ExtPtrArray keys, values, pairs;
    keys.setOwnsItems(true);
    values.setOwnsItems(true);
    pairs.setOwnsItems(true);
    ASSERT_TRUE(map.getKeysAndValues(keys, values));
    ASSERT_EQ(keys.getSize(), 2);
    ASSERT_EQ(values.getSize(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(valueOf(map, keys.sbAt(i)->getString()), values.sbAt(i)->getString());
    ASSERT_TRUE(map.toStringPairs(pairs));
    EXPECT_EQ(pairs.getSize(), 2);

    _zdStringTable table;
    ASSERT_TRUE(map.appendKeysToTable(table));
    EXPECT_EQ(table.numStrings(), 2);

    // An item without a value ends both listings with false; its key is already out.
    map.insertKey("c");
    ExtPtrArray keys2, values2;
    keys2.setOwnsItems(true);
    values2.setOwnsItems(true);
    EXPECT_FALSE(map.getKeysAndValues(keys2, values2));
    EXPECT_EQ(keys2.getSize(), values2.getSize() + 1);

    // The empty key (bucket 171) comes after "a" (9) and "b" (10): the copy stops there.
    _zdHashMap withEmpty;
    withEmpty.insertStr("a", "1");
    withEmpty.insertStr("", "e");
    withEmpty.insertStr("\xE9", "late"); // bucket 410
    _zdStringTable partial;
    EXPECT_FALSE(withEmpty.appendKeysToTable(partial));
    EXPECT_EQ(partial.numStrings(), 1);
}

TEST(ZdHashMap, XmlFormOfAnEmptyMap)
{
    _zdHashMap map;
    XString xml;
    LogNull log;
    ASSERT_TRUE(map.toXml(xml, log));
    EXPECT_STREQ(xml.getUtf8(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<hashtable>\r\n</hashtable>\r\n");
}

TEST(ZdHashMap, XmlEscapesMarkupOnly)
{
    _zdHashMap map;
    map.insertStr("a<b", "x&y");
    map.insertKey("novalue");
    XString xml;
    LogNull log;
    ASSERT_TRUE(map.toXml(xml, log));
    const std::string text = xml.getUtf8();
    EXPECT_NE(text.find("<e><k>a&lt;b</k><v>x&amp;y</v></e>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<e><k>novalue</k><v></v></e>\r\n"), std::string::npos);
}

// The XML must be well-formed for a real parser and give back every key and
// value byte for byte, non-ASCII text and all five markup characters included.
TEST(ZdHashMap, XmlRoundTripsThroughAParser)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"caf\xC3\xA9", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"q\"uote's", "<tag attr=\"1\">&amp;</tag>"},
        {"emoji", "\xF0\x9F\x98\x80 and \xC2\xA9"},
        {"plain", ""},
    };
    _zdHashMap map;
    for (auto &[k, v] : entries)
        map.insertStr(k.c_str(), v.c_str());
    XString xml;
    LogNull log;
    ASSERT_TRUE(map.toXml(xml, log));

    const std::string path = std::string(ZD_BINARY_DIR) + "/hashmap_roundtrip.xml";
    {
        std::ofstream f(path, std::ios::binary);
        f << xml.getUtf8();
    }
    EXPECT_EQ(zdtest::runCommand("xmllint --noout '" + path + "' 2>&1").status, 0);

    const std::string script = "import sys, xml.etree.ElementTree as E\n"
                               "r = E.parse(sys.argv[1]).getroot()\n"
                               "for e in r:\n"
                               "    k, v = e[0].text or '', e[1].text or ''\n"
                               "    print(k.encode().hex(), v.encode().hex())\n";
    zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) + " -c \"" + script + "\" '" + path + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    size_t seen = 0;
    size_t pos = 0;
    while (pos < r.out.size()) {
        const size_t nl = r.out.find('\n', pos);
        const std::string line = r.out.substr(pos, nl - pos);
        pos = nl == std::string::npos ? r.out.size() : nl + 1;
        const size_t sp = line.find(' ');
        const std::string key = fromHex(line.substr(0, sp));
        const std::string value = fromHex(line.substr(sp + 1));
        EXPECT_EQ(valueOf(map, key.c_str()), value) << key;
        ++seen;
    }
    EXPECT_EQ(seen, entries.size());
    std::remove(path.c_str());
}

TEST(HashMapRc, HoldsOneReferencePerEntry)
{
    std::atomic<int> deleted{0};
    {
        HashMapRc map;
        auto *a = new Counted(&deleted);
        auto *b = new Counted(&deleted);
        ASSERT_TRUE(map.insertRef("a", a));
        ASSERT_TRUE(map.insertRef("b", b));
        EXPECT_FALSE(map.insertRef(nullptr, a));
        EXPECT_FALSE(map.insertRef("c", nullptr));
        StringBuffer key("a");
        EXPECT_EQ(map.lookupRef(key), a);
        EXPECT_EQ(a->refCount(), 1);

        // Replacing releases the old object.
        auto *a2 = new Counted(&deleted);
        ASSERT_TRUE(map.insertRef("a", a2));
        EXPECT_EQ(deleted, 1);

        StringBuffer bKey("b");
        EXPECT_TRUE(map.removeSb(bKey));
        EXPECT_EQ(deleted, 2);
        EXPECT_TRUE(map.containsKey("a"));
    }
    EXPECT_EQ(deleted, 3);
}
