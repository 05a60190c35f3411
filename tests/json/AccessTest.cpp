// Typed reading and storing, adding, renaming and removing members.
#include <functional>

#include <gtest/gtest.h>

#include "core/buffers/DataBuffer.h"
#include "text/ClsStringTable.h"
#include "JsonTestSupport.h"

namespace {

// Drives ClsJsonObject through its typed setters and getters and often judges the result by the
// whole emitted text, which shows member order, duplicates and escaping at once. Members are
// reached by dotted path, by zero-based index, or through a child handle that writes into its
// parent. Update calls create what the path lacks, while SetStringOf and SetIntOf need an existing
// member. stringOf turns a failed read into a marker, so that it cannot pass for an empty string.
std::string stringOf(ClsJsonObject &obj, const char *path)
{
    XString p(path), out;
    if (!obj.StringOf(p, out))
        return "<fail>";
    return out.getUtf8();
}

} // namespace

TEST(JsonAccess, UpdateCreatesThePath)
{
    JsonObj obj;
    XString path("a.b.c"), x("x");
    EXPECT_TRUE(obj->UpdateString(path, x));
    EXPECT_EQ(emit(*obj), R"({"a":{"b":{"c":"x"}}})");

    // With nothing stored yet, SetStringOf fails instead of creating the path, and the log speaks
    // of a lock rather than of a missing member.
    JsonObj fresh;
    EXPECT_FALSE(fresh->SetStringOf(path, x));
    EXPECT_TRUE(logHas(*fresh, "Unable to lock my JSON object."));
}

TEST(JsonAccess, PathStoresAndReads)
{
    // The string row shows escapes added in the emitted text and undone by StringOf. Numbers,
    // booleans and null can be read as strings too and give their literal text.
    const struct {
        const char *label;
        std::function<bool(ClsJsonObject &, XString &)> store;
        const char *emitted;
        const char *read;
    } cases[] = {
        {"String", [](ClsJsonObject &o, XString &p) { XString v("q\"b\\s\n"); return o.UpdateString(p, v); },
         R"({"v":"q\"b\\s\n"})", "q\"b\\s\n"},
        {"Int", [](ClsJsonObject &o, XString &p) { return o.UpdateInt(p, -5); }, R"({"v":-5})", "-5"},
        {"NumberUnchecked", [](ClsJsonObject &o, XString &p) { XString v("abc"); return o.UpdateNumber(p, v); },
         R"({"v":abc})", "abc"},
        {"Bool", [](ClsJsonObject &o, XString &p) { return o.UpdateBool(p, true); }, R"({"v":true})", "true"},
        {"Null", [](ClsJsonObject &o, XString &p) { return o.UpdateNull(p); }, R"({"v":null})", "null"},
        {"Bytes", [](ClsJsonObject &o, XString &p) {
             XString enc("base64");
             DataBuffer bytes;
             bytes.appendStr("hi!");
             return o.UpdateBd(p, enc, bytes);
         }, R"({"v":"aGkh"})", "aGkh"},
    };
    for (const auto &c : cases) {
        JsonObj obj;
        XString path("v");
        EXPECT_TRUE(c.store(*obj, path)) << c.label;
        EXPECT_EQ(emit(*obj), c.emitted) << c.label;
        EXPECT_EQ(stringOf(*obj, "v"), c.read) << c.label;
    }
}

TEST(JsonAccess, PathStoreNeverOverwritesAnObject)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"o":{"x":1},"a":[1,2]})"));
    XString o("o"), a("a"), v("s");
    // An object at the end of the path refuses the store and stays as it was, but an array is
    // replaced whole by the next update.
    EXPECT_FALSE(obj->UpdateString(o, v));
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON value."));
    EXPECT_TRUE(obj->UpdateString(a, v));
    EXPECT_EQ(emit(*obj), R"({"o":{"x":1},"a":"s"})");
    XString missing("nope");
    EXPECT_FALSE(obj->SetIntOf(missing, 1));
    EXPECT_TRUE(obj->SetIntOf(a, 7));
    EXPECT_EQ(emit(*obj), R"({"o":{"x":1},"a":7})");
}

