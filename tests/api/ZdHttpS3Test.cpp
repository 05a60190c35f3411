// The public client's S3 members against the S3 stub (botocore checks every
// signature): objects up and down through each argument shape, the integer
// answer of S3_FileExists, and the same calls as tasks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/ZdByteData.h"
#include "api/ZdDateTime.h"
#include "api/ZdHttp.h"
#include "api/ZdStringArray.h"
#include "http/client/ClsHttp.h"
#include "tests/http/cloud/S3Stub.h"

namespace {

// Runs the public client's S3 calls against a local stub and checks both the caller's result and
// what the stub saw. The fixture starts the stub, puts the key pair straight into the
// implementation object, selects signature version 4 and names the stub as HTTP proxy, so that
// requests to a bucket's host arrive there. Tests then upload, query and delete objects, directly
// or through tasks, and read details of the latest request with stub.last(). That answer changes
// with each request, so it has to be read before the next call. The offline test does without the
// fixture to provoke the missing answer.
class ZdHttpS3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stub.start());
        ClsHttp &client = *dynamic_cast<ClsHttp *>(http.getImpl());
        client.aws().m_accessKey.setString(s3test::kAccessKey);
        client.aws().m_secretKey.setString(s3test::kSecretKey);
        http.put_AwsSignatureVersion(4);
        http.put_HttpProxyHostname("127.0.0.1");
        http.put_HttpProxyPort(stub.port());
    }

    s3test::S3Stub stub;
    ZdHttp http;
};

TEST_F(ZdHttpS3, ObjectsThroughEveryArgumentShape)
{
    ASSERT_TRUE(http.S3_CreateBucket("zd-bucket")) << http.lastLogText();
    EXPECT_EQ(stub.last("verdict"), "ok");
    ASSERT_TRUE(http.S3_UploadString("caf\xC3\xA9", "utf-8", "text/plain", "zd-bucket", "note.txt"))
        << http.lastLogText();
    // Set before the download so that the returned string comes back as UTF-8 bytes.
    http.put_Utf8(true);
    EXPECT_STREQ(http.s3_DownloadString("zd-bucket", "note.txt", "utf-8"), "caf\xC3\xA9");

    ZdByteData data;
    // Holds a zero byte and two bytes that never occur in UTF-8, so any detour through text would
    // damage it.
    const unsigned char raw[] = {0x00, 0x01, 0xFE, 0xFF};
    data.append(raw, sizeof(raw));
    ASSERT_TRUE(http.S3_UploadBytes(data, "application/octet-stream", "zd-bucket", "raw.bin"));
    ZdByteData back;
    ASSERT_TRUE(http.S3_DownloadBytes("zd-bucket", "raw.bin", back));
    // Both strings are built with an explicit length, because a plain C string would end at the
    // first byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(back.getData()), back.getSize()),
              std::string(reinterpret_cast<const char *>(raw), sizeof(raw)));
    EXPECT_EQ(stub.last("verdict"), "ok");

    // The integer answer leaves the success flag false in any case.
    struct Case {
        const char *object;
        int exists;
    } cases[] = {{"raw.bin", 1}, {"absent.bin", 0}};
    for (const Case &c : cases) {
        http.put_LastCallSucceeded(true);
        EXPECT_EQ(http.S3_FileExists("zd-bucket", c.object), c.exists) << c.object;
        EXPECT_FALSE(http.get_LastCallSucceeded());
    }
    ASSERT_TRUE(http.S3_DeleteObject("zd-bucket", "raw.bin"));
    EXPECT_EQ(http.S3_FileExists("zd-bucket", "raw.bin"), 0);
}

