// The update-server requests as the server records them: the JSON bodies (read
// by Python's json, with values from the server's own answers escaped), the
// header set of the JSON requests, the answer limit, and the test upload.
#include "AppTestSupport.h"
#include "DialogReadout.h"
#include "UpdatePeer.h"

#include "app/DeviceState.h"
#include "app/FileList.h"
#include "app/LinkscoutManagerDlg.h"
#include "app/UpdateRequests.h"
#include "tests/support/PythonPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using apptest::MessageBoxRecorder;
using apptest::ScopedEnv;
using apptest::TempFolder;
using apptest::UpdatePeer;
using Members = apptest::JsonMembers;

// Compared as whole texts, so the order of the members counts, and so does the quoting: loadcnt is
// a bare number, while the version goes in as the int 10 and comes out as the string "10".
TEST(UpdateRequestBodies, FixedTextsOfTheProtocol)
{
    EXPECT_EQ(CountryListRequest(), R"({"txcode":"TX0050","page":"1"})");
    EXPECT_EQ(CountryChoiceRequest("KR"), R"({"txcode":"TX0051","page":"1","countryCode":"KR"})");
    EXPECT_EQ(FileListRequest("KR"), R"({"txcode":"TX0054","page":"1","loadcnt":1000,"countryCode":"KR"})");
    EXPECT_EQ(VersionDiffRequest("KR", "0001", 10),
              R"({"txcode":"TX0055","page":"1","loadcnt":1000,"countryCode":"KR","regionCode":"0001","sversion":"10"})");
    EXPECT_EQ(RegionFilesRequest(),
              R"({"txcode":"TX0052","page":"1","loadcnd":"100","countryCode":"KOR","regionCode":"GWD"})");
}

// Values that would end the string, break the object or the line if sent as
// they are; each comes out of the JSON reader unchanged.
TEST(UpdateRequestBodies, HostileValuesAreEscaped)
{
    // The second value would add another txcode member if it were pasted in raw. The fourth is
    // split into two literals because "\x01be" would be read as one longer hex escape. The fifth
    // is Korean text in UTF-8, and the empty value must still produce its member.
    const std::string values[] = {
        "K\"R",
        "\",\"txcode\":\"TX9999",
        "back\\slash\\",
        "nul\x01" "bell\x07 tab\t line\n cr\r",
        "\xED\x95\x9C\xEA\xB5\xAD",
        "}]{[",
        "",
    };
    std::vector<std::string> bodies;
    for (const std::string &v : values) {
        bodies.push_back(CountryChoiceRequest(v));
        bodies.push_back(FileListRequest(v));
        bodies.push_back(VersionDiffRequest(v, v + "-region", -7));
    }
    // One Python run reads all the bodies. Each value has added three of them in a fixed order, so
    // value i owns the entries 3i to 3i + 2; for the fourth value these are 9, 10 and 11.
    std::vector<Members> parsed = apptest::jsonMembers(bodies);
    // Asserted rather than expected, since the loop below indexes by this size.
    ASSERT_EQ(parsed.size(), bodies.size());
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string &v = values[i];
        SCOPED_TRACE("value " + std::to_string(i));
        // Whole maps are compared, so a member smuggled in by a value fails the test just as a
        // changed value does. The reader gives numbers as text, hence "1000" for loadcnt.
        EXPECT_EQ(parsed[3 * i], (Members{{"txcode", "TX0051"}, {"page", "1"}, {"countryCode", v}}));
        EXPECT_EQ(parsed[3 * i + 1], (Members{{"txcode", "TX0054"}, {"page", "1"}, {"loadcnt", "1000"}, {"countryCode", v}}));
        EXPECT_EQ(parsed[3 * i + 2], (Members{{"txcode", "TX0055"}, {"page", "1"}, {"loadcnt", "1000"}, {"countryCode", v},
                                              {"regionCode", v + "-region"}, {"sversion", "-7"}}));
    }
}

// A model-2 device in a folder and the dialog open on it, talking to the peer.
class DialogRequests : public ::testing::Test {
protected:
    DialogRequests() : root("requests-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // The device state outlives a single test, so each one starts from a fresh value.
        theDevice() = DeviceState{};
        // Three digits and 1021 NUL bytes make a file of 1024 bytes.
        root.write("Linkscou/App/AppVer.txt", std::string("100") + std::string(1021, '\0'));
        // The name carries what the version request later reports: country KR, region 0001 and
        // version 10.
        root.write("Linkscou/DB/KR/KR0001_L.010", "course");
        root.makeFolder("Linkscou/Font");
        root.makeFolder("Linkscou/Image");
    }

