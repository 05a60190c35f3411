// The object class: new objects, loading and emitting, navigation by index
// and path, and the property accessors.
#include <gtest/gtest.h>

#include "core/strings/ClsStringBuilder.h"
#include "JsonTestSupport.h"

// Drives the object handle the way a caller does: a JSON text is loaded, one accessor or path call
// follows, and the returned value, the handle's log or the emitted text is compared. Results that
// are objects or arrays come back as further handles on the same document, held by JsonObj and
// JsonArr. Checks of the log stand right after the call they are about, so calls must not be put
// between them.
TEST(JsonObjectApi, NewObject)
{
    JsonObj obj;
    // With nothing loaded the answer is 0, whereas an index past the end of a loaded object gives
    // -1 in TypesByIndexAndByPath.
    EXPECT_EQ(obj->TypeAt(0), 0);
    XString path("a");
    EXPECT_EQ(obj->ObjectOf(path), nullptr);
    EXPECT_EQ(emit(*obj), "{}");
    EXPECT_TRUE(logHas(*obj, "Success."));
}

TEST(JsonObjectApi, LoadAndEmitLayouts)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, " { \"a\" : { \"b\" : [ 1 , { \"c\" : null } ] } } "));
    EXPECT_EQ(emit(*obj), R"({"a":{"b":[1,{"c":null}]}})");
    EXPECT_EQ(emit(*obj, false, true),
              "{\r\n  \"a\": {\r\n    \"b\": [\r\n      1,\r\n      {\r\n        \"c\": null\r\n      }\r\n    ]\r\n  "
              "}\r\n}\r\n");
}

TEST(JsonObjectApi, LoadWithoutObjectGivesNoMembers)
{
    // None of these texts holds an opening brace, so no object is found; loading still reports
    // true and leaves an object without members.
    for (const char *text : {"", "no brace here", "[1,2]"}) {
        JsonObj obj;
        EXPECT_TRUE(load(*obj, text));
        EXPECT_EQ(obj->get_Size(), 0);
        EXPECT_EQ(emit(*obj), "{}");
    }
}

TEST(JsonObjectApi, LoadFile)
{
    JsonObj obj;
    // The old content is there so that the failed load below can be seen to drop it: the handle
    // ends without a document, not with {"old":1}.
    ASSERT_TRUE(load(*obj, R"({"old":1})"));
    XString missing("/nonexistent/zd/json.json");
    EXPECT_FALSE(obj->LoadFile(missing));
    EXPECT_FALSE(obj->hasDocRef());
    EXPECT_EQ(emit(*obj), "{}");
    TempFile file(R"({"f":[1,"2"]})");
    XString path(file.path().c_str());
    EXPECT_TRUE(obj->LoadFile(path));
    EXPECT_EQ(emit(*obj), R"({"f":[1,"2"]})");
}

TEST(JsonObjectApi, StringBuilderForms)
{
    JsonObj obj;
    Handle<ClsStringBuilder> sb;
    sb->text().setFromUtf8(R"({"a":"b"})");
    ASSERT_TRUE(obj->LoadSb(*sb));
    // The builder is set to new text because EmitSb appends: what it holds beforehand stays in
    // front of the JSON.
    sb->text().setFromUtf8("prefix:");
    ASSERT_TRUE(obj->EmitSb(*sb));
    EXPECT_STREQ(sb->text().getUtf8(), R"(prefix:{"a":"b"})");
}

TEST(JsonObjectApi, TypesByIndexAndByPath)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"o":{},"a":[],"s":"x","n":1,"b":false,"z":null})"));
    const int byIndex[] = {3, 4, 1, 2, 5, 6};
    // Only "o" differs from the list by index: its path ends at an object, which JsonTypeOf does
    // not count as a value, so it gives -1 instead of 3.
    const int byPath[] = {-1, 4, 1, 2, 5, 6};
    const char *names[] = {"o", "a", "s", "n", "b", "z"};
    for (int i = 0; i < 6; ++i) {
        XString path(names[i]);
        EXPECT_EQ(obj->TypeAt(i), byIndex[i]) << names[i];
        EXPECT_EQ(obj->JsonTypeOf(path), byPath[i]) << names[i];
    }
    EXPECT_EQ(obj->TypeAt(6), -1);
    XString o("o");
    // Asked again because the last path in the loop was "z", and the log is to be read for "o".
    obj->JsonTypeOf(o);
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON value."));
}

