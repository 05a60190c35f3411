// Downloads that fail in the middle of a run: the loop stops at that entry,
// what was on the device stays as it was, and the next run completes.
#include "UpdateRig.h"
#include "UpdateScenario.h"

#include "platform/mfc/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using apptest::Fault;
using apptest::ScenarioFile;
using apptest::UpdateRig;
using apptest::UpdateScenario;

enum class Cause { ServerFault, ServerStopped, DeviceUnmounted };

struct FailureCase {
    const char *name;
    const char *file;  // the entry whose download fails
    Cause cause;
    const char *kind;  // the server's fault for it
    long after;
    const wchar_t *countMessage;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

// Pulls the device once the server has seen the request of one file: the
// program is inside that download then, and its next pump runs the unmount.
class DevicePuller {
public:
    DevicePuller(UpdateRig &rig, const std::string &urlPath) : m_thread([this, &rig, urlPath] {
        while (!m_stop) {
            for (const std::string &line : rig.server().requests())
                if (line.find("\"GET\", \"path\": \"" + urlPath + "\"") != std::string::npos) {
                    AfxPostTask([&rig] { rig.device().unmount(); });
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    })
    {
    }
    ~DevicePuller()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class EndToEndFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override
    {
        scenario.install(rig.device());
        before = rig.imageListing();
    }

    // Where each entry stands after the run: up to the failed one new, from it on old.
    std::set<std::string> expectedListing(const std::string &failed) const
    {
        std::set<std::string> expected = before;
        for (const ScenarioFile &f : scenario.files()) {
            if (f.served.name == failed)
                break;
            expected.erase(f.oldPath);
            expected.insert(f.newPath);
        }
        return expected;
    }

    // The files a second run counts: the failed entry's and all after it.
    int remainingCount(const std::string &failed) const
    {
        int count = 0;
        bool reached = false;
        for (const ScenarioFile &f : scenario.files()) {
            reached = reached || f.served.name == failed;
            count += reached && f.counted();
        }
        return count;
    }

    UpdateScenario scenario;
    UpdateRig rig{std::string("failure-") + GetParam().name};
    std::set<std::string> before;
};

TEST_P(EndToEndFailure, StopsAtTheEntryAndKeepsItsOldFile)
{
    const FailureCase &c = GetParam();
    const ScenarioFile &failing = scenario.file(c.file);
    const std::string urlPath = failing.served.filepath + failing.served.name;
    std::vector<Fault> faults;
    if (c.cause == Cause::ServerFault)
        faults.push_back({urlPath, c.kind, c.after});
    if (c.cause == Cause::ServerStopped)
        faults.push_back({urlPath, "stop"});
    // The file before the pulled one is slow, so the pull lands between the two.
    const ScenarioFile &previous = scenario.files()[1];
    if (c.cause == Cause::DeviceUnmounted)
        faults.push_back({previous.served.filepath + previous.served.name, "delay", 0, 0.3});
    scenario.describe(rig.server(), faults);
    ASSERT_TRUE(rig.attach()) << rig.why();

    rig.start();
    rig.chooseCountry(1);
    {
        std::unique_ptr<DevicePuller> puller;
        if (c.cause == Cause::DeviceUnmounted)
            puller = std::make_unique<DevicePuller>(rig, previous.served.filepath + previous.served.name);
        ASSERT_TRUE(rig.clickDownload());
    }
    EXPECT_EQ(rig.takeBoxes(),
              (std::vector<std::wstring>{L"Fail to download. Please run this program again.", c.countMessage}));
    // Nothing after the failed entry was asked for.
    std::string lastGet;
    for (const std::string &line : rig.server().requests())
        if (line.find("\"method\": \"GET\"") != std::string::npos)
            lastGet = line;
    EXPECT_NE(lastGet.find("\"path\": \"" + (c.cause == Cause::DeviceUnmounted ? previous.served.filepath +
                                                                                         previous.served.name
                                                                                   : urlPath) +
                           "\""),
              std::string::npos)
        << lastGet;

    rig.unmount();
    bool clean = false;
    std::string report = rig.fsck(&clean);
    EXPECT_TRUE(clean) << report;
    EXPECT_EQ(rig.imageListing(), expectedListing(c.file));
    EXPECT_EQ(rig.imageFile(failing.oldPath), failing.oldContent);
    if (failing.served.filetypesub == "F") {
        EXPECT_EQ(rig.imageFile("/Linkscou/App/AppVer.txt").substr(0, 4), std::string("100\0", 4));
    }

    // The next run, with the fault gone, fetches the rest.
    scenario.describe(rig.server());
    ASSERT_TRUE(rig.remount()) << rig.device().why();
    if (c.cause == Cause::ServerStopped) {
        ASSERT_TRUE(rig.restartServer()) << rig.server().why();
    }
    rig.start();
    rig.chooseCountry(1);
    ASSERT_TRUE(rig.clickDownload());
    // What the first run left a gap in may come back in two pieces: the check
    // after the download then copies it anew.
    std::vector<std::wstring> boxes = rig.takeBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], L"Downloaded " + std::to_wstring(remainingCount(c.file)) + L" files.");
    for (size_t i = 1; i + 1 < boxes.size(); i += 2) {
        EXPECT_NE(boxes[i].find(L" is not linear."), std::wstring::npos) << apptest::utf8(boxes[i]);
        EXPECT_EQ(boxes[i + 1], L"Before org file is removed.");
    }
    EXPECT_EQ(boxes.size() % 2, 1u);
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"No Update Information"});
    rig.unmount();
    EXPECT_EQ(rig.imageListing(), expectedListing(""));
    EXPECT_EQ(rig.imageFile(failing.newPath), failing.served.content);
    report = rig.fsck(&clean);
    EXPECT_TRUE(clean) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, EndToEndFailure,
    ::testing::Values(
        FailureCase{"NotFound", "Font.101", Cause::ServerFault, "404", 0, L"Downloaded 2 files."},
        FailureCase{"ServerError", "Wld_List.005", Cause::ServerFault, "500", 0, L"Downloaded 3 files."},
        FailureCase{"CutOff", "KORGW1_L.002", Cause::ServerFault, "cut", 20000, L"Downloaded 4 files."},
        FailureCase{"Reset", "Font.101", Cause::ServerFault, "reset", 5000, L"Downloaded 2 files."},
        FailureCase{"FirmwareCutOff", "KOR_FW.120", Cause::ServerFault, "cut", 100, L"No files to download."},
        FailureCase{"ServerStopped", "IconRes.101", Cause::ServerStopped, "", 0, L"Downloaded 1 files."},
        FailureCase{"DeviceUnmounted", "Font.101", Cause::DeviceUnmounted, "", 0, L"Downloaded 2 files."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