    // The order matters: the peer has a port only once it is started, the variable needs that
    // port, and creating the dialog already sends the country list request. A failed assertion
    // leaves only this function, not the calling test.
    void open(const std::vector<std::string> &answers)
    {
        ASSERT_TRUE(peer.start(answers));
        server.emplace(std::initializer_list<std::pair<const char *, std::optional<std::string>>>{
            {"LINKSCOUT_SERVER", peer.host()}});
        ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
    }

    // Members are built in this order and destroyed in reverse. The folder must therefore come
    // before env, which uses its path, and the dialog comes last so that it goes away while the
    // peer and the settings still exist.
    TempFolder root;
    ScopedEnv env{{"LINKSCOUT_DRIVES", apptest::driveSetting({{'E', root.path().string()}})},
                  {"LC_ALL", "en_US.UTF-8"}, {"http_proxy", std::nullopt}};
    // Stays empty until open() knows the peer's port.
    std::optional<ScopedEnv> server;
    MessageBoxRecorder boxes;
    UpdatePeer peer;
    CLinkscoutManagerDlg dialog;
};

// The first entry offers version 12 of the course file that the device holds as version 10, which
// leads to the version request. The second, with an empty verdiff, is behind the "System File
// Update" row.
constexpr const char *kFileList = R"({"FileList":[
    {"wdcode":"KR","ctcode":"0001","filetype":"L","filetypesub":null,"filepath":"/db/KR/","filemaxver":"12","verdiff":"x"},
    {"wdcode":"KR","ctcode":"","filetype":"C","filetypesub":"I","filepath":"/sys/","filemaxver":"3","verdiff":""}]})";

TEST_F(DialogRequests, StartAndCountryChoiceAsTheServerRecordsThem)
{
    // The code of the second country is quote, comma, quote once its escapes are decoded.
    open({apptest::jsonAnswer(R"({"countryList":[{"name":"Korea","code":"KR"},)"
                              R"({"name":"Odd","code":\u0022\u002c\u0022}]})"),
          apptest::jsonAnswer("{}"), apptest::jsonAnswer(kFileList),
          apptest::jsonAnswer(R"({"FileList":[{"verdiff":"New-greens"},{"verdiff":null},{"verdiff":"Bunkers"}]})")});
    // The prompt takes row 0, so the countries start at index 1.
    EXPECT_EQ(apptest::countryLines(dialog), (std::vector<std::wstring>{L"Please select country...", L"Korea", L"Odd"}));
    EXPECT_EQ(static_cast<CComboBox &>(*dialog.GetDlgItem(IDC_COMBO_COUNTRY)).GetCurSel(), 0);

    apptest::chooseCountry(dialog, 1);
    EXPECT_EQ(dialog.CurrentCountryCode(), CString(L"KR"));
    // The rows come from the fourth answer, not from the "x" in the file list, and its null
    // verdiff leaves no row. The last row counts one file to update, although the list has two
    // entries.
    EXPECT_EQ(apptest::updateListRows(dialog), (std::vector<std::wstring>{L"New-greens", L"Bunkers", L"System File Update",
                                                     L"골프장 정보 업데이트할 파일 갯수 : 1"}));
    // The four answers are used up by now, so the requests of this choice get the last one again.
    apptest::chooseCountry(dialog, 2);

    std::vector<Members> bodies = apptest::jsonMembers(peer.postedBodies());
    const std::string odd = "\",\"";
    std::vector<Members> expected = {
        {{"txcode", "TX0050"}, {"page", "1"}},
        {{"txcode", "TX0051"}, {"page", "1"}, {"countryCode", "KR"}},
        {{"txcode", "TX0054"}, {"page", "1"}, {"loadcnt", "1000"}, {"countryCode", "KR"}},
        {{"txcode", "TX0055"}, {"page", "1"}, {"loadcnt", "1000"}, {"countryCode", "KR"}, {"regionCode", "0001"},
         {"sversion", "10"}},
        {{"txcode", "TX0051"}, {"page", "1"}, {"countryCode", odd}},
        {{"txcode", "TX0054"}, {"page", "1"}, {"loadcnt", "1000"}, {"countryCode", odd}},
    };
    // Only the first six requests are fixed. Whatever the repeated last answer may lead to after
    // them is cut off before the comparison.
    ASSERT_GE(bodies.size(), expected.size());
    bodies.resize(expected.size());
    EXPECT_EQ(bodies, expected);

    for (const std::string &request : peer.requests("POST")) {
        EXPECT_EQ(enginetest::loggedField(request, "target"), apptest::kEndpoint);
        EXPECT_EQ(enginetest::loggedHeader(request, "content-type"), "application/jsonrequest");
        // Searched for in the raw log line, because the header has to be present with an empty
        // value, while the three below must have no entry at all.
        EXPECT_NE(request.find("\"accept-encoding\": \"\""), std::string::npos) << request;
        for (const char *field : {"accept-charset", "accept-language", "user-agent"})
            EXPECT_EQ(request.find(std::string("\"") + field + "\":"), std::string::npos) << field << " in " << request;
    }
}