TEST(JsonObjectApi, SizeOfArray)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a":[1,2,3],"s":"x","o":{}})"));
    XString a("a"), s("s"), o("o"), none("none");
    EXPECT_EQ(obj->SizeOfArray(a), 3);
    EXPECT_EQ(obj->SizeOfArray(s), -1);
    // Both failures return -1, but a path that ends at a string leaves this message out, while one
    // that ends at an object logs it.
    EXPECT_FALSE(logHas(*obj, "Path did not end at a JSON array."));
    EXPECT_EQ(obj->SizeOfArray(o), -1);
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON array."));
    EXPECT_EQ(obj->SizeOfArray(none), -1);
    EXPECT_EQ(obj->sizeOfArray("a", obj->log()), 3);
}

TEST(JsonObjectApi, NavigationByIndex)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a\"q":{"x":1},"arr":[2],"last":{"y":2}})"));
    // Index -1 stands for the last member, here index 2. An object without members has no last one
    // and gives null, as the end of this test checks.
    JsonObj last(obj->ObjectAt(-1));
    ASSERT_TRUE(last);
    EXPECT_EQ(emit(*last), R"({"y":2})");
    EXPECT_EQ(obj->ObjectAt(1), nullptr);
    JsonArr arr(obj->ArrayAt(1));
    ASSERT_TRUE(arr);
    EXPECT_EQ(emit(*arr), "[2]");
    XString name;
    EXPECT_TRUE(obj->NameAt(0, name));
    EXPECT_STREQ(name.getUtf8(), "a\"q");
    EXPECT_FALSE(obj->NameAt(3, name));
    // A failed NameAt clears the output, which still held the name from the call before.
    EXPECT_STREQ(name.getUtf8(), "");
    // NameAt hands out the decoded name, but IndexOf compares with the name as written in the
    // source, so only the spelling with the backslash is found.
    XString stored("a\\\"q"), decoded("a\"q");
    EXPECT_EQ(obj->IndexOf(stored), 0);
    EXPECT_EQ(obj->IndexOf(decoded), -1);

    JsonObj empty;
    EXPECT_EQ(empty->ObjectAt(-1), nullptr);
}

TEST(JsonObjectApi, NavigationByPath)
{
    JsonObj obj;
    // Set to a value other than the default, so that it shows which handles take it over: the
    // array from ArrayOf does, the object from ObjectOf does not.
    obj->put_EmitCompact(false);
    ASSERT_TRUE(load(*obj, R"({"a":{"b":[1,{"c":2}]}})"));
    XString ab("a.b"), abc("a.b[1]"), missing("a.zz"), a("a");
    JsonArr arr(obj->ArrayOf(ab));
    ASSERT_TRUE(arr);
    EXPECT_FALSE(arr->get_EmitCompact());
    EXPECT_TRUE(logHas(*obj, "Success."));
    EXPECT_EQ(obj->ArrayOf(a), nullptr);
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON array."));
    JsonObj element(obj->ObjectOf(abc));
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->get_EmitCompact()) << "handles start with the defaults";
    EXPECT_EQ(emit(*element), R"({"c":2})");
    EXPECT_TRUE(obj->HasMember(abc));
    EXPECT_FALSE(obj->HasMember(missing));
    EXPECT_TRUE(logHas(*obj, "JSON member not found."));
    XString ab0("a.b[0]");
    EXPECT_EQ(obj->ObjectOf(ab0), nullptr);
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON object."));

    JsonObj root(element->GetDocRoot());
    ASSERT_TRUE(root);
    EXPECT_EQ(emit(*root), R"({"a":{"b":[1,{"c":2}]}})");
}

TEST(JsonObjectApi, PathDelimiterAndIndexes)
{
    JsonObj obj;
    // The blanks around the slash are trimmed when it is set, and an empty delimiter is ignored,
    // so "/" stays in force.
    XString slash(" / "), empty(""), out;
    obj->put_PathDelimiter(slash);
    obj->get_PathDelimiter(out);
    EXPECT_STREQ(out.getUtf8(), "/");
    obj->put_PathDelimiter(empty);
    obj->get_PathDelimiter(out);
    EXPECT_STREQ(out.getUtf8(), "/");
    ASSERT_TRUE(load(*obj, R"({"a":{"b":[5,6,7]}})"));
    obj->setI(1);
    obj->setJ(2);
    XString pi("a/b[i]"), pj("a/b[J]");
    EXPECT_EQ(obj->IntOf(pi), 6);
    EXPECT_EQ(obj->IntOf(pj), 7);
    EXPECT_EQ(obj->getI(), 1);
}

TEST(JsonObjectApi, EmitBase64Url)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"alg":"HS256"})"));
    StringBuffer out;
    EXPECT_TRUE(obj->emitBase64Url(out, obj->log()));
    // The JSON is 15 bytes long, which gives exactly 20 characters, so no padding question arises
    // here.
    EXPECT_STREQ(out.getString(), "eyJhbGciOiJIUzI1NiJ9");
}
