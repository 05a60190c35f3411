#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/ZdString.h"
#include "api/ZdStringArray.h"
#include "api/ZdTask.h"
#include "core/tasks/ClsTask.h"
#include "text/ClsStringArray.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> entries(ZdStringArray &a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.get_Count(); ++i)
        out.emplace_back(a.strAt(i));
    return out;
}

ZdStringArray &filled(ZdStringArray &a, std::initializer_list<const char *> items)
{
    for (const char *s : items)
        a.Append(s);
    return a;
}

// A list wrapper whose implementation is gone, as when it could not be made.
struct Bare : ZdStringArray {
    Bare() { m_core.detach(); }
};

} // namespace

// Each kind of member leaves the last-call flag its own way: from the
// result, false whatever the answer, or true.
TEST(ZdStringArray, EachMemberKindSetsTheFlagItsWay)
{
    ZdStringArray a;
    filled(a, {"one", "two"});
    ZdString out;
    const struct {
        const char *name;
        std::function<void()> call;
        bool flag;
    } cases[] = {
        {"Append", [&] { a.Append("three"); }, true},
        {"StrAt out of range", [&] { a.StrAt(9, out); }, false},
        {"Contains found", [&] { EXPECT_TRUE(a.Contains("one")); }, false},
        {"FindStr found", [&] { EXPECT_EQ(a.FindStr("two", 0), 1); }, false},
        {"FindFirstMatch", [&] { EXPECT_EQ(a.FindFirstMatch("t*", 0), 1); }, false},
        {"GetStringLength", [&] { EXPECT_EQ(a.GetStringLength(0), 3); }, false},
        {"RemoveAt", [&] { EXPECT_TRUE(a.RemoveAt(2)); }, false},
        {"Sort", [&] { a.Sort(true); }, true},
        {"InsertAt past the end", [&] { a.InsertAt(99, "x"); }, true},
        {"Clear", [&] { a.Clear(); }, true},
        {"Pop of an empty list", [&] { EXPECT_FALSE(a.Pop(out)); }, false},
    };
    for (const auto &c : cases) {
        a.put_LastCallSucceeded(!c.flag);
        c.call();
        EXPECT_EQ(a.get_LastCallSucceeded(), c.flag) << c.name;
    }
}

TEST(ZdStringArray, SwitchesActOnTheStoredStrings)
{
    ZdStringArray a;
    EXPECT_FALSE(a.get_Unique());
    EXPECT_FALSE(a.get_Trim());
    EXPECT_TRUE(a.get_Crlf());
    filled(a, {"  padded  ", "a\nb"});
    EXPECT_EQ(entries(a), (std::vector<std::string>{"  padded  ", "a\r\nb"}));
    a.put_Trim(true);
    a.put_Trim(true);
    a.put_Crlf(false);
    EXPECT_EQ(entries(a), (std::vector<std::string>{"padded", "a\nb"}));

    a.put_Unique(true);
    EXPECT_TRUE(a.Append("padded"));
    EXPECT_EQ(a.get_Count(), 2);
    EXPECT_EQ(a.get_Length(), a.get_Count());
}

TEST(ZdStringArray, ReadsEditsAndSortsInOrder)
{
    ZdStringArray a;
    filled(a, {"b", "c"});
    a.Prepend("a");
    a.InsertAt(1, "ab");
    a.ReplaceAt(3, "z");
    EXPECT_EQ(entries(a), (std::vector<std::string>{"a", "ab", "b", "z"}));
    EXPECT_STREQ(a.getString(1), "ab");
    EXPECT_STREQ(a.string(1), "ab");
    EXPECT_EQ(a.strAt(4), nullptr);
    EXPECT_STREQ(a.lastString(), "z");
    a.Sort(false);
    EXPECT_EQ(entries(a), (std::vector<std::string>{"z", "b", "ab", "a"}));
    EXPECT_STREQ(a.pop(), "a");
    a.Remove("b");
    EXPECT_EQ(entries(a), (std::vector<std::string>{"z", "ab"}));
    a.SplitAndAppend("x--y", "--");
    EXPECT_EQ(entries(a), (std::vector<std::string>{"z", "ab", "x", "y"}));

    ZdStringArray other;
    filled(other, {"ab", "new"});
    a.Subtract(other);
    EXPECT_EQ(entries(a), (std::vector<std::string>{"z", "x", "y"}));
    a.Union(other);
    EXPECT_EQ(entries(a), (std::vector<std::string>{"z", "x", "y", "ab", "new"}));
    Bare gone;
    a.put_LastCallSucceeded(true);
    a.Union(gone);
    EXPECT_FALSE(a.get_LastCallSucceeded());
    EXPECT_EQ(a.get_Count(), 5);
}

