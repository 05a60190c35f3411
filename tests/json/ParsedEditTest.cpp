// A parsed document edited through the API: scalar members that still refer
// into the parsed text are read, typed, renamed, replaced and removed, and
// everything written back afterwards is what the edits made.
#include <cstring>
#include <functional>
#include <memory>

#include "core/log/LogBase.h"

#include <gtest/gtest.h>

#include "JsonTestSupport.h"

namespace {

const char *const kParsed = R"({"n":12,"s":"a\"b","t":true,"z":null,"long member name here":"a text longer than 15"})";

struct EditCase {
    const char *label;
    std::function<bool(ClsJsonObject &)> edit;
    const char *result; // compact emission after the edit
};

bool upd(ClsJsonObject &o, const char *path, const char *value)
{
    XString p(path), v(value);
    return o.UpdateString(p, v);
}

const EditCase kEdits[] = {
    {"RenameShortToLong",
     [](ClsJsonObject &o) {
         XString name("a name of more than fifteen bytes");
         return o.RenameAt(0, name);
     },
     R"({"a name of more than fifteen bytes":12,"s":"a\"b","t":true,"z":null,"long member name here":"a text longer than 15"})"},
    {"RenameLongToShort",
     [](ClsJsonObject &o) {
         XString name("L");
         return o.RenameAt(4, name);
     },
     R"({"n":12,"s":"a\"b","t":true,"z":null,"L":"a text longer than 15"})"},
    {"InsertBeforeParsedMembers",
     [](ClsJsonObject &o) {
         XString name("first"), value("v");
         return o.AddStringAt(0, name, value);
     },
     R"({"first":"v","n":12,"s":"a\"b","t":true,"z":null,"long member name here":"a text longer than 15"})"},
    {"RemoveParsedMembers",
     [](ClsJsonObject &o) { return o.DeleteAt(1) && o.DeleteAt(3); },
     R"({"n":12,"t":true,"z":null})"},
    {"ReplaceScalarByIndex",
     [](ClsJsonObject &o) {
         XString text("x");
         return o.SetStringAt(0, text) && o.SetIntAt(1, 7) && o.SetNullAt(2) && o.SetBoolAt(3, false);
     },
     R"({"n":"x","s":7,"t":null,"z":false,"long member name here":"a text longer than 15"})"},
    {"ReplaceScalarByPath",
     [](ClsJsonObject &o) { return upd(o, "long member name here", "short") && upd(o, "t", "quoted \"t\""); },
     R"({"n":12,"s":"a\"b","t":"quoted \"t\"","z":null,"long member name here":"short"})"},
    {"PathThroughAScalarFailsAndChangesNothing",
     [](ClsJsonObject &o) { return !upd(o, "s.inner", "v") && !upd(o, "n[0]", "v"); },
     R"({"n":12,"s":"a\"b","t":true,"z":null,"long member name here":"a text longer than 15"})"},
    {"ReadsLeaveTheTextAsParsed",
     [](ClsJsonObject &o) {
         XString path("s"), out;
         return o.StringOf(path, out) && out.equalsUtf8("a\"b") && o.TypeAt(0) == 2 && o.IntAt(0) == 12;
     },
     R"({"n":12,"s":"a\"b","t":true,"z":null,"long member name here":"a text longer than 15"})"},
    {"ScalarBecomesAContainer",
     [](ClsJsonObject &o) {
         XString name("n"), inner("k");
         if (!o.DeleteAt(0) || !o.AddObjectAt(0, name))
             return false;
         JsonObj object(o.ObjectAt(0));
         return object && object->AppendInt(inner, 1);
     },
     R"({"n":{"k":1},"s":"a\"b","t":true,"z":null,"long member name here":"a text longer than 15"})"},
};

class JsonParsedEdit : public ::testing::TestWithParam<EditCase> {};

void PrintTo(const EditCase &c, std::ostream *os) { *os << c.label; }

} // namespace

TEST_P(JsonParsedEdit, WritesBackWhatTheEditMade)
{
    JsonObj obj;
    ASSERT_TRUE(load(*obj, kParsed));
    ASSERT_TRUE(GetParam().edit(*obj));
    EXPECT_EQ(emit(*obj), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Edits, JsonParsedEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.label); });

