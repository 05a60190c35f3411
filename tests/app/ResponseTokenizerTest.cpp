// The tokenizer of the server's answers and the file-list model it fills.
#include "AppTestSupport.h"

#include "app/FileList.h"
#include "app/ResponseTokenizer.h"

#include <gtest/gtest.h>

namespace {

// Plain vectors, which the test framework can compare and print.
std::vector<std::wstring> values(const CStringArray &array)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < array.GetSize(); ++i)
        out.push_back(array[i].str());
    return out;
}

// The array pass puts a comma between brackets that meet as [{, }] or ]}, and the quote pass puts
// one before and one after a quoted string. Brackets inside a quoted value, as in "[{a}]", get
// none. The quote pass also leaves off the last character of its input: } alone gives an empty
// result, and {"a":[1]} ends at the ].
TEST(ResponseTokenizer, PassesPutCommasAroundBracketsAndQuotes)
{
    struct Case {
        std::string_view in, arrays, quotes;
    };
    const Case cases[] = {
        {"", "", ""},
        {"}", "}", ""},
        {R"([{"a":1}])", R"([,{"a":1},])", R"([{,"a",:1})"},
        {R"({"a":[1]})", R"({"a":[1],})", R"({,"a",:[1])"},
        {R"({"l":[{"x":"y"},{"x":"z"}]})", R"({"l":[,{"x":"y"},{"x":"z"},],})", R"({,"l",:[{,"x",:,"y",},{,"x",:,"z",}])"},
        {R"({"l":[{"x":"[{a}]"}]})", R"({"l":[,{"x":"[{a}]"},],})", R"({,"l",:[{,"x",:,"[{a}]",}])"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InsertArrayCommas(c.in), c.arrays) << c.in;
        EXPECT_EQ(InsertQuoteCommas(c.in), c.quotes) << c.in;
        // The inputs are ASCII, so widening them character by character is exact and the wide
        // versions must give the same text.
        std::u16string wide(c.in.begin(), c.in.end());
        std::string arrays(c.arrays), quotes(c.quotes);
        EXPECT_EQ(InsertArrayCommasW(wide), std::u16string(arrays.begin(), arrays.end()));
        EXPECT_EQ(InsertQuoteCommasW(wide), std::u16string(quotes.begin(), quotes.end()));
    }
}

TEST(ResponseTokenizer, ExtractsOneMemberOfEveryObject)
{
    struct Case {
        const char *name;
        std::string_view answer;
        const char *member;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"example name", R"({"countryList":[{"name":"Korea","code":"KR"}]})", "name", {L"Korea"}},
        {"example code", R"({"countryList":[{"name":"Korea","code":"KR"}]})", "code", {L"KR"}},
        {"three objects in order", R"({"countryList":[{"name":"A"},{"name":"B"},{"name":"C"}]})", "name", {L"A", L"B", L"C"}},
        {"null and empty", R"({"countryList":[{"name":null},{"name":""}]})", "name", {L" ", L" "}},
        {"spaces and lines", "{ \"countryList\" : [\r\n { \"name\" : \"Korea\" } ]\n}", "name", {L"Korea"}},
        {"member order", R"({"countryList":[{"code":"KR","name":"Korea"}]})", "name", {L"Korea"}},
        {"backslashes removed", R"({"countryList":[{"name":"a\\b"}]})", "name", {L"ab"}},
        // Change notes are sentences: blanks, colons and commas stay in a quoted value.
        {"blanks and colons in a value", R"({"countryList":[{"name":"St Andrews: Old"}]})", "name", {L"St Andrews: Old"}},
        {"a sentence as a value", R"({"FileList":[{"verdiff":"GW1: new tees on holes 3, 7"},{"verdiff":"TK1: first survey"}]})",
         "verdiff", {L"GW1: new tees on holes 3, 7", L"TK1: first survey"}},
        {"braces and brackets in a value", R"({"countryList":[{"name":"a } ] { b","code":"X"},{"name":"c"}]})", "name",
         {L"a } ] { b", L"c"}},
        {"unquoted value before a brace", R"({"countryList":[{"name":null},{"name":"B"}]})", "name", {L" ", L"B"}},
        {"escaped quote ends the value", R"({"countryList":[{"name":"a\"b"}]})", "name", {L"a"}},
        {"bare escapes decode", R"({"countryList":[{"name":\uD55C\uAD6D,"code":"KR"}]})", "name", {L"한국"}},
        {"quoted escapes lose backslashes", R"({"countryList":[{"name":"\uD55C"}]})", "name", {L"uD55C"}},
        {"surrogate pair", R"({"countryList":[{"name":\uD83C\uDFCC}]})", "name", {L"\U0001F3CC"}},
        {"missing member runs into the next object", R"({"countryList":[{"name":"A"},{"code":"B","name":"C"}]})",
         "code", {L"B"}},
        {"cut off inside the array", R"({"countryList":[{"name":"A"},{"na)", "name", {L"A"}},
        {"empty array", R"({"countryList":[]})", "name", {}},
        {"no such array", R"({"other":[{"name":"A"}]})", "name", {L"before"}},
        {"numbers", R"({"FileList":[{"filemaxver":12}]})", "filemaxver", {L"12"}},
    };
    for (const Case &c : cases) {
        CStringArray out;
        // An expected value of "before" marks the case without the array: the output is filled
        // beforehand and must come back unchanged.
        if (c.expected == std::vector<std::wstring>{L"before"})
            out.Add(L"before");
        std::string_view member = c.member;
        std::string_view array = member == "filemaxver" || member == "verdiff" ? "FileList" : "countryList";
        ExtractAnswerMember(c.answer, array, c.member, out);
        EXPECT_EQ(values(out), c.expected) << c.name;
    }
}