TEST(ZdStringArray, TextFilesAndTheSerialisedFormRoundTrip)
{
    zdtest::TempDir dir;
    ZdStringArray a;
    filled(a, {"comma, inside", "plain", ""});
    const std::string serial = a.serialize();
    ZdStringArray back;
    ASSERT_TRUE(back.AppendSerialized(serial.c_str()));
    EXPECT_EQ(entries(back), entries(a));

    const std::string path = dir.file("sub/list.txt");
    ASSERT_TRUE(a.SaveToFile(path.c_str()));
    ZdStringArray loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    EXPECT_STREQ(loaded.strAt(0), "comma, inside");
    EXPECT_TRUE(a.SaveNthToFile(1, dir.file("nth").c_str()));
    EXPECT_FALSE(a.SaveNthToFile(7, dir.file("none").c_str()));
    EXPECT_FALSE(loaded.LoadFromFile(dir.file("missing").c_str()));

    ZdStringArray lines;
    lines.LoadFromText("x\r\ny\r\n");
    EXPECT_EQ(entries(lines), (std::vector<std::string>{"x", "y"}));
    EXPECT_STREQ(lines.saveToText(), "x\r\ny");
}

TEST(ZdStringArray, AdoptsTheListOfAFinishedTask)
{
    ClsStringArray *list = ClsStringArray::createNew();
    XString text;
    text.setFromUtf8("from the task");
    list->Append(text);
    ClsTask *task = ClsTask::createNew();
    task->setResultObject(list);
    ZdTask wrapper;
    wrapper.attachTask(task);

    ZdStringArray adopted;
    ASSERT_TRUE(adopted.adoptTaskResult(wrapper));
    EXPECT_EQ(adopted.getImpl(), static_cast<ClsBase *>(list));
    EXPECT_STREQ(adopted.strAt(0), "from the task");
    adopted.LoadFromFile("/no/such/file");
    EXPECT_NE(std::string(adopted.lastLogText()).find("LoadFromFile"), std::string::npos);

    ZdTask empty;
    ZdStringArray keeps;
    ClsBase *held = keeps.getImpl();
    EXPECT_FALSE(keeps.adoptTaskResult(empty));
    EXPECT_EQ(keeps.getImpl(), held);
}

TEST(ZdStringArray, WithoutAListEverythingAnswersNeutrally)
{
    Bare a;
    ZdString out;
    EXPECT_EQ(a.get_Count(), 0);
    EXPECT_EQ(a.get_Length(), 0);
    a.put_Trim(true);
    EXPECT_FALSE(a.get_Trim());
    a.put_Unique(true);
    EXPECT_FALSE(a.get_Unique());
    a.put_Crlf(true);
    EXPECT_FALSE(a.get_Crlf());
    EXPECT_FALSE(a.Append("x"));
    EXPECT_EQ(a.FindStr("x", 0), -1);
    EXPECT_EQ(a.FindFirstMatch("*", 0), -1);
    EXPECT_EQ(a.GetStringLength(0), -1);
    EXPECT_EQ(a.strAt(0), nullptr);
    EXPECT_FALSE(a.Serialize(out));
    a.Clear();
    a.resetContent();
}
