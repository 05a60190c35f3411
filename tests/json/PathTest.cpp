// The path grammar: names (plain and quoted), indexes and index variables,
// auto-creation and removal, through the path engine and against jq.
#include <gtest/gtest.h>

#include "JsonTestSupport.h"
#include "tests/os/RecordingLog.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

// Checks how a path is resolved, one name or index at a time, from the top object of a parsed
// document. Engine holds the document and a recording log, calls jsonPath2 and turns the node
// reached into compact text, so most cases are plain string comparisons. Failed paths are told
// apart by their log entries. Auto-creation and removal change the tree, so their tests compare
// the whole document through all().
const char *kDoc = R"({"a":{"b":[10,20,{"c":"x"}],"x.y":5,"a ":7},"s":"str","arr":[[1,2],[3]]})";

// Owns its document. The tests that run through a table make a new Engine for each case, so
// neither edits nor log entries carry over to the next one.
struct Engine {
    explicit Engine(const char *json = kDoc) : doc(_zdJsonDoc::createNew())
    {
        DataBuffer bytes;
        bytes.appendStr(json);
        EXPECT_TRUE(doc->parseJsonDoc(bytes, true, nullptr, log));
    }
    ~Engine() { deleteJsonTree(doc); }
    // The compact text of the node a path reaches, or "null".
    std::string at(const char *path, bool autoCreate = false, int mode = 0, int i = 0)
    {
        _zdJsonBase *node = doc->topObject()->jsonPath2(path, '.', autoCreate, mode, i, 0, 0, log);
        // A path that fails and a path that reaches a JSON null both read as "null" here; the
        // Messages test tells failures apart by the log.
        if (!node)
            return "null";
        StringBuffer out;
        _zdJsonEmitParams params;
        bool empty;
        // Objects and value nodes are written by different methods, so the node type must be known
        // before the cast.
        if (node->nodeType() == _zdJsonBase::kObjectNode)
            static_cast<_zdJsonObject *>(node)->emitObject(out, params);
        else
            static_cast<_zdJsonValue *>(node)->emitValue(out, params, empty);
        return out.getString();
    }
    std::string all()
    {
        StringBuffer out;
        _zdJsonEmitParams params;
        doc->topObject()->emitObject(out, params);
        return out.getString();
    }
    _zdJsonDoc *doc;
    RecordingLog log;
};

} // namespace

TEST(JsonPath, Grammar)
{
    // Blanks count inside a name but not before the path: " a.b" works, "a .b" looks for a member
    // "a " at the top and finds none, and "a.a " reaches 7. One leading delimiter is skipped, and
    // quotes keep the dot in "x.y" from splitting the name. The forms [i], [I] and [index] all
    // read the argument i, so "a.b[index]" with 1 gives 20.
    const struct {
        const char *path;
        int i;
        const char *result;
    } cases[] = {
        {"a.b", 0, "[10,20,{\"c\":\"x\"}]"},
        {".a.b", 0, "[10,20,{\"c\":\"x\"}]"},
        {" a.b", 0, "[10,20,{\"c\":\"x\"}]"},
        {"a .b", 0, "null"},
        {"a.a ", 0, "7"},
        {"a.\"x.y\"", 0, "5"},
        {"a.b[2].c", 0, "\"x\""},
        {"a.b[i]", 2, "{\"c\":\"x\"}"},
        {"a.b[I]", 2, "{\"c\":\"x\"}"},
        {"a.b[index]", 1, "20"},
        {"a.b[ 1 ]", 0, "20"},
        {"arr[1][0]", 0, "3"},
        {"a.b[-1]", 0, "null"},
        {"a.b[3]", 0, "null"},
        {"s.t", 0, "null"},
        {"a[0]", 0, "null"},
        {"\"s\"x", 0, "null"},
        {"", 0, "null"},
    };
    for (const auto &c : cases) {
        Engine e;
        EXPECT_EQ(e.at(c.path, false, 0, c.i), c.result) << c.path;
    }
}