TEST(JsonAccess, InternalFormsWithTheIIndex)
{
    JsonObj obj;
    // The [i] in a path stands for the number last given to setI, so set it before each such call.
    // Index 0 creates the array; index 1, one past its end, adds a second element.
    obj->setI(0);
    EXPECT_TRUE(obj->updateString("pkcs7.decrypt[i].alg.name", "aes", obj->log()));
    obj->setI(1);
    EXPECT_TRUE(obj->updateInt("pkcs7.decrypt[i].alg.bits", 128, obj->log()));
    EXPECT_EQ(emit(*obj), R"({"pkcs7":{"decrypt":[{"alg":{"name":"aes"}},{"alg":{"bits":128}}]}})");
    StringBuffer out;
    obj->setI(0);
    EXPECT_TRUE(obj->stringOfSb("pkcs7.decrypt[i].alg.name", out, obj->log()));
    EXPECT_STREQ(out.getString(), "aes");
    EXPECT_TRUE(obj->hasMember("pkcs7.decrypt[1].alg.bits", obj->log()));
}

TEST(JsonAccess, IndexStores)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"o":{"x":1},"n":0})"));
    XString text("t\"");
    // Unlike UpdateString by path, a store by index does replace an object. Index 2 is past the
    // two members and fails rather than appending.
    EXPECT_TRUE(obj->SetStringAt(0, text));
    EXPECT_FALSE(obj->SetStringAt(2, text));
    EXPECT_TRUE(obj->SetBoolAt(1, false));
    EXPECT_EQ(emit(*obj), R"({"o":"t\"","n":false})");
    EXPECT_TRUE(obj->SetNullAt(1));
    EXPECT_TRUE(obj->IsNullAt(1));
    EXPECT_TRUE(obj->SetIntAt(1, 12));
    EXPECT_EQ(obj->IntAt(1), 12);
}

TEST(JsonAccess, ReadsByIndexAndPath)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"b":"True","z":null,"i":"12abc","o":{"x":1},"e":"\u00e9\n"})"));
    XString b("b"), z("z"), i("i"), o("o"), out;
    // Getters convert leniently: the string "True" reads as true and "12abc" as 12. An index past
    // the end gives 0, the same value a stored 0 would give.
    EXPECT_TRUE(obj->BoolOf(b));
    EXPECT_TRUE(obj->BoolAt(0));
    EXPECT_TRUE(obj->IsNullOf(z));
    EXPECT_EQ(obj->IntOf(i), 12);
    EXPECT_EQ(obj->IntAt(9), 0);
    // StringAt returns an object as its JSON text, whereas StringOf refuses the same member.
    EXPECT_TRUE(obj->StringAt(3, out));
    EXPECT_STREQ(out.getUtf8(), R"({"x":1})");
    EXPECT_FALSE(obj->StringOf(o, out));
    EXPECT_TRUE(logHas(*obj, "Path did not end at a JSON value."));
    EXPECT_TRUE(obj->StringAt(4, out));
    EXPECT_STREQ(out.getUtf8(), "\xC3\xA9\n");
}

TEST(JsonAccess, BytesOf)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"b":"aGkh","h":"00ff"})"));
    XString b("b"), h("h"), none(" "), base64(" base64 "), hex("hex");
    DataBuffer out;
    EXPECT_TRUE(obj->BytesOf(b, none, out));
    EXPECT_TRUE(obj->BytesOf(b, base64, out));
    EXPECT_TRUE(obj->BytesOf(h, hex, out));
    // BytesOf appends: 4 bytes of plain text for the blank encoding, 3 from base64 and 2 from hex
    // make 9. The explicit length keeps the zero byte from ending the expected string.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), std::string("aGkhhi!\x00\xff", 9));
}

