// The update server that the end-to-end tests run against, checked with curl
// as its client: the answers of each txcode, the files and their faults, and
// the requests it records.
#include "UpdateServerPeer.h"

#include "tests/support/Command.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using apptest::Fault;
using apptest::ServedFile;
using apptest::UpdateServerPeer;
using zdtest::runCommand;
using zdtest::shellQuote;

// Longer than every cut point in the fault table (10, 1000 and 2000 bytes), so the size of the
// stored file alone tells a broken transfer from a whole one.
const std::string kBody(70000, 'b');

// Each test gets its own server, named after the running test. SetUp describes and starts it; a
// test may call describe() again while the server runs, and the next request must see the new
// description.
class UpdateServerTest : public ::testing::Test {
protected:
    // The description is written before the start, so the first request already has something to
    // answer from. A failed ASSERT here makes googletest skip the test body, and no test runs
    // against a dead server.
    void SetUp() override
    {
        describe({});
        ASSERT_TRUE(server.start(30)) << server.why();
    }

    // Gives the server the same two files each time and varies only the faults and the extra text,
    // which is raw JSON members such as "answers":{...}. Japan is listed as a country but gets no
    // files, which provides the empty-list case.
    void describe(const std::vector<Fault> &faults, const std::string &extra = "")
    {
        ServedFile font{"KOR", "", "C", "T", "/DBfiles/KOR/", "101", "", "Font.101", kBody};
        // The content is six bytes long; the Redirect case below counts on that size.
        ServedFile course{"KOR", "GW1", "L", "", "/DBfiles/KOR/GW1/", "2", "new tees", "KORGW1_L.002", "course"};
        // The "KOR/GW1" entry joins a country and a region code. It supplies the two verdiff lines
        // that TX0055 returns for that pair.
        server.describe({{"Korea", "KOR"}, {"Japan", "JPN"}}, {{"KOR", {font, course}}}, {{"KOR/GW1", {"one", "two"}}},
                        faults, extra);
    }

    // Returns only what curl prints. The time limit keeps a hanging server from blocking the run,
    // and since curl's exit status is dropped, a failed request shows up as an empty answer that
    // the comparison then rejects.
    std::string post(const std::string &body) const
    {
        // shellQuote keeps the double quotes and braces of the JSON away from the shell, and
        // --data-binary both makes this a POST and sends the body unaltered.
        return runCommand("curl -s --max-time 10 --data-binary " + shellQuote(body) + " " +
                          shellQuote(server.url("/appsRequest2/getRegionList.php")))
            .out;
    }