TEST(JsonPath, Messages)
{
    // Syntax errors in an index log the text from its bracket on as jsonPath, so "a.b[1" reports
    // "[1"; the jsonPath2 entries here carry the whole path.
    const struct {
        const char *path;
        const char *error;
        const char *data;
    } cases[] = {
        {"a.b[-1]", "JSON array index out-of-bounds", "index=-1"},
        {"nope", "JSON member not found.", "memberName=nope"},
        {"s.t", "Value expected to be an object.", "jsonPath2=s.t"},
        {"a[0]", "Value expected to be an array.", "jsonPath2=a[0]"},
        {"\"s\"x", "Expected a '.' or '[' char.", "jsonPath2=\"s\"x"},
        {"a.b[1", "Did not find closing ']' in JSON path.", "jsonPath=[1"},
        {"a.b[]", "JSON path syntax error (1).", "jsonPath=[]"},
        {"a.b[0]x", "Expected a '.' or '[' char.", "jsonPath=[0]x"},
        {"\"ab\\", "JSON path syntax error..", "jsonPath2=\"ab\\"},
    };
    for (const auto &c : cases) {
        Engine e;
        EXPECT_EQ(e.at(c.path), "null") << c.path;
        EXPECT_TRUE(e.log.hasError(c.error)) << c.path;
        EXPECT_TRUE(e.log.hasData(c.data)) << c.path;
    }
}

TEST(JsonPath, AutoCreate)
{
    // What follows a new name decides its kind: "x.y" makes an object, "x[0]" an array, and the
    // last step gets an empty string. An index past the end appends a single element without
    // filling the gap, so a[7] on [1] lands at position 1. An existing scalar is never turned into
    // a container, so "s.t" changes nothing.
    const struct {
        const char *start;
        const char *path;
        const char *after;
    } cases[] = {
        {"{}", "x.y", R"({"x":{"y":""}})"},
        {"{}", "x[0]", R"({"x":[""]})"},
        {R"({"a":[]})", "a[5].b", R"({"a":[{"b":""}]})"},
        {R"({"a":[1]})", "a[7][0]", R"({"a":[1,[""]]})"},
        {R"({"s":"t"})", "s.t", R"({"s":"t"})"},
    };
    for (const auto &c : cases) {
        Engine e(c.start);
        e.at(c.path, true);
        EXPECT_EQ(e.all(), c.after) << c.path;
    }
}

TEST(JsonPath, ModesAndRemoval)
{
    Engine e;
    EXPECT_EQ(e.at("a", false, 0), e.at("a", false, 1)) << "same text either way";
    // Mode 0 gives the object itself and mode 1 the value node that holds it; both emit the same
    // text, so only the node type shows the difference.
    _zdJsonBase *object = e.doc->topObject()->jsonPath2("a", '.', false, 0, 0, 0, 0, e.log);
    _zdJsonBase *value = e.doc->topObject()->jsonPath2("a", '.', false, 1, 0, 0, 0, e.log);
    EXPECT_EQ(object->nodeType(), _zdJsonBase::kObjectNode);
    EXPECT_EQ(value->nodeType(), _zdJsonBase::kValueNode);
    // Mode 2 removes a member and gives no node back, but an array element is returned and stays:
    // 10 is still in the final text, while "x.y" is gone.
    EXPECT_EQ(e.at("a.b[0]", false, 2), "10");
    EXPECT_EQ(e.at("a.\"x.y\"", false, 2), "null");
    EXPECT_EQ(e.all(), R"({"a":{"b":[10,20,{"c":"x"}],"a ":7},"s":"str","arr":[[1,2],[3]]})");
}

TEST(JsonPath, SlashDelimiter)
{
    Engine e;
    EXPECT_EQ(std::string("20"), [&] {
        // The leading slash is skipped just as a leading dot is with the other delimiter, and [1]
        // picks 20 from [10,20,...].
        _zdJsonBase *n = e.doc->topObject()->jsonPath2("/a/b[1]", '/', false, 0, 0, 0, 0, e.log);
        StringBuffer out;
        static_cast<_zdJsonValue *>(n)->getText(out);
        return std::string(out.getString());
    }());
}

TEST(JsonPath, SameNodesAsJq)
{
    requirePeer("jq");
    const char *doc = R"({"a":{"b":[1,{"c":[true,null,"t\"q"]},3.5e1]},"d":[[[]],{"e":{}}]})";
    const struct {
        const char *ours;
        const char *jq;
    } paths[] = {
        {"a.b[2]", ".a.b[2]"},          {"a.b[1].c", ".a.b[1].c"}, {"a.b[1].c[2]", ".a.b[1].c[2]"},
        {"d[1].e", ".d[1].e"},          {"d[0][0]", ".d[0][0]"},   {"a", ".a"},
        {"a.b[1].c[1]", ".a.b[1].c[1]"},
    };
    for (const auto &p : paths) {
        Engine e(doc);
        // Both sides go through jqCanonical, so the comparison is between two texts in the same
        // form rather than between our spelling and that of jq.
        EXPECT_EQ(jqCanonical(e.at(p.ours)), jqCanonical(doc, p.jq)) << p.ours;
    }
}