TEST(JsonAccess, AddingMembers)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"m":1})"));
    XString name("n"), value("v"), number("1.5");
    // An index inserts before the member now there; -1 or an index past the end appends. Names may
    // repeat, so call order alone decides the layout: 2 enters at index 1, then the object at 0
    // moves it to index 2.
    EXPECT_TRUE(obj->AddStringAt(0, name, value));
    EXPECT_TRUE(obj->AddStringAt(99, name, value));
    EXPECT_TRUE(obj->AddNumberAt(-1, name, number));
    EXPECT_TRUE(obj->AddIntAt(1, name, 2));
    EXPECT_TRUE(obj->AddBoolAt(-1, name, true));
    EXPECT_TRUE(obj->AddNullAt(-1, name));
    EXPECT_TRUE(obj->AddObjectAt(0, name));
    EXPECT_TRUE(obj->AddArrayAt(-1, name));
    EXPECT_EQ(emit(*obj), R"({"n":{},"n":"v","n":2,"m":1,"n":"v","n":1.5,"n":true,"n":null,"n":[]})");
}

TEST(JsonAccess, AppendsAndHandles)
{
    JsonObj obj;
    XString a("a"), o("o"), arr("arr"), v("x");
    EXPECT_TRUE(obj->AppendString(a, v));
    EXPECT_TRUE(obj->AppendString(a, v));
    EXPECT_TRUE(obj->AppendInt(a, 3));
    EXPECT_TRUE(obj->AppendBool(a, false));
    // The returned child stays tied to obj, so what is added through inner and list appears when
    // obj is emitted.
    JsonObj inner(obj->AppendObject(o));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->appendNumber("n", "1e3"));
    JsonArr list(obj->AppendArray(arr));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->AddIntAt(-1, 1));
    EXPECT_EQ(emit(*obj), R"({"a":"x","a":"x","a":3,"a":false,"o":{"n":1e3},"arr":[1]})");
    // Delete removes only the first match: of six members five remain, and another "a" now stands
    // at index 0. DeleteAt past the end returns true yet removes nothing.
    EXPECT_TRUE(obj->Delete(a));
    EXPECT_EQ(obj->IndexOf(a), 0);
    EXPECT_TRUE(obj->DeleteAt(10));
    EXPECT_EQ(obj->get_Size(), 5);
}

TEST(JsonAccess, AppendArrayFromTable)
{
    JsonObj obj;
    Handle<ClsStringTable> table;
    for (const char *s : {"one", "t\"wo", "three"}) {
        XString x(s);
        table->Append(x);
    }
    XString name("list");
    EXPECT_TRUE(obj->AppendArrayFromTable(name, *table));
    EXPECT_EQ(emit(*obj), R"({"list":["one","t\"wo","three"]})");
}

TEST(JsonAccess, Renaming)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, R"({"a":1,"a":2})"));
    XString a("a"), b("b"), c("c");
    // Rename changes the first "a" only, leaving the second for RenameAt; after both, no "a" is
    // left and the last Rename fails.
    EXPECT_TRUE(obj->Rename(a, b));
    EXPECT_TRUE(obj->RenameAt(1, c));
    EXPECT_FALSE(obj->RenameAt(2, c));
    EXPECT_FALSE(obj->Rename(a, c));
    EXPECT_EQ(emit(*obj), R"({"b":1,"c":2})");
}

TEST(JsonAccess, HostileNamesAreStoredEscaped)
{
    JsonObj obj;
    XString name("a\"b\\c\n\x01"), value("v");
    EXPECT_TRUE(obj->AppendString(name, value));
    EXPECT_TRUE(obj->AddIntAt(-1, name, 1));
    // Written raw, this name would close its own quotes and add a second member; escaped, it stays
    // one name.
    XString inject("x\":1,\"y");
    EXPECT_TRUE(obj->RenameAt(1, inject));
    EXPECT_EQ(emit(*obj), R"({"a\"b\\c\n\u0001":"v","x\":1,\"y":1})");
    // This spells the name as the emitted text does, since IndexOf does not escape its argument,
    // while NameAt returns the decoded form.
    XString stored("a\\\"b\\\\c\\n\\u0001"), decoded;
    EXPECT_EQ(obj->IndexOf(stored), 0) << "look-ups compare the stored form";
    EXPECT_TRUE(obj->NameAt(0, decoded));
    EXPECT_STREQ(decoded.getUtf8(), "a\"b\\c\n\x01");
    XString plain("plain");
    EXPECT_TRUE(obj->AppendInt(plain, 2));
    EXPECT_EQ(obj->IndexOf(plain), 2);
}
