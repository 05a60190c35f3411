// Firebase put and patch events applied to a document, each value keeping
// the JSON type the event gives it.
#include <gtest/gtest.h>

#include "JsonTestSupport.h"

namespace {

// Feeds Firebase events to a document and compares the emitted result, along with the return value
// or the log. Events go through applyEvent, which wraps the name and data for FirebaseApplyEvent;
// the direct put and patch calls are tested separately because they take the value itself and not
// an event wrapper. The path delimiter is read back after the calls, since Firebase paths use a
// slash whatever the handle is set to. The last test hands the stored document to outside JSON
// parsers.
bool applyEvent(ClsJsonObject &obj, const char *name, const std::string &data)
{
    XString n(name), d;
    d.setFromUtf8(data.c_str());
    return obj.FirebaseApplyEvent(n, d);
}

// Lets a test check that an event or put leaves the caller's delimiter as it was.
std::string delimiterOf(ClsJsonObject &obj)
{
    XString d;
    obj.get_PathDelimiter(d);
    return d.getUtf8();
}

} // namespace

TEST(JsonFirebase, EventSequences)
{
    // The events of a row run in order on one object, and only the result of the last is compared.
    // In PutCreatesThenNullRemoves the first put builds a and b, and the null then removes b but
    // leaves a as an empty object. A patch merges: x is replaced, keep survives and the new names
    // are appended. Inside a patch, null is stored as a value and removes nothing.
    const struct {
        const char *label;
        const char *start;
        std::vector<std::pair<const char *, const char *>> events;
        bool lastResult;
        const char *after;
    } cases[] = {
        {"PutRootReplacesMembers", R"({"old":1})", {{"put", R"({"path":"/","data":{"a":1,"b":[2]}})"}}, true,
         R"({"a":1,"b":[2]})"},
        {"PutCreatesThenNullRemoves", "{}",
         {{"put", R"({"path":"/a/b","data":5})"}, {"put", R"({"path":"/a/b","data":null})"}}, true, R"({"a":{}})"},
        {"PutNullOfMissingMember", "{}", {{"put", R"({"path":"/x","data":null})"}}, true, "{}"},
        {"PutKeepsStringType", "{}", {{"put", R"({"path":"/s","data":"123"})"}}, true, R"({"s":"123"})"},
        {"PutEscapesStrings", "{}", {{"put", R"({"path":"/s","data":"q\"b\\s"})"}}, true, R"({"s":"q\"b\\s"})"},
        {"PutArrayStaysAnArray", "{}", {{"put", R"({"path":"/l","data":[1,"two",{"t":3}]})"}}, true,
         R"({"l":[1,"two",{"t":3}]})"},
        {"PutBoolAndNumber", "{}",
         {{"put", R"({"path":"/b","data":true})"}, {"put", R"({"path":"/n","data":-1.5e3})"}}, true,
         R"({"b":true,"n":-1.5e3})"},
        {"PatchAddsAndReplaces", R"({"a":{"x":0,"keep":1}})",
         {{"patch", R"({"path":"/a","data":{"x":7,"y":{"z":"w"},"s":"t\"","l":[1,[2]],"n":null}})"}}, true,
         R"({"a":{"x":7,"keep":1,"y":{"z":"w"},"s":"t\"","l":[1,[2]],"n":null}})"},
        {"PatchReplacesArrays", R"({"a":{"l":[9]}})", {{"patch", R"({"path":"/a","data":{"l":["new"]}})"}}, true,
         R"({"a":{"l":["new"]}})"},
        {"PatchAtRootFails", R"({"a":1})", {{"patch", R"({"path":"/","data":{"x":1}})"}}, false, R"({"a":1})"},
        {"PatchOnMissingObject", "{}", {{"patch", R"({"path":"/a","data":{"x":1}})"}}, false, R"({"a":""})"},
        {"KeepAlive", R"({"a":1})", {{"keep-alive", "null"}}, true, R"({"a":1})"},
        {"UnknownEvent", R"({"a":1})", {{"cancel", R"({"path":"/a","data":2})"}}, false, R"({"a":1})"},
        {"NoData", R"({"a":1})", {{"put", R"({"path":"/a"})"}}, false, R"({"a":1})"},
    };
    for (const auto &c : cases) {
        JsonObj obj;
        ASSERT_TRUE(load(*obj, c.start));
        bool result = false;
        for (const auto &e : c.events)
            result = applyEvent(*obj, e.first, e.second);
        EXPECT_EQ(result, c.lastResult) << c.label;
        EXPECT_EQ(emit(*obj), c.after) << c.label;
        // The dot is what the handle started with, so it must read the same after failed events
        // too.
        EXPECT_EQ(delimiterOf(*obj), ".") << c.label;
    }
}