// Several objects deleted in one request (the stub checks its signature),
// also as a task; the pre-signed URL expires at the date-time's instant.
TEST_F(ZdHttpS3, DeleteMultipleObjectsAndPresignedUrl)
{
    // Three objects go up but the first request names only two, which leaves c.txt for the task.
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(http.S3_UploadString("t", "utf-8", "text/plain", "zd-bucket", name)) << http.lastLogText();
    ZdStringArray names;
    names.Append("a.txt");
    // The part after the semicolon selects a version: the stub sees the key b.txt with version 3,
    // and an empty version for a.txt.
    names.Append("b.txt;VersionId=\"3\"");
    std::unique_ptr<ZdHttpResponse> r(http.S3_DeleteMultipleObjects("zd-bucket", names));
    ASSERT_NE(r, nullptr) << http.lastLogText();
    EXPECT_EQ(r->get_StatusCode(), 200);
    EXPECT_EQ(stub.last("verdict"), "ok");
    EXPECT_EQ(stub.last("keys"), "a.txt|b.txt");
    EXPECT_EQ(stub.last("versions"), "|3");
    EXPECT_EQ(http.S3_FileExists("zd-bucket", "a.txt"), 0);
    ZdStringArray last;
    last.Append("c.txt");
    std::unique_ptr<ZdTask> task(http.S3_DeleteMultipleObjectsAsync("zd-bucket", last));
    ASSERT_TRUE(task && task->RunSynchronously());
    EXPECT_EQ(stub.last("keys"), "c.txt");
    EXPECT_EQ(http.S3_FileExists("zd-bucket", "c.txt"), 0);

    ZdDateTime expire;
    ASSERT_TRUE(expire.SetFromUnixTime(false, 1900000000));
    ClsHttp &client = *dynamic_cast<ClsHttp *>(http.getImpl());
    // The space and the slash in the path make the comparison cover URL encoding as well.
    XString bucket("zd-bucket"), path("dir/a b.txt"), want;
    // The implementation builds the reference URL from the plain Unix time; the public call must
    // reach the same text from the date-time object.
    ASSERT_TRUE(client.S3_GenerateUrl(bucket, path, 1900000000, want));
    http.put_LastCallSucceeded(false);
    EXPECT_STREQ(http.s3_GenerateUrl("zd-bucket", "dir/a b.txt", expire), want.getUtf8());
    EXPECT_TRUE(http.get_LastCallSucceeded());
    EXPECT_NE(std::string(want.getUtf8()).find("Expires=1900000000"), std::string::npos) << want.getUtf8();
}

TEST_F(ZdHttpS3, TasksStoreTheIntegerAndTheBytes)
{
    ZdByteData data;
    data.appendCharN('z', 10);
    std::unique_ptr<ZdTask> up(http.S3_UploadBytesAsync(data, "application/octet-stream", "zd-bucket", "z.bin"));
    ASSERT_NE(up, nullptr);
    ASSERT_TRUE(up->RunSynchronously());
    // That the task ran and that the upload succeeded are separate answers, so both are checked.
    EXPECT_TRUE(up->GetResultBool()) << http.lastLogText();

    std::unique_ptr<ZdTask> exists(http.S3_FileExistsAsync("zd-bucket", "z.bin"));
    ASSERT_TRUE(exists->Run());
    // Run can return before the work is done, so the result is read only after the wait, which is
    // limited to 20 seconds.
    ASSERT_TRUE(exists->Wait(20000));
    EXPECT_STREQ(exists->resultType(), "int");
    EXPECT_EQ(exists->GetResultInt(), 1);

    std::unique_ptr<ZdTask> bytes(http.S3_DownloadBytesAsync("zd-bucket", "z.bin"));
    ASSERT_TRUE(bytes->RunSynchronously());
    EXPECT_STREQ(bytes->resultType(), "bytes");
    ZdByteData back;
    ASSERT_TRUE(bytes->GetResultBytes(back));
    EXPECT_EQ(back.getSize(), 10u);
}

TEST(ZdHttpS3Offline, WithoutAClientOrAnAnswer)
{
    ZdHttp none(0);
    // -1 means no answer could be had, as distinct from 0 for an object that does not exist.
    EXPECT_EQ(none.S3_FileExists("b", "o"), -1);
    ZdHttp http;
    http.put_HttpProxyHostname("127.0.0.1");
    // Nothing is expected to listen on port 1, so the connection fails and the result is again -1.
    http.put_HttpProxyPort(1);
    EXPECT_EQ(http.S3_FileExists("b", "o"), -1);
}

} // namespace