// Builds an answer with the given number of objects, whose ctcode counts up from 1000 so that a
// test can tell them apart; filler is added to each object's change note.
std::string fileListAnswer(int entries, const char *filler = "")
{
    std::string answer = R"({"FileList":[)";
    for (int i = 0; i < entries; ++i) {
        if (i)
            answer += ',';
        answer += R"({"wdcode":"KR","ctcode":")" + std::to_string(1000 + i) +
                  R"(","filetype":"L","filetypesub":null,"filepath":"/db/KR/","filemaxver":"12","verdiff":"note )" +
                  std::string(filler) + "\"}";
    }
    return answer + "]}";
}

// The old fixed buffers are gone: answers up to the requests' response limit
// are read whole, and one byte past it is refused whole.
TEST(FileListModel, AnswersUpToTheLimitAreReadAndLargerOnesRefused)
{
    const int entries = 3;
    std::string answer = fileListAnswer(entries);
    // The answer ends in the four characters "}]}, so this point is just before the closing quote
    // of the last change note. Padding there brings the answer to exactly the limit and keeps its
    // structure whole.
    answer.insert(answer.size() - 4, kMaxAnswerBytes - answer.size(), 'x');
    ASSERT_EQ(answer.size(), kMaxAnswerBytes);

    FileList list;
    ASSERT_TRUE(ReadFileListAnswer(answer, list));
    EXPECT_EQ(list.Count(), entries);
    for (const CStringArray *array : {&list.ctcode, &list.filetype, &list.filetypesub, &list.filepath,
                                      &list.filemaxver, &list.verdiff})
        EXPECT_EQ(array->GetSize(), entries);
    EXPECT_EQ(list.filetypesub[0], CString(L" "));
    EXPECT_EQ(list.ctcode[entries - 1], CString(std::to_wstring(1000 + entries - 1)));

    // One byte more, at the same point, makes the answer too long. The list still holds the three
    // entries from before, so a count of 0 shows that a refusal empties it.
    answer.insert(answer.size() - 4, "x");
    EXPECT_FALSE(ReadFileListAnswer(answer, list));
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileListModel, ObjectsLackingMembersAreRefused)
{
    FileList list;
    // The second object has no ctcode, so wdcode would get two values and ctcode one, and the same
    // index would no longer mean the same file.
    EXPECT_FALSE(ReadFileListAnswer(R"({"FileList":[{"wdcode":"KR","ctcode":"1"},{"wdcode":"JP"}]})", list));
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileListModel, CountryAndChangeNoteAnswers)
{
    CStringArray names, codes;
    EXPECT_TRUE(ReadCountryListAnswer(R"({"countryList":[{"name":"Korea","code":"KR"},{"name":"Japan","code":"JP"}]})",
                                      names, codes));
    EXPECT_EQ(values(names), (std::vector<std::wstring>{L"Korea", L"Japan"}));
    EXPECT_EQ(values(codes), (std::vector<std::wstring>{L"KR", L"JP"}));
    EXPECT_FALSE(ReadCountryListAnswer(std::string(kMaxAnswerBytes + 1, ' '), names, codes));

    CStringArray texts;
    // Notes are added after what the array already holds, and an empty note is left out, so "kept"
    // stays first and three notes add two.
    texts.Add(L"kept");
    EXPECT_TRUE(ReadVersionDiffAnswer(R"({"FileList":[{"verdiff":"new-holes"},{"verdiff":""},{"verdiff":"greens"}]})", texts));
    EXPECT_EQ(values(texts), (std::vector<std::wstring>{L"kept", L"new-holes", L"greens"}));
    EXPECT_FALSE(ReadVersionDiffAnswer(std::string(kMaxAnswerBytes + 1, ' '), texts));
}

} // namespace
