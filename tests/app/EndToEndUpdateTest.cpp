// The whole program against the update server and a device image: start-up,
// the country choice, Download, and the device and requests afterwards.
#include "UpdateRig.h"
#include "UpdateScenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using apptest::ScenarioFile;
using apptest::UpdateRig;
using apptest::UpdateScenario;

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        scenario.install(rig.device());
        before = rig.imageListing();
        scenario.describe(rig.server());
        ASSERT_TRUE(rig.attach()) << rig.why();
    }

    bool enabled(int id) { return rig.dialog().GetDlgItem(id)->IsWindowEnabled(); }

    UpdateScenario scenario;
    UpdateRig rig{testName()};
    std::set<std::string> before;
};

TEST_F(EndToEnd, UpdatesTheDeviceFromStartToEnd)
{
    rig.start();
    EXPECT_EQ(rig.comboLines(), (std::vector<std::wstring>{L"Please select country...", L"Korea", L"Japan"}));
    rig.chooseCountry(1);
    EXPECT_EQ(rig.listLines(), UpdateScenario::updateLines());
    EXPECT_EQ(rig.dialog().CurrentCountryCode(), CString(L"KOR"));

    ASSERT_TRUE(rig.clickDownload());
    // Five files are counted; the "V" file is fetched but not counted.
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"Downloaded 5 files."});
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"No Update Information"});
    EXPECT_FALSE(enabled(IDC_BUTTON_DOWNLOAD));
    EXPECT_TRUE(enabled(IDC_COMBO_COUNTRY));
    EXPECT_TRUE(enabled(IDC_BUTTON_TIME_SYNC));

    rig.unmount();
    bool clean = false;
    std::string report = rig.fsck(&clean);
    EXPECT_TRUE(clean) << report;
    std::set<std::string> expected = before;
    for (const ScenarioFile &f : scenario.files()) {
        expected.erase(f.oldPath);
        expected.insert(f.newPath);
    }
    // Old versions gone, nothing left over from the downloads.
    ASSERT_EQ(rig.imageListing(), expected);
    for (const ScenarioFile &f : scenario.files())
        EXPECT_EQ(apptest::sha256(rig.imageFile(f.newPath)), apptest::sha256(f.served.content)) << f.newPath;
    // The second sector is the firmware's mailbox.
    std::string control = rig.imageFile("/Linkscou/App/AppVer.txt");
    EXPECT_EQ(control.size(), 1024u);
    EXPECT_EQ(control.substr(0, 512), "120" + std::string(509, '\0'));
}

// What the server saw: the JSON requests with the client's fields cleared,
// bodies that a JSON parser reads, then one GET per file with the defaults.
TEST_F(EndToEnd, SendsTheRequestsOfTheProtocol)
{
    rig.start();
    rig.chooseCountry(1);
    ASSERT_TRUE(rig.clickDownload());
    std::string summary = rig.summarizeRequests(R"(if r["method"] == "POST":
    body = json.loads(r["body"])
    ok = (fields.get("content-type") == "application/jsonrequest" and fields.get("accept-encoding") == ""
          and not {"accept-charset", "accept-language", "user-agent"} & set(fields))
    print("POST", r["path"], json.dumps(body, sort_keys=True), "fields" if ok else fields)
else:
    ok = (fields.get("user-agent", "").startswith("Mozilla/5.0")
          and fields.get("accept-language") == "en-us,en;q=0.5" and "host" in fields)
    print("GET", r["path"], "defaults" if ok else fields))");
    const std::string endpoint = "POST /appsRequest2/getRegionList.php ";
    std::string expected =
        endpoint + R"({"page": "1", "txcode": "TX0050"} fields)" "\n" +
        endpoint + R"({"countryCode": "KOR", "page": "1", "txcode": "TX0051"} fields)" "\n" +
        endpoint + R"({"countryCode": "KOR", "loadcnt": 1000, "page": "1", "txcode": "TX0054"} fields)" "\n" +
        endpoint +
        R"({"countryCode": "KOR", "loadcnt": 1000, "page": "1", "regionCode": "GW1", "sversion": "1", "txcode": "TX0055"} fields)"
        "\n";
    for (const ScenarioFile &f : scenario.files())
        if (f.fetched())
            expected += "GET " + f.served.filepath + f.served.name + " defaults\n";
    EXPECT_EQ(summary, expected);
}

// The prompt line of the combo box clears the list, and a country without
// files has nothing to fetch; Download, left on by the first list, says so.
TEST_F(EndToEnd, ThePromptLineAndAnEmptyCountryFetchNothing)
{
    rig.start();
    rig.chooseCountry(1);
    rig.chooseCountry(0);
    EXPECT_TRUE(rig.listLines().empty());
    rig.chooseCountry(2);
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"No Update Information"});
    rig.server().clearRequests();
    ASSERT_TRUE(rig.clickDownload());
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"No files to download."});
    EXPECT_FALSE(rig.dialog().GetDlgItem(IDC_BUTTON_DOWNLOAD)->IsWindowEnabled());
    for (const std::string &line : rig.server().requests())
        EXPECT_EQ(line.find("\"GET\""), std::string::npos) << line;
    rig.unmount();
    EXPECT_EQ(rig.imageListing(), before);
}

} // namespace

namespace {

struct DeliveryCase {
    const char *name;
    const char *file;
    const char *kind;
    const char *location;  // where a redirect points; the file is served there too
};

void PrintTo(const DeliveryCase &c, std::ostream *os) { *os << c.name; }

class EndToEndDelivery : public ::testing::TestWithParam<DeliveryCase> {};

// A file sent gzip-encoded or behind a redirect still lands as the server holds it.
TEST_P(EndToEndDelivery, StoresTheFileAsServed)
{
    const DeliveryCase &c = GetParam();
    UpdateScenario scenario;
    UpdateRig rig(std::string("delivery-") + c.name);
    scenario.install(rig.device());
    const ScenarioFile &file = scenario.file(c.file);
    scenario.describe(rig.server(), {{file.served.filepath + file.served.name, c.kind, 0, 0, c.location}});
    if (*c.location) {
        std::filesystem::create_directories((rig.server().root() / (c.location + 1)).parent_path());
        std::ofstream(rig.server().root() / (c.location + 1), std::ios::binary) << file.served.content;
    }
    ASSERT_TRUE(rig.attach()) << rig.why();
    rig.start();
    rig.chooseCountry(1);
    ASSERT_TRUE(rig.clickDownload());
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"Downloaded 5 files."});
    rig.unmount();
    EXPECT_EQ(apptest::sha256(rig.imageFile(file.newPath)), apptest::sha256(file.served.content));
    EXPECT_FALSE(rig.imageHas(file.oldPath));
}

INSTANTIATE_TEST_SUITE_P(Deliveries, EndToEndDelivery,
                         ::testing::Values(DeliveryCase{"Gzip", "Font.101", "gzip", ""},
                                           DeliveryCase{"Redirect", "KORGW1_L.002", "redirect", "/moved/KORGW1_L.002"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