    UpdateServerPeer server{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Answers are compared as text, not as parsed JSON, so the order of members and the spaces after
// colons and commas count too.
TEST_F(UpdateServerTest, AnswersEachTxcodeFromItsDescription)
{
    EXPECT_EQ(post(R"({"txcode":"TX0050","page":"1"})"),
              R"({"countryList": [{"name": "Korea", "code": "KOR"}, {"name": "Japan", "code": "JPN"}]})");
    EXPECT_EQ(post(R"({"txcode":"TX0051","page":"1","countryCode":"KOR"})"), R"({"result": "OK"})");
    std::string files = post(R"({"txcode":"TX0054","page":"1","loadcnt":1000,"countryCode":"KOR"})");
    // The fragment ends with the closing brace, so verdiff also has to be the last member of its
    // entry.
    EXPECT_NE(files.find(R"("filepath": "/DBfiles/KOR/GW1/", "filemaxver": "2", "verdiff": "new tees"})"),
              std::string::npos)
        << files;
    // A known country without files answers with an empty list, not with an error.
    EXPECT_EQ(post(R"({"txcode":"TX0054","page":"1","loadcnt":1000,"countryCode":"JPN"})"), R"({"FileList": []})");
    EXPECT_EQ(post(R"({"txcode":"TX0055","page":"1","countryCode":"KOR","regionCode":"GW1","sversion":"0"})"),
              R"({"FileList": [{"verdiff": "one"}, {"verdiff": "two"}]})");
    // The body is discarded, so the output consists of the status alone. The single quotes keep
    // the shell from touching %{http_code}.
    EXPECT_EQ(runCommand("curl -s -o /dev/null -w '%{http_code}' --data-binary 'not json' " +
                         shellQuote(server.url("/appsRequest2/getRegionList.php")))
                  .out,
              "400");

    // The running server is described anew. "{raw}" is not valid JSON, so getting it back shows
    // that a fixed answer is sent as it stands; a padding of 20 has to appear as exactly twenty x
    // characters.
    describe({}, R"("answers":{"TX0050":"{raw}"},"padding":{"TX0054":20})");
    EXPECT_EQ(post(R"({"txcode":"TX0050"})"), "{raw}");
    EXPECT_NE(post(R"({"txcode":"TX0054","countryCode":"JPN"})").find(R"("padding": "xxxxxxxxxxxxxxxxxxxx")"),
              std::string::npos);
}

// One fault and what curl makes of it. Exit code and HTTP status are separate because they can
// disagree: a transfer cut off in its body has already delivered status 200, yet curl fails.
struct FaultCase {
    const char *name;
    Fault fault;
    // Pasted into the command line without quoting, so it has to be valid shell words; empty adds
    // nothing.
    const char *curlOptions;
    int curlStatus;    // curl's exit code
    const char *code;  // the HTTP status curl saw
    uintmax_t bytes;   // body bytes curl stored (0: no file)
};

// googletest finds this overload through the namespace of FaultCase and prints the case name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second ::testing::Test base.
class UpdateServerFault : public UpdateServerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UpdateServerFault, ServesTheFileOrTheFault)
{
    const FaultCase &c = GetParam();
    // SetUp has already started the server without faults; this puts the one fault of the case in
    // place before the request.
    describe({c.fault});
    zdtest::TempDir dir;
    const std::string stored = dir.file("stored");
    // curl runs without -f, so a 404 or 500 still exits with 0 and its five-byte body is stored.
    // The body goes to the file, which leaves only the status on the output.
    auto r = runCommand("curl -s --max-time 10 -o " + shellQuote(stored) + " -w '%{http_code}' " +
                        std::string(c.curlOptions) + " " + shellQuote(server.url("/DBfiles/KOR/Font.101")));
    EXPECT_EQ(r.status, c.curlStatus) << r.out;
    EXPECT_EQ(r.out, c.code);
    // The Stop case leaves no file, and file_size would throw on a missing path, so absence is
    // counted as 0 bytes.
    EXPECT_EQ(std::filesystem::exists(stored) ? std::filesystem::file_size(stored) : 0, c.bytes);
    // After this fault the server must be gone for later requests as well, so a second curl has to
    // fail; which exit code it gives does not matter.
    if (c.fault.kind == "stop") {
        EXPECT_NE(runCommand("curl -s --max-time 5 " + shellQuote(server.url("/"))).status, 0);
    }
}

// CutOff delivers 1000 of the 70000 bytes, so curl reports a partial file (18), while Reset ends
// in a receive error (56) and Stop in an empty reply (52) with "000" for a status that never came.
// Gzip stores the full 70000 bytes because --compressed decodes them, and Redirect stores the 6
// bytes of "course" because -L follows to the other file.
INSTANTIATE_TEST_SUITE_P(
    ServerFaults, UpdateServerFault,
    ::testing::Values(FaultCase{"None", {}, "", 0, "200", kBody.size()},
                      FaultCase{"NotFound", {"/DBfiles/KOR/Font.101", "404"}, "", 0, "404", 5},
                      FaultCase{"ServerError", {"/DBfiles/KOR/Font.101", "500"}, "", 0, "500", 5},
                      FaultCase{"CutOff", {"/DBfiles/KOR/Font.101", "cut", 1000}, "", 18, "200", 1000},
                      FaultCase{"Reset", {"/DBfiles/KOR/Font.101", "reset", 2000}, "", 56, "200", 2000},
                      FaultCase{"Stall", {"/DBfiles/KOR/Font.101", "stall", 10, 0.5}, "", 18, "200", 10},
                      FaultCase{"Delay", {"/DBfiles/KOR/Font.101", "delay", 0, 0.3}, "", 0, "200", kBody.size()},
                      FaultCase{"Gzip", {"/DBfiles/KOR/Font.101", "gzip"}, "--compressed", 0, "200", kBody.size()},
                      FaultCase{"Redirect", {"/DBfiles/KOR/Font.101", "redirect", 0, 0, "/DBfiles/KOR/GW1/KORGW1_L.002"},
                                "-L", 0, "200", 6},
                      FaultCase{"Stop", {"/DBfiles/KOR/Font.101", "stop"}, "", 52, "000", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The record keeps every field in the order sent, the body byte for byte, and
// the 100-continue an upload asks for is answered before its body is read.
TEST_F(UpdateServerTest, RecordsEveryRequestWithFieldsAndBody)
{
    // With a semicolon in place of the colon curl sends the field with an empty value;
    // "Accept-Encoding:" would remove it. The record has to keep such an empty field.
    runCommand("curl -s --max-time 10 -H 'Content-Type: application/jsonrequest' -H 'Accept-Encoding;' "
               "--data-binary '{\"txcode\":\"TX0050\",\"page\":\"1\"}' " +
               shellQuote(server.url("/appsRequest2/getRegionList.php")));
    // The server's own script serves as the upload, since it is a file sure to exist. The part is
    // named after a folder, and filename= replaces the real name; both must survive in the
    // recorded body.
    auto upload = runCommand("curl -s --max-time 10 -H 'Expect: 100-continue' -F 'DBfiles/KOR/GW1=@" +
                             std::string(ZD_FIXTURE_DIR) + "/update/update_server.py;filename=KORGW1_L.0002' " +
                             shellQuote(server.url("/appsRequest2/Upload_file.php")));
    EXPECT_EQ(upload.out, "OK");
    std::string log;
    // One JSON object per line, the form in which the script below reads them from its input.
    for (const std::string &line : server.requests())
        log += line + "\n";
    // The script unpacks exactly two requests, so a missing or extra one fails it. Latin-1 maps
    // each character 0 to 255 to one byte, which turns the recorded body back into the bytes sent;
    // with the recorded fields in front, the mail parser can split the multipart body and compare
    // the part with the file on disk.
    auto checked = zdtest::runPython(R"(
import email, json, sys
first, second = [json.loads(l) for l in sys.stdin]
fields = dict((k.lower(), v) for k, v in first["headers"])
print(first["method"], first["path"], json.loads(first["body"])["txcode"], fields["content-type"], repr(fields["accept-encoding"]))
head = "".join("%s: %s\n" % (k, v) for k, v in second["headers"])
message = email.message_from_bytes((head + "\n" + second["body"]).encode("latin-1"))
part = message.get_payload()[0]
source = open(")" + std::string(ZD_FIXTURE_DIR) + R"(/update/update_server.py", "rb").read()
print(part.get_param("name", header="content-disposition"), part.get_filename(), part.get_payload(decode=True) == source,
      second["continued"], first["continued"])
)",
                                  log);
    // repr makes the empty Accept-Encoding visible as ''. The last two words say that the upload
    // was answered with a 100-continue and the plain POST was not.
    EXPECT_EQ(checked.out, "POST /appsRequest2/getRegionList.php TX0050 application/jsonrequest ''\n"
                           "DBfiles/KOR/GW1 KORGW1_L.0002 True True False\n");
}

} // namespace