// The type of every kind of parsed scalar, as a member and as an element.
TEST(JsonParsedScalars, TypesWithoutAndWithTheirNodes)
{
    const char *text = R"({"s":"x","e":"","n":-1.5e3,"t":true,"f":false,"z":null,"u":tr\u0075e,"q":"null"})";
    const int types[] = {1, 1, 2, 5, 5, 6, 5, 1};
    JsonObj obj;
    ASSERT_TRUE(load(*obj, text));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(obj->TypeAt(i), types[i]) << "member " << i;
    // A path read goes through the value node; the type stays.
    for (const char *name : {"s", "e", "n", "t", "f", "z", "u", "q"}) {
        XString path(name);
        EXPECT_EQ(obj->JsonTypeOf(path), types[obj->IndexOf(path)]) << name;
    }
    EXPECT_EQ(emit(*obj), text);
}

// The parsed text belongs to the document: the caller's buffer may be
// reused or freed at once, and the values read back all the same.
TEST(JsonParsedScalars, OutliveTheCallersInput)
{
    const std::string big(200000, 'b');
    const std::string text = R"({"short":"s","name of a long member":")" + big + R"(","n":3})";
    JsonObj obj;
    {
        DataBuffer bytes;
        bytes.append(text.data(), uint32_t(text.size()));
        LogNull log;
        ASSERT_TRUE(obj->loadJson(bytes, log));
        bytes.clearData();
        bytes.append(std::string(text.size(), '#').data(), uint32_t(text.size()));
    }
    XString value;
    EXPECT_TRUE(obj->StringAt(1, value));
    EXPECT_EQ(std::string(value.getUtf8()), big);
    XString name;
    EXPECT_TRUE(obj->NameAt(1, name));
    EXPECT_STREQ(name.getUtf8(), "name of a long member");
    EXPECT_EQ(obj->IntAt(2), 3);
    EXPECT_EQ(emit(*obj), text);
}

// Text the caller only lends (a borrowed buffer) is copied: the caller frees
// it after loading and the document reads its own bytes. Owned text is still
// taken without a copy.
TEST(JsonParsedScalars, LentInputIsCopiedOwnedInputIsTaken)
{
    const std::string big(5000, 'b');
    const std::string text = R"({"short":"s","name of a long member":")" + big + R"(","n":3})";
    JsonObj obj;
    {
        std::unique_ptr<char[]> lent(new char[text.size()]);
        std::memcpy(lent.get(), text.data(), text.size());
        DataBuffer bytes;
        ASSERT_TRUE(bytes.borrowData(lent.get(), uint32_t(text.size())));
        LogNull log;
        ASSERT_TRUE(obj->loadJson(bytes, log));
        EXPECT_TRUE(bytes.isBorrowed());
        EXPECT_EQ(bytes.getSize(), text.size()); // the caller's buffer is left as it was
        std::memset(lent.get(), '#', text.size());
    }
    XString value, name;
    EXPECT_TRUE(obj->StringAt(1, value));
    EXPECT_EQ(std::string(value.getUtf8()), big);
    EXPECT_TRUE(obj->NameAt(1, name));
    EXPECT_STREQ(name.getUtf8(), "name of a long member");
    EXPECT_EQ(obj->IntAt(2), 3);
    EXPECT_EQ(emit(*obj), text);

    DataBuffer owned;
    ASSERT_TRUE(owned.append(text.data(), uint32_t(text.size())));
    LogNull log;
    JsonObj taker;
    ASSERT_TRUE(taker->loadJson(owned, log));
    EXPECT_EQ(owned.getSize(), 0u); // moved into the document
    EXPECT_EQ(emit(*taker), text);
}

// Loading into a nested object copies the texts (the document's source
// stays the first text), long and short alike.
TEST(JsonParsedScalars, CopiedIntoANestedObject)
{
    JsonObj root;
    ASSERT_TRUE(load(*root, R"({"inner":{}})"));
    JsonObj inner(root->ObjectAt(0));
    ASSERT_TRUE(inner);
    const std::string longText(70000, 'q');
    XString json;
    json.setFromUtf8((R"({"a":")" + longText + R"(","b":false})").c_str());
    ASSERT_TRUE(inner->Load(json));
    EXPECT_EQ(emit(*inner), R"({"a":")" + longText + R"(","b":false})");
    XString path("b");
    EXPECT_EQ(inner->JsonTypeOf(path), 5);
}