TEST(JsonFirebase, Messages)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a":1})"));
    // Each log check directly follows its call, because the log read is that of the last call.
    EXPECT_FALSE(applyEvent(*obj, "patch", R"({"path":"/","data":{"x":1}})"));
    EXPECT_TRUE(logHas(*obj, "Failed to navigate to path."));
    // Here the path is found but ends at the number 1, which gives a different message from the
    // root path above.
    EXPECT_FALSE(applyEvent(*obj, "patch", R"({"path":"/a","data":{"x":1}})"));
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON object."));
    EXPECT_FALSE(applyEvent(*obj, "bogus", R"({"path":"/a","data":1})"));
    EXPECT_TRUE(logHas(*obj, "badEventName"));
    EXPECT_FALSE(applyEvent(*obj, "put", R"({"path":"/a"})"));
    EXPECT_TRUE(logHas(*obj, "No data member found in event."));
    // A keep-alive succeeds even with empty data, so its data need not be JSON.
    EXPECT_TRUE(applyEvent(*obj, "keep-alive", ""));
    EXPECT_TRUE(logHas(*obj, "Nothing to do"));
}

TEST(JsonFirebase, DirectPutAndPatch)
{
    // The data is raw text. One pair of outer quotes is taken off and the rest is escaped, so
    // "a"b" is stored as a\"b. A lone opening quote has no partner and stays part of the string,
    // and a bare word such as abc becomes a string, while 12.5 stays a number.
    const struct {
        const char *data;
        const char *after;
    } puts[] = {
        {R"("quoted")", R"({"v":"quoted"})"},
        {"12.5", R"({"v":12.5})"},
        {"abc", R"({"v":"abc"})"},
        {R"("a"b")", R"({"v":"a\"b"})"},
        {R"("unterminated)", R"({"v":"\"unterminated"})"},
        {"", R"({"v":""})"},
        {"[1,{\"a\":2}]", R"({"v":[1,{"a":2}]})"},
        {"{\"o\":true}", R"({"v":{"o":true}})"},
    };
    for (const auto &p : puts) {
        JsonObj obj;
        // A delimiter other than the default shows that the put keeps the caller's setting and
        // does not simply go back to a dot.
        XString colon(":");
        obj->put_PathDelimiter(colon);
        XString path("/v"), data(p.data);
        EXPECT_TRUE(obj->FirebasePut(path, data)) << p.data;
        EXPECT_EQ(emit(*obj), p.after) << p.data;
        EXPECT_EQ(delimiterOf(*obj), ":");
    }
    JsonObj obj;
    // The value [1] is valid JSON, yet a patch needs an object, because its members are what gets
    // merged.
    XString path("/p"), empty(""), notObject("[1]"), patch(R"({"k":1})");
    EXPECT_FALSE(obj->FirebasePatch(path, empty));
    EXPECT_TRUE(logHas(*obj, "Patch data is empty."));
    EXPECT_FALSE(obj->FirebasePatch(path, notObject));
    EXPECT_TRUE(logHas(*obj, "Expected JSON data for patch."));
    // The patch needs an object already standing at /p, so one is loaded before the call that
    // should succeed.
    ASSERT_TRUE(load(*obj, R"({"p":{}})"));
    EXPECT_TRUE(obj->FirebasePatch(path, patch));
    EXPECT_EQ(emit(*obj), R"({"p":{"k":1}})");
}

TEST(JsonFirebase, StoredValuesAreValidJson)
{
    requirePeer("jq");
    JsonObj obj;
    // Raw strings pass the backslashes to the parser as written. The values cover quotes,
    // backslashes and a control character, in names as well as in values.
    const char *events[] = {
        R"({"path":"/a","data":"q\"b\\c\n\u0001"})",
        R"({"path":"/b","data":{"x\"y":"z\\"}})",
        R"({"path":"/c","data":["\"",{"d":"\\"}]})",
    };
    for (const char *e : events)
        EXPECT_TRUE(applyEvent(*obj, "put", e)) << e;
    // Patches the object that the second put stored at b, so it has to come after the loop.
    EXPECT_TRUE(applyEvent(*obj, "patch", R"({"path":"/b","data":{"p\"":"\"v","l":["\\"]}})"));
    const std::string out = emit(*obj);
    EXPECT_TRUE(peersAccept(out));
    // Both sides go through jq with sorted keys, so only the content counts, not member order or
    // the spelling of an escape. The raw string runs over two lines; its line break falls between
    // members, where JSON allows whitespace.
    EXPECT_EQ(jqCanonical(out), jqCanonical(R"({"a":"q\"b\\c\n\u0001","b":{"x\"y":"z\\","p\"":"\"v","l":["\\"]},
"c":["\"",{"d":"\\"}]})"));
}