// JSON without a charset is UTF-8, and the program hands the library its
// UTF-8 text as UTF-8 whatever the ANSI code page: names show as the server
// wrote them, and a code goes back byte for byte.
class DialogRequestsInAnsiPage : public DialogRequests, public ::testing::WithParamInterface<int> {};

TEST_P(DialogRequestsInAnsiPage, NonAsciiNamesShowAndCodesGoBackUnchanged)
{
    // Set before open(), so the code page is in force when the dialog is created and reads its
    // first answer.
    ScopedEnv page{{"ZANDREL_ANSI_CODEPAGE", std::to_string(GetParam())}};
    // Unlike jsonAnswer, this names no charset, which leaves the choice of encoding to the
    // program.
    auto plainJson = [](const std::string &json) {
        return enginetest::sized("200 OK", json, "Content-Type: application/json\r\n");
    };
    const std::string korea = "\xED\x95\x9C\xEA\xB5\xAD", japan = "\xE6\x97\xA5\xE6\x9C\xAC";
    // Each Korean syllable takes three bytes in UTF-8, so the two halves of korea become the
    // second and fourth syllables of the longer name, giving the four characters expected below.
    const std::string republic = "\xEB\x8C\x80" + korea.substr(0, 3) + "\xEB\xAF\xBC" + korea.substr(3);
    open({plainJson(R"({"countryList":[{"name":")" + republic + R"(","code":")" + korea +
                    R"("},{"name":"Nippon","code":")" + japan + R"("}]})"),
          plainJson(R"({"result":"OK"})"), plainJson(R"({"FileList":[]})")});
    EXPECT_EQ(apptest::countryLines(dialog),
              (std::vector<std::wstring>{L"Please select country...", L"\uB300\uD55C\uBBFC\uAD6D", L"Nippon"}));
    apptest::chooseCountry(dialog, 1);
    EXPECT_EQ(dialog.CurrentCountryCode(), CString(L"\uD55C\uAD6D"));
    apptest::chooseCountry(dialog, 2);
    EXPECT_EQ(dialog.CurrentCountryCode(), CString(L"\u65E5\u672C"));

    std::vector<std::string> bodies = peer.postedBodies();
    // One country list request, then two requests for each of the two choices. The empty FileList
    // gives no file to compare, so no version request follows.
    ASSERT_EQ(bodies.size(), 5u);
    EXPECT_EQ(bodies[1], R"({"txcode":"TX0051","page":"1","countryCode":")" + korea + R"("})");
    EXPECT_EQ(bodies[2], R"({"txcode":"TX0054","page":"1","loadcnt":1000,"countryCode":")" + korea + R"("})");
    EXPECT_EQ(bodies[3], R"({"txcode":"TX0051","page":"1","countryCode":")" + japan + R"("})");
    EXPECT_EQ(bodies[4], R"({"txcode":"TX0054","page":"1","loadcnt":1000,"countryCode":")" + japan + R"("})");
}

// Pages such as 1252 and 437 have no Korean or Japanese characters, so a detour through the ANSI
// page would lose the names there. The generated test names, such as Cp949, contain only letters
// and digits, as the test library requires.
INSTANTIATE_TEST_SUITE_P(Pages, DialogRequestsInAnsiPage, ::testing::Values(65001, 949, 932, 936, 1252, 437),
                         [](const auto &info) { return "Cp" + std::to_string(info.param); });

