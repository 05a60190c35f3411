/*
 * Checks the splitting, searching, file and serialising behaviour of _zdStringTable,
 * ClsStringTable and ClsStringArray. The tests fill a small list, often copy it into a vector with
 * entries() or strings(), and compare the whole vector, so that order and empty entries count as
 * well as content. File tests look at raw bytes under a TempPath, which keeps line ends,
 * byte-order marks and charsets visible. Code that depends on the ANSI code page sets it first and
 * puts it back to 0 afterwards, because the setting lives outside the list.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "TextTestSupport.h"
#include "core/platform/Psdk.h"
#include "text/ClsStringArray.h"
#include "text/ClsStringTable.h"
#include "text/ZdStringTable.h"

using namespace texttest;
using namespace std::string_literals;

namespace {

std::vector<std::string> entries(_zdStringTable &t)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < t.numStrings(); ++i) {
        // A fresh buffer for each entry, so nothing carries over from the one before; the explicit
        // size below keeps bytes after an embedded NUL.
        StringBuffer s;
        t.getStringAt(i, s);
        v.emplace_back(s.getString(), s.getSize());
    }
    return v;
}

std::vector<std::string> strings(ClsStringArray &a)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        XString s;
        a.StrAt(i, s);
        v.emplace_back(s.getUtf8());
    }
    return v;
}

XString xs(const char *text)
{
    return XString(text);
}

// The process id separates parallel test runs and the counter separates instances within one run.
// Nothing is created here; the destructor removes whatever the test left at the path, and a
// missing file does no harm.
struct TempPath {
    std::string path = std::string("/tmp/zd_text_list_") + std::to_string(getpid()) + "_" + std::to_string(counter++);
    ~TempPath() { std::remove(path.c_str()); }
    static inline int counter = 0;
};

std::string fileText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives back the reference from createNew when the scope ends, including when a failed ASSERT
// leaves the test early.
struct ArrayRef {
    ClsStringArray *a = ClsStringArray::createNew();
    ~ArrayRef() { a->release(); }
};

} // namespace

TEST(ZdStringTable, SplitAndLines)
{
    _zdStringTable t;
    // A delimiter at the end opens one more entry, so two commas give three entries, and below
    // even an empty text gives one empty entry.
    t.splitAndAppend("a,b,", ',', false, false);
    EXPECT_EQ(entries(t), (std::vector<std::string>{"a", "b", ""}));
    t.clear();
    t.splitAndAppend("", ',', false, false);
    EXPECT_EQ(entries(t), (std::vector<std::string>{""}));
    t.clear();
    // The third argument lets double quotes shield the delimiter; the quotes themselves stay in
    // the entry.
    t.splitAndAppend("a,\"b,c\",d", ',', true, false);
    EXPECT_EQ(entries(t), (std::vector<std::string>{"a", "\"b,c\"", "d"}));
    t.clear();
    // The fourth argument does the same for a backslash, which is also kept.
    t.splitAndAppend("a\\,b", ',', false, true);
    EXPECT_EQ(entries(t), (std::vector<std::string>{"a\\,b"}));
    t.clear();
    // CRLF and a bare LF both end a line and the blank line is kept, but the final line end does
    // not open a fourth entry.
    t.appendLines("x\r\n\ny\n");
    EXPECT_EQ(entries(t), (std::vector<std::string>{"x", "", "y"}));
    StringBuffer empty;
    // An empty string is refused here and the count stays at 3, although splitting and appendLines
    // do store empty entries.
    EXPECT_FALSE(t.appendString(false, empty));
    EXPECT_EQ(t.numStrings(), 3);
    StringBuffer out;
    EXPECT_FALSE(t.getStringAt(3, out));
    EXPECT_FALSE(t.getStringAt(-1, out));
    StringBuffer hello, found;
    hello.append("Hello World");
    _zdStringTable s;
    // The entries are looked for inside the given text, not the other way round. With the flag
    // true case matters and WORLD misses World; with false it matches, and the entry's own
    // spelling comes back.
    s.splitAndAppend("xyz,WORLD", ',', false, false);
    EXPECT_FALSE(s.findFirstContained(hello, true, found));
    EXPECT_TRUE(s.findFirstContained(hello, false, found));
    EXPECT_STREQ(found.getString(), "WORLD");
}

TEST(ZdStringTable, FilesRoundTrip)
{
    LogNull log;
    TempPath tmp;
    {
        std::ofstream f(tmp.path, std::ios::binary);
        f << "\xEF\xBB\xBF" << std::string(25, 'a') << "\r\nsecond\n";
    }
    _zdStringTable t;
    XString path = xs(tmp.path.c_str());
    // With a limit of 10 an entry holds at most 9 bytes, so the 25 letters arrive as 9 + 9 + 7.
    // The byte-order mark is not part of the first piece, or the split would fall elsewhere.
    EXPECT_TRUE(t.appendFromFile(10, "utf-8", path, log));
    EXPECT_EQ(entries(t), (std::vector<std::string>{"aaaaaaaaa", "aaaaaaaaa", "aaaaaaa", "second"}));
    EXPECT_FALSE(t.appendFromFile(10, "no-such-charset", path, log));

    _zdStringTable w;
    // Three entries, the last one empty because of the closing delimiter.
    w.splitAndAppend("caf\xC3\xA9|\xE2\x82\xAC|", '|', false, false);
    EXPECT_TRUE(w.saveToFile("windows-1252", false, path, log));
    // Each entry is followed by CRLF, the empty one included; that last bare CRLF is what lets the
    // reload below return three entries and not two.
    EXPECT_EQ(fileText(tmp.path), "caf\xE9\r\n\x80\r\n\r\n");
    _zdStringTable r;
    EXPECT_TRUE(r.appendFromFile(100, "windows-1252", path, log));
    EXPECT_EQ(entries(r), entries(w));
}

TEST(ClsStringTable, ApiMethods)
{
    ClsStringTable *t = ClsStringTable::createNewCls();
    ASSERT_NE(t, nullptr);
    XString empty, seven = xs("7");
    EXPECT_TRUE(t->Append(empty));
    EXPECT_TRUE(t->Append(seven));
    EXPECT_EQ(t->get_Count(), 2);
    // An empty entry reads as 0, while an index past the end gives -1.
    EXPECT_EQ(t->IntAt(0), 0);
    EXPECT_EQ(t->IntAt(1), 7);
    EXPECT_EQ(t->IntAt(2), -1);
    // StringAt appends to its output, so the prefix must survive.
    XString out = xs("pre-");
    EXPECT_TRUE(t->StringAt(1, out));
    EXPECT_STREQ(out.getUtf8(), "pre-7");
    // The text splits at the semicolon alone, so the delimiter string is not matched as a whole;
    // three pieces on top of two entries make 5.
    XString text = xs("a;b;c"), delim = xs(";x");
    EXPECT_TRUE(t->SplitAndAppend(text, delim, false, false));
    EXPECT_EQ(t->get_Count(), 5);
    XString all;
    t->toString(all);
    EXPECT_STREQ(all.getUtf8(), "\r\n7\r\na\r\nb\r\nc\r\n");
    t->Clear();
    // Unlike StringAt, toString replaces its output: the text from the earlier call is gone.
    t->toString(all);
    EXPECT_STREQ(all.getUtf8(), "");
    t->release();
}

TEST(ClsStringArray, SettingsShapeStrings)
{
    ArrayRef ref;
    ClsStringArray &a = *ref.a;
    EXPECT_FALSE(a.get_Unique());
    EXPECT_FALSE(a.get_Trim());
    EXPECT_TRUE(a.get_Crlf());
    XString t = xs("x\ny");
    a.Append(t);
    EXPECT_EQ(strings(a)[0], "x\r\ny");
    // The setting also shows in entries already held: the first string reads back with a bare LF
    // without being appended again.
    a.put_Crlf(false);
    EXPECT_EQ(strings(a)[0], "x\ny");
    a.put_Trim(true);
    XString spaced = xs("  z \t");
    a.Append(spaced);
    EXPECT_EQ(strings(a)[1], "z");
    a.put_Unique(true);
    XString z = xs("z");
    // A duplicate under Unique still reports success; only the unchanged count tells that nothing
    // was added.
    EXPECT_TRUE(a.Append(z));
    EXPECT_EQ(a.GetCount(), 2);
}

// Removing one of two equal strings leaves the other found (the set counts them).
TEST(ClsStringArray, DuplicatesAreCounted)
{
    ArrayRef ref;
    ClsStringArray &a = *ref.a;
    XString x = xs("dup"), y = xs("other");
    a.Append(x);
    a.Append(x);
    a.Append(y);
    EXPECT_TRUE(a.RemoveAt(0));
    EXPECT_TRUE(a.Contains(x));
    // Switching Unique on has to take account of the strings already in the list, or the next
    // Append would add a second copy.
    a.put_Unique(true);
    EXPECT_TRUE(a.Append(x));
    EXPECT_EQ(a.GetCount(), 2); // still a duplicate of the one left
    ArrayRef other;
    other.a->Append(x);
    a.Subtract(*other.a);
    EXPECT_FALSE(a.Contains(x));
    EXPECT_EQ(strings(a), (std::vector<std::string>{"other"}));
    // A replaced string is no longer contained, its replacement is.
    XString r = xs("replaced");
    a.ReplaceAt(0, r);
    EXPECT_FALSE(a.Contains(y));
    EXPECT_TRUE(a.Contains(r));
}

TEST(ClsStringArray, SearchSortAndSets)
{
    ArrayRef ref;
    ClsStringArray &a = *ref.a;
    XString upper = xs("ABC"), lower = xs("abc"), patLower = xs("abc"), patA = xs("a*"), patUpperA = xs("A*");
    a.Append(upper);
    a.Append(lower);
    // Matching is case-sensitive, so the lower-case pattern passes over index 0; the star stands
    // for the rest of the string.
    EXPECT_EQ(a.FindFirstMatch(patLower, 0), 1);
    EXPECT_EQ(a.FindFirstMatch(patA, 0), 1);
    EXPECT_EQ(a.FindFirstMatch(patUpperA, 0), 0);
    // A negative start index searches from the beginning.
    EXPECT_EQ(a.FindStr(lower, -5), 1);
    XString b = xs("b"), B = xs("B"), aa = xs("a");
    ArrayRef s;
    s.a->Append(b);
    s.a->Append(B);
    s.a->Append(aa);
    // Ascending order goes by byte value, 0x42 before 0x61 before 0x62, so the capital comes
    // first.
    s.a->Sort(true);
    EXPECT_EQ(strings(*s.a), (std::vector<std::string>{"B", "a", "b"}));
    s.a->put_Unique(true);
    // ABC and abc are both new to B, a, b, giving 5. The second Union finds them present, and with
    // Unique on it adds nothing.
    s.a->Union(a);
    EXPECT_EQ(s.a->GetCount(), 5);
    s.a->Union(a);
    EXPECT_EQ(s.a->GetCount(), 5);
    ArrayRef split;
    XString text = xs("a,,b,"), comma = xs(",");
    // Empty pieces are dropped here, whereas _zdStringTable keeps them.
    split.a->SplitAndAppend(text, comma);
    EXPECT_EQ(strings(*split.a), (std::vector<std::string>{"a", "b"}));
    XString idx = xs("end");
    // Indexes outside the list are accepted: both calls insert, taking the count from 2 to 4.
    split.a->InsertAt(99, idx);
    split.a->InsertAt(-1, idx);
    EXPECT_EQ(split.a->GetCount(), 4);
    XString popped;
    EXPECT_TRUE(split.a->Pop(popped));
    EXPECT_STREQ(popped.getUtf8(), "end");
    ArrayRef empty;
    // A failed Pop also clears its output, which still held the string popped before.
    EXPECT_FALSE(empty.a->Pop(popped));
    EXPECT_STREQ(popped.getUtf8(), "");
}

TEST(ClsStringArray, TextFormsAndSerialisation)
{
    ArrayRef ref;
    ClsStringArray &a = *ref.a;
    XString text = xs("a\r\nb\r\n");
    EXPECT_TRUE(a.LoadFromText(text));
    EXPECT_EQ(a.GetCount(), 2);
    XString lf = xs("\n"), lflf = xs("\n\n"), none = xs("");
    // Loading adds to the list and does not replace it. Neither an empty text nor a single LF adds
    // an entry, but two LFs add two empty ones, so the count goes from 2 to 4.
    a.LoadFromText(none);
    a.LoadFromText(lf);
    EXPECT_EQ(a.GetCount(), 2);
    a.LoadFromText(lflf);
    EXPECT_EQ(a.GetCount(), 4);
    XString saved;
    a.SaveToText(saved);
    // The two empty entries at the end leave no trace in the text, so a list with trailing empty
    // strings does not come back whole from SaveToText.
    EXPECT_STREQ(saved.getUtf8(), "a\r\nb");

    ArrayRef s;
    XString x1 = xs("a"), x2 = xs(""), x3 = xs("bc");
    s.a->Append(x1);
    s.a->Append(x2);
    s.a->Append(x3);
    XString ser;
    s.a->Serialize(ser);
    // Each string is Base64 on its own and commas separate them; the empty string shows as nothing
    // between two commas.
    EXPECT_STREQ(ser.getUtf8(), "YQ==,,YmM=");
    ArrayRef long100;
    XString letters = xs(std::string(100, 'q').c_str());
    long100.a->Append(letters);
    XString ser100;
    long100.a->Serialize(ser100);
    // 100 bytes make 34 Base64 groups, or 136 characters. The other two carry no data, and
    // AppendSerialized must pass over them to restore the string.
    EXPECT_EQ(std::string(ser100.getUtf8()).size(), 138u);
    ArrayRef back;
    back.a->AppendSerialized(ser100);
    EXPECT_EQ(strings(*back.a), (std::vector<std::string>{std::string(100, 'q')}));
    ArrayRef e;
    XString emptySer;
    e.a->Serialize(emptySer);
    EXPECT_STREQ(emptySer.getUtf8(), "");
    e.a->AppendSerialized(emptySer);
    EXPECT_EQ(e.a->GetCount(), 0);
}

TEST(ClsStringArray, Files)
{
    TempPath tmp;
    XString path = xs(tmp.path.c_str());
    ArrayRef ref;
    ClsStringArray &a = *ref.a;
    // Makes the saved files use a bare LF as line end.
    a.put_Crlf(false);
    XString s1 = xs("a"), s2 = xs(""), s3 = xs("b");
    a.Append(s1);
    a.Append(s2);
    a.Append(s3);
    EXPECT_TRUE(a.SaveToFile(path));
    EXPECT_EQ(fileText(tmp.path), "a\n\nb\n");
    XString cs = xs("iso-8859-1");
    XString eacute = xs("\xC3\xA9");
    a.Append(eacute);
    EXPECT_TRUE(a.SaveToFile2(path, cs));
    // SaveToFile ended the last line, but SaveToFile2 puts line ends only between entries. The
    // reload below must therefore take an unterminated last line as an entry.
    EXPECT_EQ(fileText(tmp.path), "a\n\nb\n\xE9");
    ArrayRef r;
    EXPECT_TRUE(r.a->LoadFromFile2(path, cs));
    EXPECT_EQ(strings(*r.a), (std::vector<std::string>{"a", "", "b", "\xC3\xA9"}));
}

// A file whose byte-order mark made it UTF-8 is not converted a second time.
TEST(ClsStringArray, LoadFromFileConvertsOnce)
{
    // Decides how the file without a byte-order mark is read; in 1252 the byte E9 is the accented
    // e.
    PsdkWin32::setAnsiCodePage(1252);
    TempPath bom, ansi, utf16;
    {
        // The literal is split after the mark because the c of the next word is a hex digit and
        // would join the escape. Each temporary stream closes at the end of its statement, so the
        // bytes are on disk before loading.
        std::ofstream(bom.path, std::ios::binary) << "\xEF\xBB\xBF" "caf\xC3\xA9\r\nx";
        std::ofstream(ansi.path, std::ios::binary) << "caf\xE9\r\nx";
        // The s suffix keeps the NUL bytes; as a plain C string the text would stop after the
        // first c.
        std::ofstream(utf16.path, std::ios::binary) << "\xFF\xFE" "c\0a\0f\0\xE9\0\n\0x\0"s;
    }
    for (const auto *p : {&bom, &ansi, &utf16}) {
        ArrayRef ref;
        XString path = xs(p->path.c_str());
        EXPECT_TRUE(ref.a->LoadFromFile(path));
        // Reading the UTF-8 bytes C3 A9 as 1252 once more would give C3 83 C2 A9, and the
        // comparison would fail.
        EXPECT_EQ(strings(*ref.a), (std::vector<std::string>{"caf\xC3\xA9", "x"})) << p->path;
    }
    PsdkWin32::setAnsiCodePage(0);
}

// The operations the library keeps for its own callers.
TEST(ClsStringArray, InternalOperations)
{
    ArrayRef ref;
    ClsStringArray &a = *ref.a;
    a.put_Unique(true);
    // This path prepares the text like Append does, so the LF is stored as CRLF; compare entry 0
    // with the raw entries 1 and 2 below.
    EXPECT_TRUE(a.appendBytes("x\ny", 3));
    StringBuffer raw;
    raw.append("x\ny");
    EXPECT_TRUE(a.appendSbRaw(raw)); // not prepared, and no longer unique
    EXPECT_FALSE(a.get_Unique());
    EXPECT_TRUE(a.appendSbRaw(raw));
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_STREQ(a.getCStr(0), "x\r\ny");
    EXPECT_STREQ(a.getCStr(1), "x\ny");
    EXPECT_STREQ(a.getCStr(2), "x\ny");
    EXPECT_EQ(a.getCStr(3), nullptr);
    EXPECT_EQ(a.getCStr(-1), nullptr);
    a.Clear();

    PsdkWin32::setAnsiCodePage(1252);
    EXPECT_TRUE(a.appendAnsi("caf\xE9"));
    PsdkWin32::setAnsiCodePage(0);
    EXPECT_FALSE(a.appendAnsi(nullptr));
    ExtPtrArraySb more;
    more.appendSb(StringBuffer::createNew());
    more.sbAt(0)->append("two");
    more.appendSb(StringBuffer::createNew());
    more.sbAt(1)->append("three");
    EXPECT_TRUE(a.appendSbs(more));
    // The list is read after these buffers are deleted, so appendSbs must have copied their text,
    // and the caller remains their owner.
    for (int32_t i = 0; i < more.getSize(); ++i)
        StringBuffer::deleteSb(more.sbAt(i));
    EXPECT_EQ(strings(a), (std::vector<std::string>{"caf\xC3\xA9", "two", "three"}));

    StringBuffer sb;
    sb.append(">");
    // The entry is appended behind the existing text, and the failing call after it leaves the
    // buffer untouched.
    EXPECT_TRUE(a.getStringSb(1, sb));
    EXPECT_STREQ(sb.getString(), ">two");
    EXPECT_FALSE(a.getStringSb(5, sb));
    EXPECT_STREQ(sb.getString(), ">two");

    XString joined;
    EXPECT_TRUE(a.join(", ", joined));
    EXPECT_STREQ(joined.getUtf8(), "caf\xC3\xA9, two, three");
    ArrayRef none;
    // An empty list joins to an empty string with success, replacing the earlier result.
    EXPECT_TRUE(none.a->join(",", joined));
    EXPECT_STREQ(joined.getUtf8(), "");

    StringBuffer found;
    // Looks for an entry that occurs inside the given text. With case respected, three does not
    // match THREE, so two is the answer.
    EXPECT_TRUE(a.findSubstringOf("one, THREE, two", true, found));
    EXPECT_STREQ(found.getString(), "two");
    EXPECT_TRUE(a.findSubstringOf("one, THREE", false, found));
    EXPECT_STREQ(found.getString(), "three");
    // Emptied so that the size check at the end proves that the failing calls write nothing.
    found.weakClear();
    EXPECT_FALSE(a.findSubstringOf("one, THREE", true, found));
    EXPECT_FALSE(a.findSubstringOf(nullptr, false, found));
    EXPECT_EQ(found.getSize(), 0u);
}

// A list is also a string consumer that takes nothing in, and goes through either base.
TEST(ClsStringArray, BasesAndClassId)
{
    ClsStringArray *a = ClsStringArray::createNew();
    ASSERT_NE(a, nullptr);
    StringConsumer &consumer = *a;
    consumer.consumeString("ignored");
    EXPECT_EQ(a->GetCount(), 0);
    EXPECT_EQ(a->classId(), ClsStringArray::kClassId);
    // Releasing through the base gives up the reference from createNew, so the list must not be
    // used afterwards.
    ClsBase *base = a;
    base->release();
}

TEST(ClsStringArray, LoadFromFileUtf8LogsNoResult)
{
    TempPath tmp;
    std::ofstream(tmp.path, std::ios::binary) << "\xEF\xBB\xBF" "a\r\n\xC3\xA9\r\n";
    ArrayRef ref;
    LogNull log;
    EXPECT_TRUE(ref.a->loadFromFileUtf8(tmp.path.c_str(), log));
    EXPECT_EQ(strings(*ref.a), (std::vector<std::string>{"a", "\xC3\xA9"}));
    EXPECT_FALSE(ref.a->loadFromFileUtf8((tmp.path + ".none").c_str(), log));
    EXPECT_FALSE(ref.a->loadFromFileUtf8(nullptr, log));
    // Both failing loads leave the entries of the first one in place.
    EXPECT_EQ(ref.a->GetCount(), 2);
    StringBuffer logged;
    // Two calls have just failed, yet the list's own log must not say so: this method reports
    // through its return value and the log passed in.
    ref.a->log().getText(logged);
    EXPECT_EQ(std::string(logged.getString()).find("Failed."), std::string::npos);
}
