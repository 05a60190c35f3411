// The array class: an empty handle, editing by index, loading through the
// {"array": ...} wrapper and emitting.
#include <gtest/gtest.h>

#include "JsonTestSupport.h"

namespace {

// Tests the array class through its public calls, with the emitted text as the main evidence. The
// helper joins Load and emit into one string, so a refusal ("<fail>") is compared the same way as
// a document, and a failed Load returns before anything is emitted. The steps of a test build on
// each other: an index refers to the array as the earlier calls left it, so moving a line changes
// what the later ones mean.
std::string loadArray(ClsJsonArray &arr, const char *text)
{
    XString x(text);
    if (!arr.Load(x))
        return "<fail>";
    return emit(arr);
}

} // namespace

TEST(JsonArray, NewHandle)
{
    JsonArr arr;
    EXPECT_EQ(arr->get_Size(), 0);
    EXPECT_EQ(arr->TypeAt(0), -1);
    // Asking for the size and a type must not create a document. The emit that follows does create
    // one, so this check has to stay ahead of it.
    EXPECT_FALSE(arr->hasDocRef());
    EXPECT_EQ(emit(*arr), "[]");
    EXPECT_TRUE(arr->hasDocRef());
}

TEST(JsonArray, AddingAndSetting)
{
    JsonArr arr;
    XString a("a"), b("b\"\\"), n("1.5");
    EXPECT_TRUE(arr->AddStringAt(-1, a));
    // With one element present, index 1 equals the size and appends. Index 0 then inserts in
    // front, and the later AddIntAt(1, 7) pushes both "a" strings up to positions 2 and 3.
    EXPECT_TRUE(arr->AddStringAt(1, a));
    EXPECT_TRUE(arr->AddStringAt(0, b));
    EXPECT_TRUE(arr->AddNumberAt(-1, n));
    EXPECT_TRUE(arr->AddIntAt(1, 7));
    EXPECT_TRUE(arr->AddBoolAt(-1, false));
    EXPECT_TRUE(arr->AddNullAt(-1));
    EXPECT_TRUE(arr->AddObjectAt(-1));
    EXPECT_TRUE(arr->AddArrayAt(-1));
    EXPECT_EQ(emit(*arr), R"(["b\"\\",7,"a","a",1.5,false,null,{},[]])");
    XString out;
    EXPECT_TRUE(arr->StringAt(0, out));
    EXPECT_STREQ(out.getUtf8(), "b\"\\");
    // The nine elements occupy 0 to 8. Setters need an existing element, whereas the add calls
    // above also accept the size itself.
    EXPECT_FALSE(arr->SetStringAt(9, a)) << "an index equal to the size adds nothing";
    EXPECT_FALSE(arr->SetStringAt(7, a)) << "an object element is not replaced";
    EXPECT_TRUE(arr->SetIntAt(8, 3)) << "a nested array is";
    EXPECT_TRUE(arr->SetNullAt(2));
    EXPECT_TRUE(arr->SetBoolAt(3, true));
    EXPECT_TRUE(arr->SetNumberAt(4, n));
    EXPECT_EQ(emit(*arr), R"(["b\"\\",7,null,true,1.5,false,null,{},3])");
    EXPECT_EQ(arr->get_Size(), 9);
}

TEST(JsonArray, TypesAndLiterals)
{
    JsonArr arr;
    ASSERT_EQ(loadArray(*arr, R"([TRUE,true,"NULL",{"a":1},[2],"x"])"), R"([TRUE,true,"NULL",{"a":1},[2],"x"])");
    // BoolAt reads TRUE as true although its type code is 2, the number code; the lowercase
    // literal gets 5.
    EXPECT_TRUE(arr->BoolAt(0));
    EXPECT_EQ(arr->TypeAt(0), 2);
    EXPECT_EQ(arr->TypeAt(1), 5);
    // The element is the quoted string "NULL", so IsNullAt goes by the text, in either case, and
    // not by the JSON type.
    EXPECT_TRUE(arr->IsNullAt(2));
    EXPECT_EQ(arr->TypeAt(3), 3);
    EXPECT_EQ(arr->TypeAt(4), 4);
    EXPECT_EQ(arr->IntAt(3), 0);
    EXPECT_EQ(arr->ObjectAt(5), nullptr);
    JsonObj object(arr->ObjectAt(3));
    ASSERT_TRUE(object);
    EXPECT_EQ(emit(*object), R"({"a":1})");
    JsonArr inner(arr->ArrayAt(4));
    ASSERT_TRUE(inner);
    EXPECT_EQ(emit(*inner), "[2]");
    EXPECT_EQ(arr->ArrayAt(3), nullptr);
}

TEST(JsonArray, LoadFailuresLeaveTheHandleAsItWas)
{
    JsonArr arr;
    ASSERT_EQ(loadArray(*arr, "[1]"), "[1]");
    for (const char *bad : {R"({"a":1})", "5", ""}) {
        EXPECT_EQ(loadArray(*arr, bad), "<fail>") << bad;
        EXPECT_TRUE(logHas(*arr, "Unable to get array at index 0.")) << bad;
        EXPECT_EQ(emit(*arr), "[1]");
    }
}

TEST(JsonArray, LoadNestedAndEmitBothLayouts)
{
    JsonArr arr;
    EXPECT_EQ(loadArray(*arr, " [ 1 , [ { \"a\" : [ ] } ] , \"s\" ] "), R"([1,[{"a":[]}],"s"])");
    arr->put_EmitCompact(false);
    arr->put_EmitCrLf(false);
    EXPECT_EQ(emit(*arr), "[\n  1,\n  [\n    {\n      \"a\": [\n      ]\n    }\n  ],\n  \"s\"\n]\n");
}

TEST(JsonArray, DeletingTheOnlyElement)
{
    JsonArr arr;
    ASSERT_EQ(loadArray(*arr, "[1]"), "[1]");
    EXPECT_TRUE(arr->DeleteAt(0));
    EXPECT_FALSE(arr->DeleteAt(0));
    EXPECT_EQ(emit(*arr), "[]");
    arr->put_EmitCompact(false);
    // The line ending was not set on this handle, so the CR LF here is its default.
    EXPECT_EQ(emit(*arr), "[\r\n]\r\n");
    JsonArr empty;
    EXPECT_FALSE(empty->DeleteAt(0));
    EXPECT_FALSE(empty->hasDocRef());
}

TEST(JsonArray, HandleOnAMemberSharesTheDocument)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"list":[1]})"));
    JsonArr arr(obj->ArrayAt(0));
    XString s("two");
    EXPECT_TRUE(arr->AddStringAt(-1, s));
    EXPECT_EQ(emit(*obj), R"({"list":[1,"two"]})");
    // Letting go of the object must not take the document away, because the array handle still
    // holds its own share.
    obj.reset();
    EXPECT_EQ(emit(*arr), R"([1,"two"])");
}