TEST_F(DialogRequests, AnAnswerAboveSixteenMebibytesIsNoAnswer)
{
    const std::string countries = R"({"countryList":[{"name":"Korea","code":"KR"}]})";
    // Grows the answer to exactly size bytes and keeps it valid JSON by inserting a member before
    // the closing brace. The 9 counts the characters around the padding: eight in front and the
    // closing quote. With 46 bytes of countries, size must be at least 55, or the unsigned
    // subtraction wraps.
    auto padded = [&](size_t size) {
        std::string answer = countries;
        answer.insert(answer.size() - 1, ",\"pad\":\"" + std::string(size - countries.size() - 9, 'p') + "\"");
        EXPECT_EQ(answer.size(), size);
        return answer;
    };
    // The first answer is one byte too long and the second is exactly at the limit, so together
    // they pin the boundary.
    open({apptest::jsonAnswer(padded(kMaxAnswerBytes + 1)), apptest::jsonAnswer(padded(kMaxAnswerBytes))});
    EXPECT_EQ(apptest::countryLines(dialog), std::vector<std::wstring>{L"Please select country..."});

    // The same request again gets the answer at the limit, which is read.
    dialog.RequestCountryList();
    EXPECT_EQ(apptest::countryLines(dialog), (std::vector<std::wstring>{L"Please select country...", L"Korea"}));
    // Two requests in all show that the oversized answer was not asked for again until the test
    // did so itself.
    EXPECT_EQ(peer.requests("POST").size(), 2u);
}

TEST_F(DialogRequests, WithoutAServerNothingIsAskedAndTheListStaysEmpty)
{
    // The dialog is created directly and not through open(), so no peer is running. Creation must
    // still succeed and leave the prompt as the only row.
    ScopedEnv none{{"LINKSCOUT_SERVER", ""}};
    ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
    EXPECT_EQ(apptest::countryLines(dialog), std::vector<std::wstring>{L"Please select country..."});
}

TEST(UploadTestFile, PostsOneMultipartFileAfterTheInterimAnswer)
{
    // The explicit length of 16 keeps the NUL byte and what follows it. The line break with two
    // dashes looks like the start of a multipart boundary, and 0xff is not valid UTF-8, so only an
    // upload that treats the file as bytes passes.
    const std::string content = std::string("course\0data\r\n--\xff", 16) + std::string(5000, 'c');
    // UploadTestFile takes no argument, so the file has to lie under the very name that the upload
    // is expected to carry.
    const std::filesystem::path file = "/tmp/KORGW1_L.0002";
    // The temporary stream closes at the end of this statement, so the whole content is on disk
    // before the upload.
    std::ofstream(file, std::ios::binary) << content;
    UpdatePeer peer;
    ASSERT_TRUE(peer.start({apptest::jsonAnswer("{}")},
                           {{"/appsRequest2/Upload_file.php", {enginetest::sized("200 OK", "stored")}}}));
    ScopedEnv env{{"LINKSCOUT_SERVER", peer.host()}, {"http_proxy", std::nullopt}};
    CLinkscoutManagerDlg dialog;
    EXPECT_EQ(dialog.UploadTestFile(), 200);
    std::filesystem::remove(file);

    std::vector<std::string> posts = peer.requests("POST", "/appsRequest2/Upload_file.php");
    // Waiting for the interim answer must not make the server record a second request.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(enginetest::loggedHeader(posts[0], "expect"), "100-continue");
    // Python's email package reads the multipart body.
    std::string program = R"(
import email, hashlib, json, sys
req = json.loads(sys.stdin.read())
raw = ("Content-Type: " + req["headers"]["content-type"] + "\r\n\r\n").encode() + req["body"].encode("latin-1")
msg = email.message_from_bytes(raw)
parts = msg.get_payload()
print(msg.get_content_type(), len(parts))
for p in parts:
    print(p.get_param("name", header="content-disposition"), p.get("Content-Type"),
          hashlib.sha256(p.get_payload(decode=True)).hexdigest())
)";
    // The boundary is in the request's Content-Type header, so the script puts that header back in
    // front of the body before parsing. Content is compared by its SHA-256 digest, which keeps
    // binary data out of the output.
    zdtest::CommandResult parsed = zdtest::runPython(program, posts[0]);
    ASSERT_EQ(parsed.status, 0) << parsed.out;
    zdtest::CommandResult digest =
        zdtest::runPython("import hashlib,sys; print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())", content);
    // Expects a single part, named after the file, with the folder path as its Content-Type. The
    // line break that ends digest.out matches the one that ends the script's last line.
    EXPECT_EQ(parsed.out, "multipart/form-data 1\nKORGW1_L.0002 DBfiles/KOR/GW1 " + digest.out);
}

} // namespace
