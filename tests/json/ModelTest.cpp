// The document tree: text forms, member look-up and insertion, typing,
// reading back, and the self references that API objects hold.
#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "core/log/ZdLogger.h"
#include "core/objects/ZdWeakPtr.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

// Works on the document tree directly, below the API classes. Doc creates a document with an empty
// top object and deletes the whole tree at the end of the test, so nodes placed in the tree need
// no cleanup of their own. Tests fill it by parsing or by adding members, act on the nodes, and
// then read back single values or the emitted text. Names and string values are kept in escaped
// form, and several tests pin down which calls decode them.
struct Doc {
    Doc() : doc(_zdJsonDoc::createNew()) { EXPECT_TRUE(doc->resetDoc()); }
    ~Doc() { deleteJsonTree(doc); }
    // Asks the document on each call, so a caller gets the top object it has now.
    _zdJsonObject *top() const { return doc->topObject(); }
    bool parse(const std::string &text)
    {
        DataBuffer bytes;
        bytes.append(text.data(), uint32_t(text.size()));
        return doc->parseJsonDoc(bytes, true, nullptr, log);
    }
    // Without an argument the top object is written. The default parameters give the compact form
    // that the expected texts use.
    std::string emit(_zdJsonObject *object = nullptr)
    {
        StringBuffer out;
        _zdJsonEmitParams params;
        EXPECT_TRUE((object ? object : top())->emitObject(out, params));
        return out.getString();
    }
    _zdJsonDoc *doc;
    LogNull log;
};

// nameAt hands out the decoded name, so one stored as a\"b comes back without its backslash.
std::string nameOf(const _zdJsonObject &object, int i)
{
    StringBuffer out;
    EXPECT_TRUE(object.nameAt(i, out));
    return out.getString();
}

} // namespace

TEST(JsonModel, InlineAndHeapTextsReadBackAlike)
{
    Doc d;
    // The two lengths differ by one character to cover both ways of storing a text; each string
    // serves as name and value, so both are checked.
    const std::string fifteen(15, 'a'), sixteen(16, 'b');
    for (const std::string &text : {fifteen, sixteen}) {
        EXPECT_TRUE(d.top()->addValueAt(-1, StringBuffer(text.c_str()), StringBuffer(text.c_str()), true, d.log));
    }
    for (int i = 0; i < 2; ++i) {
        const std::string expected = i ? sixteen : fifteen;
        StringBuffer value;
        EXPECT_TRUE(d.top()->stringAt(i, value));
        EXPECT_EQ(value.getString(), expected);
        EXPECT_EQ(nameOf(*d.top(), i), expected);
    }
}

TEST(JsonModel, FindMemberTakesTheFirstAndRemovalOutOfRangeIsHarmless)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"a":1,"b":2,"a":3})"));
    EXPECT_EQ(d.top()->findMember(StringBuffer("a")), 0);
    // An index past the end counts as success and removes nothing, as the unchanged count of 3
    // shows.
    EXPECT_TRUE(d.top()->removeMemberAt(99));
    EXPECT_EQ(d.top()->getNumMembers(), 3);
    EXPECT_TRUE(d.top()->removeMemberAt(0));
    // With the first a removed, b moves to 0 and the second a, once hidden behind the first, is
    // found at 1.
    EXPECT_EQ(d.top()->findMember(StringBuffer("a")), 1);
}

TEST(JsonModel, InsertMemberPositions)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"m":0})"));
    const struct {
        int index;
        const char *name;
    } inserts[] = {{-1, "last"}, {2, "end"}, {0, "first"}};
    // The order of the inserts matters. After -1 appends last, the object has two members, so
    // index 2 equals the count and appends end; index 0 then goes in front of m.
    for (const auto &c : inserts) {
        _zdJsonMember *m = newValueMember(d.doc, StringBuffer(c.name), StringBuffer("1"), false, d.log);
        ASSERT_TRUE(d.top()->insertMember(c.index, m, &d.log));
    }
    EXPECT_EQ(d.emit(), R"({"first":1,"m":0,"last":1,"end":1})");
}

TEST(JsonModel, TypesOfBareAndStringTexts)
{
    // Literals are matched in lowercase only: a bare TRUE is typed as a number, and "true" in
    // quotes stays a string.
    const struct {
        const char *json;
        int type;
    } cases[] = {
        {R"({"v":TRUE})", kJsonNumber}, {R"({"v":true})", kJsonBool},   {R"({"v":"true"})", kJsonString},
        {R"({"v":null})", kJsonNull},   {R"({"v":false})", kJsonBool},  {R"({"v":-1.5e3})", kJsonNumber},
        {R"({"v":{}})", kJsonObject},   {R"({"v":[]})", kJsonArray},
    };
    for (const auto &c : cases) {
        Doc d;
        ASSERT_TRUE(d.parse(c.json));
        EXPECT_EQ(d.top()->typeAt(0), c.type) << c.json;
    }
}

