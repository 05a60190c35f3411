// The firmware record of a four-digit version, and the upload that no button
// calls, each against the update server and a device image.
#include "UpdateRig.h"
#include "UpdateScenario.h"

#include "tests/support/PythonPeer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using apptest::ServedFile;
using apptest::UpdateRig;

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

bool fetchedAnything(const UpdateRig &rig)
{
    for (const std::string &line : const_cast<UpdateRig &>(rig).server().requests())
        if (line.find("\"method\": \"GET\"") != std::string::npos)
            return true;
    return false;
}

TEST(EndToEndFirmware, VersionOf1000IsWrittenInFullAndReadBack)
{
    UpdateRig rig(testName());
    const ServedFile firmware{"KOR", "", "C", "F", "/DBfiles/KOR/App/", "1000", "", "KOR_FW.1000",
                              apptest::randomBytes(12345, 21)};
    rig.server().describe({{"Korea", "KOR"}}, {{"KOR", {firmware}}});
    ASSERT_TRUE(rig.attach()) << rig.why();
    rig.start();
    rig.chooseCountry(1);
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"Firmware Update"});
    ASSERT_TRUE(rig.clickDownload());
    EXPECT_EQ(rig.takeBoxes(), std::vector<std::wstring>{L"Downloaded 1 files."});
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"No Update Information"});

    // The next start of the program finds the firmware current.
    rig.server().clearRequests();
    rig.start();
    rig.chooseCountry(1);
    EXPECT_EQ(rig.listLines(), std::vector<std::wstring>{L"No Update Information"});
    EXPECT_FALSE(fetchedAnything(rig));

    rig.unmount();
    // The second sector is the mailbox, which the firmware has written to since.
    std::string control = rig.imageFile("/Linkscou/App/AppVer.txt");
    EXPECT_EQ(control.size(), 1024u);
    EXPECT_EQ(control.substr(0, 512), "1000" + std::string(508, '\0'));
    EXPECT_EQ(rig.imageFile("/Linkscou/App/KOR_FW.bin"), firmware.content);
    bool clean = false;
    std::string report = rig.fsck(&clean);
    EXPECT_TRUE(clean) << report;
}

// The upload goes to the update server's host with the endpoint's folder: one
// part, after the server's 100 Continue.
TEST(EndToEndUpload, SendsTheTestFileAsOnePart)
{
    const std::string upload = "/tmp/KORGW1_L.0002";
    const std::string content = apptest::randomBytes(3000, 22);
    std::ofstream(upload, std::ios::binary) << content;
    UpdateRig rig(testName());
    ASSERT_TRUE(rig.attach()) << rig.why();
    rig.start();
    rig.server().clearRequests();
    EXPECT_EQ(rig.dialog().UploadTestFile(), 200);
    std::filesystem::remove(upload);

    std::vector<std::string> requests = rig.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    auto checked = zdtest::runPython(R"(
import email, hashlib, json, sys
r = json.loads(sys.stdin.readline())
fields = dict((k.lower(), v) for k, v in r["headers"])
head = "".join("%s: %s\n" % (k, v) for k, v in r["headers"])
message = email.message_from_bytes((head + "\n" + r["body"]).encode("latin-1"))
parts = message.get_payload()
print(r["method"], r["path"], fields.get("expect"), r["continued"], message.get_content_type(), len(parts))
for part in parts:
    print(part.get_param("name", header="content-disposition"), part["Content-Type"],
          hashlib.sha256(part.get_payload(decode=True)).hexdigest())
)",
                                     requests[0]);
    EXPECT_EQ(checked.out, "POST /appsRequest2/Upload_file.php 100-continue True multipart/form-data 1\n"
                           "KORGW1_L.0002 DBfiles/KOR/GW1 " + apptest::sha256(content) + "\n");
}

} // namespace