TEST(JsonModel, EscapedNamesCompareInStoredForm)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"a\"b":1})"));
    // The C++ literal holds the four characters a\"b, exactly as stored. Look-up compares without
    // decoding, so a caller must escape a name before searching for it.
    EXPECT_EQ(d.top()->findMember(StringBuffer("a\\\"b")), 0);
    EXPECT_EQ(d.top()->findMember(StringBuffer("a\"b")), -1);
    EXPECT_EQ(nameOf(*d.top(), 0), "a\"b");
}

// The name goes out in its stored (escaped) form, quoted or bare, and the
// emitter writes it so; the log shows the decoded names.
TEST(JsonModel, NamesWrittenStoredAndLoggedDecoded)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"caf\u00e9":1,"a\"b":2})"));
    // A minimal sink with the two forms of put that writeName may call, for one character and for
    // a run of bytes. It derives from nothing, so writeName has to accept its sink as a template
    // argument.
    struct Out {
        bool put(char c)
        {
            text += c;
            return true;
        }
        bool put(const char *bytes, uint32_t n)
        {
            text.append(bytes, n);
            return true;
        }
        std::string text;
    } bare, quoted;
    ASSERT_TRUE(d.top()->getMemberAt(0)->writeName(bare, false));
    ASSERT_TRUE(d.top()->getMemberAt(1)->writeName(quoted, true));
    EXPECT_EQ(bare.text, R"(caf\u00e9)");
    EXPECT_EQ(quoted.text, R"("a\"b")");
    EXPECT_EQ(d.emit(), R"({"caf\u00e9":1,"a\"b":2})");

    _zdLogger log;
    d.top()->logMembers(log);
    StringBuffer text;
    log.getText(text);
    const std::string logged = text.getString();
    EXPECT_NE(logged.find("logMembers"), std::string::npos) << logged;
    EXPECT_NE(logged.find("caf\xC3\xA9"), std::string::npos) << logged;
    EXPECT_NE(logged.find("a\"b"), std::string::npos) << logged;
    // This object is never inserted into the tree, so the Doc destructor does not reach it and the
    // test has to delete it itself.
    _zdJsonObject *bareObject = _zdJsonObject::createNew(d.doc);
    ASSERT_NE(bareObject, nullptr);
    _zdLogger empty;
    bareObject->logMembers(empty);
    text.clear();
    empty.getText(text);
    EXPECT_NE(std::string(text.getString()).find("No members."), std::string::npos) << text.getString();
    deleteJsonTree(bareObject);
}

TEST(JsonModel, ContainerTextIsCompactJson)
{
    Doc d;
    // The blanks in the input show that the text of a container is written anew from the tree and
    // not copied from the source.
    ASSERT_TRUE(d.parse("{ \"o\" : { \"x\" : 1 } , \"a\" : [ 1 , { \"y\" : [ ] } ] }"));
    StringBuffer object, array;
    EXPECT_TRUE(d.top()->stringAt(0, object));
    EXPECT_TRUE(d.top()->stringAt(1, array));
    EXPECT_STREQ(object.getString(), R"({"x":1})");
    EXPECT_STREQ(array.getString(), R"([1,{"y":[]}])");
}

TEST(JsonModel, ObjectElementsRefuseScalarStores)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"a":[{"x":1},2]})"));
    _zdJsonValue *array = d.top()->valueAt(0);
    // An object element refuses a scalar and stays as it was, while the number beside it may even
    // change its type to string.
    EXPECT_FALSE(array->setValueAt(0, StringBuffer("9"), false, d.log));
    EXPECT_EQ(array->typeAt(0), kJsonObject);
    EXPECT_TRUE(array->setValueAt(1, StringBuffer("s"), true, d.log));
    EXPECT_EQ(d.emit(), R"({"a":[{"x":1},"s"]})");
}

TEST(JsonModel, SelfReferenceLosesItsTargetWithTheNode)
{
    Doc d;
    ASSERT_TRUE(d.parse(R"({"o":{"x":1},"a":[1]})"));
    // Each call hands the test a reference that it must release, which happens at the end, after
    // the nodes are gone.
    _zdWeakPtr *objectRef = d.top()->objectRefAt(0);
    _zdWeakPtr *arrayRef = d.top()->arrayRefAt(1);
    ASSERT_TRUE(objectRef && arrayRef);
    EXPECT_EQ(objectRef->lockTarget(), d.top()->objectAt(0));
    // The lock is given back before the node it protects is removed.
    objectRef->unlockTarget();
    d.top()->removeMemberAt(0);
    // The array was at index 1 and moved to 0 with the first removal, so the same index now
    // removes it.
    d.top()->removeMemberAt(0);
    EXPECT_EQ(objectRef->lockTarget(), nullptr);
    EXPECT_EQ(arrayRef->lockTarget(), nullptr);
    objectRef->release();
    arrayRef->release();
}

TEST(JsonModel, TypeNames)
{
    // The position in the list is the type code. Codes 0 and 7 lie on either side of the named
    // types and both give "unknown".
    const char *names[] = {"unknown", "string", "number", "object", "array", "bool", "null", "unknown"};
    for (int code = 0; code <= 7; ++code)
        EXPECT_STREQ(jsonTypeName(code), names[code]);
}
