// The S3 request methods against the S3 stub, which checks every request
// with botocore from the bytes it received, for signature versions 2 and 4:
// object round trips with names that need encoding, bucket requests and
// listings, file transfers, the 307 rule, the multiple delete, and the
// client's own header list untouched by all of it.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpResponse.h"
#include "tests/http/client/ClientTestSupport.h"
#include "tests/http/cloud/S3Stub.h"
#include "tests/support/TempDir.h"
#include "text/ClsStringArray.h"

namespace {

using s3test::S3Stub;

// The parameter is the signature version, 2 or 4, so each TEST_P body runs once for both. Every
// run gets its own stub and client, which lets tests count requests without seeing those of
// another test.
class S3Requests : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // A failed start leaves SetUp here; GoogleTest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(stub.start());
        // The stub has to be up first, because its port is the proxy port the client is given.
        http = s3test::s3Client(stub.port(), GetParam());
    }
    void TearDown() override
    {
        // http is still null when the stub did not start.
        if (http)
            http->release();
    }
    // Every request the stub saw passed its signature checks.
    void expectAllVerified()
    {
        // Plain requests are passed over because they carry no S3 signature to judge. An empty log
        // passes too, so this belongs after calls that are themselves asserted.
        for (const std::string &line : stub.requests()) {
            if (authtest::jsonField(line, "kind") == "s3") {
                EXPECT_EQ(authtest::jsonField(line, "verdict"), "ok") << line;
            }
        }
    }
    // Returns a copy, as the XString ends with this call. Streamed after an assertion, it is
    // evaluated when that assertion fails, so it must describe the call just made.
    std::string logText()
    {
        XString text;
        http->get_LastLogText(text);
        return text.getUtf8();
    }

    S3Stub stub;
    ClsHttp *http = nullptr;
};

// target is a full URL and not just a path because the client speaks to the stub as an HTTP proxy.
struct ObjectCase {
    const char *label, *name, *target;
};

// Slashes inside a name stay as separators while other reserved characters are escaped:
// "a&b?c#d%e.bin" becomes "a%26b%3Fc%23d%25e.bin". Leading slashes collapse, so "//dir/my
// file.txt" is requested as "/dir/my%20file.txt".
const ObjectCase kObjects[] = {
    {"Plain", "notes.txt", "http://mybucket.s3.amazonaws.com/notes.txt"},
    {"LeadingSlashesAndBlank", "//dir/my file.txt", "http://mybucket.s3.amazonaws.com/dir/my%20file.txt"},
    {"Reserved", "a&b?c#d%e.bin", "http://mybucket.s3.amazonaws.com/a%26b%3Fc%23d%25e.bin"},
    {"NonAscii", "\xC3\xA9t\xC3\xA9/\xE6\x97\xA5.txt",
     "http://mybucket.s3.amazonaws.com/%C3%A9t%C3%A9/%E6%97%A5.txt"},
};

TEST_P(S3Requests, ObjectRoundTrip)
{
    // One client serves all the names in turn, so anything a request leaves behind in it would
    // disturb the next case.
    for (const ObjectCase &c : kObjects) {
        SCOPED_TRACE(c.label);
        // The bucket is given in mixed case on purpose: the expected targets and Host have it
        // lower-cased.
        XString bucket("MyBucket"), object(c.name), text("caf\xC3\xA9 au lait"), charset("utf-8"),
            type("text/plain");
        ASSERT_TRUE(http->S3_UploadString(text, charset, type, bucket, object, nullptr)) << logText();
        EXPECT_EQ(stub.last("target"), c.target);
        EXPECT_EQ(stub.last("host"), "mybucket.s3.amazonaws.com");
        EXPECT_EQ(stub.last("contentType"), "text/plain");
        XString back;
        ASSERT_TRUE(http->S3_DownloadString(bucket, object, charset, back, nullptr)) << logText();
        EXPECT_STREQ(back.getUtf8(), "caf\xC3\xA9 au lait");
        // The result is a number, not a bool: 1 for present, 0 for absent, and -1 when no answer
        // came, as NoAnswerIsMinusOne checks.
        EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), 1);
        EXPECT_TRUE(http->S3_DeleteObject(bucket, object, nullptr)) << logText();
        EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), 0);
        DataBuffer none;
        // A missing object makes the download fail, yet the server's status stays readable
        // afterwards.
        EXPECT_FALSE(http->S3_DownloadBytes(bucket, object, none, nullptr));
        EXPECT_EQ(http->get_LastStatus(), 404);
    }
    expectAllVerified();
}

TEST_P(S3Requests, BucketRequestsAndListing)
{
    XString bucket("Photos"), object("2017/beach.jpg"), other("2018/snow.jpg"), type("image/jpeg");
    // The caller's own amz fields, in mixed case, are signed lower-cased and sorted.
    XString metaB("X-Amz-Meta-B"), two("two"), metaA("x-amz-meta-a"), one(" one ");
    // B is set before A, so the order of insertion is not the sorted order. The blanks around
    // "one" matter as well, since version 4 signs header values trimmed.
    http->SetRequestHeader(metaB, two);
    http->SetRequestHeader(metaA, one);
    ASSERT_TRUE(http->S3_CreateBucket(bucket, nullptr)) << logText();
    EXPECT_EQ(stub.last("method"), "PUT");
    EXPECT_EQ(stub.last("target"), "http://photos.s3.amazonaws.com/");
    DataBuffer jpeg;
    // The length is explicit because the fourth byte is zero and a C string would end there after
    // three bytes. The escape \x00 stops at the j, which is no hex digit, giving 4 + 4 = 8 bytes.
    jpeg.append("\xFF\xD8\xFF\x00jpeg", 8);
    ASSERT_TRUE(http->S3_UploadBytes(jpeg, type, bucket, object, nullptr)) << logText();
    ASSERT_TRUE(http->S3_UploadBytes(jpeg, type, bucket, other, nullptr)) << logText();

    // Bucket and query travel in one string, divided at the question mark. The slash in the prefix
    // value must leave as %2F.
    XString list("photos?prefix=2017/&max-keys=10"), xml;
    ASSERT_TRUE(http->S3_ListBucketObjects(list, xml, nullptr)) << logText();
    // The query goes out encoded as it is signed.
    EXPECT_EQ(stub.last("target"), "http://photos.s3.amazonaws.com/?prefix=2017%2F&max-keys=10");
    const std::string listed = xml.getUtf8();
    EXPECT_NE(listed.find("<Key>2017/beach.jpg</Key>"), std::string::npos) << listed;
    // The second upload is there for this check: it would be listed if the prefix were lost on the
    // way.
    EXPECT_EQ(listed.find("2018/snow.jpg"), std::string::npos) << listed;

    XString buckets;
    ASSERT_TRUE(http->S3_ListBuckets(buckets, nullptr)) << logText();
    // No bucket is involved, so the host has no bucket label in front.
    EXPECT_EQ(stub.last("target"), "http://s3.amazonaws.com/");
    EXPECT_NE(std::string(buckets.getUtf8()).find("<Name>photos</Name>"), std::string::npos);

    DataBuffer back;
    ASSERT_TRUE(http->S3_DownloadBytes(bucket, object, back, nullptr));
    EXPECT_TRUE(back.equals(jpeg));
    EXPECT_TRUE(http->S3_DeleteBucket(bucket, nullptr)) << logText();
    EXPECT_EQ(stub.last("method"), "DELETE");
    expectAllVerified();
}

TEST_P(S3Requests, FilesUpAndDown)
{
    zdtest::TempDir dir;
    struct FileCase {
        const char *label;
        std::string content;
    };
    // The sized content is 70003 bytes, and its distinct ending would reveal a transfer cut short
    // or a repeated block.
    for (const FileCase &c : {FileCase{"Empty", ""}, FileCase{"Sized", std::string(70000, 'q') + "end"}}) {
        SCOPED_TRACE(c.label);
        const std::string up = dir.file(std::string("up-") + c.label), down = dir.file(std::string("down-") + c.label);
        {
            // The inner scope closes the stream, so the content is flushed to disk before the
            // upload reads the file.
            std::ofstream out(up, std::ios::binary);
            out << c.content;
        }
        XString local(up.c_str()), type("application/octet-stream"), bucket("files"), object(c.label);
        ASSERT_TRUE(http->S3_UploadFile(local, type, bucket, object, nullptr)) << stub.requests().back();
        // The two versions write the digest of an empty body differently, so the expected text
        // follows the parameter.
        const std::string emptyDigest = GetParam() == 4
                                            ? "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
                                            : "1B2M2Y8AsgTpgAmY7PhCfg==";
        // This looks at the log before the download below, while it still describes the upload.
        if (c.content.empty()) {
            EXPECT_NE(logText().find(emptyDigest), std::string::npos) << logText();
        }
        XString to(down.c_str());
        ASSERT_TRUE(http->S3_DownloadFile(bucket, object, to, nullptr)) << logText();
        EXPECT_EQ(clienttest::fileText(down), c.content);
    }
    XString missing(dir.file("missing").c_str()), type("text/plain"), bucket("files"), object("x");
    // The count is taken just before the call, as the loop above has already filled the request
    // log.
    const size_t before = stub.requests().size();
    EXPECT_FALSE(http->S3_UploadFile(missing, type, bucket, object, nullptr));
    EXPECT_EQ(stub.requests().size(), before) << "nothing is sent for a file that cannot be read";
    expectAllVerified();
}

// One 307 is followed with the same request; a second one is a failure,
// and so is a 200 answer to a deletion.
TEST_P(S3Requests, StatusRules)
{
    XString bucket("moves"), once("redirect-once.txt"), always("redirect-always.txt"), text("x"), charset("utf-8"),
        type("text/plain");
    // The last logged target names the other host, which shows that the upload was repeated there
    // and not merely reported as done.
    ASSERT_TRUE(http->S3_UploadString(text, charset, type, bucket, once, nullptr)) << logText();
    EXPECT_EQ(stub.last("target"), "http://moves.s3-external-1.amazonaws.com/redirect-once.txt");
    const size_t before = stub.requests().size();
    EXPECT_FALSE(http->S3_UploadString(text, charset, type, bucket, always, nullptr));
    // Two more requests are the original and one repeat. A count of one would mean the redirect
    // was ignored, and three that a second redirect was followed.
    EXPECT_EQ(stub.requests().size(), before + 2);
    EXPECT_EQ(http->get_LastStatus(), 307);

    XString plain("answer-200.txt");
    // The status alone decides here: 200 counts as a failed deletion, and it stays available to
    // the caller.
    EXPECT_FALSE(http->S3_DeleteObject(bucket, plain, nullptr));
    EXPECT_EQ(http->get_LastStatus(), 200);
    expectAllVerified();
}

TEST_P(S3Requests, DeleteMultipleObjects)
{
    XString bucket("Docs"), text("t"), charset("utf-8"), type("text/plain");
    for (const char *name : {"a.txt", "b.txt"}) {
        XString object(name);
        ASSERT_TRUE(http->S3_UploadString(text, charset, type, bucket, object, nullptr));
    }
    ClsStringArray *names = ClsStringArray::createNew();
    // A version is attached to the name after a semicolon. This entry must reach the server as key
    // b.txt with version 3, while a.txt has none, hence "a.txt|b.txt" and "|3" below.
    XString a("a.txt"), b("b.txt;VersionId=\"3\"");
    names->Append(a);
    names->Append(b);
    ClsHttpResponse *response = http->S3_DeleteMultipleObjects(bucket, *names, nullptr);
    // The list and the response are both ours to release. The response is read after the list is
    // gone, so it must not depend on it.
    names->release();
    ASSERT_NE(response, nullptr) << logText();
    EXPECT_EQ(response->get_StatusCode(), 200);
    response->release();
    EXPECT_EQ(stub.last("target"), "http://docs.s3.amazonaws.com/?delete");
    EXPECT_EQ(stub.last("keys"), "a.txt|b.txt");
    EXPECT_EQ(stub.last("versions"), "|3");
    EXPECT_EQ(stub.last("contentType"), "application/xml");
    // The 200 above covers the request as a whole; this probe confirms that the object itself is
    // gone.
    XString object("a.txt");
    EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), 0);
    expectAllVerified();
}

// The signing fields, the Host field and AddHostHeader are the caller's
// again after every S3 method, whatever became of the request.
TEST_P(S3Requests, ClientHeaderListUntouched)
{
    XString hostName("Host"), hostValue("caller.example:81"), bucket("b"), object("k"), text("t"), charset("utf-8"),
        type("text/plain");
    // This Host value is wrong for S3 on purpose. The request must go out with the bucket's host,
    // and the caller's value must be back afterwards.
    http->SetRequestHeader(hostName, hostValue);
    // The flag is remembered instead of assumed, so the later check holds for whichever default
    // the client has.
    const bool addHost = http->get_AddHostHeader();
    ASSERT_TRUE(http->S3_UploadString(text, charset, type, bucket, object, nullptr));
    EXPECT_EQ(stub.last("host"), "b.s3.amazonaws.com");
    const std::string log = logText();
    EXPECT_NE(log.find(GetParam() == 4 ? "AWS4-HMAC-SHA256 AKIDEXAMPLE" : "AWS AKIDEXAMPLE"), std::string::npos)
        << log;
    // Both forms are checked under both versions: version 4 writes the signature after
    // "Signature=", version 2 after the key id and a colon. The key id itself may appear, as the
    // check above requires.
    EXPECT_EQ(log.find("Signature="), std::string::npos) << "the signature stays out of the log";
    EXPECT_EQ(log.find("AKIDEXAMPLE:"), std::string::npos) << "the signature stays out of the log";
    XString back;
    // A download and an existence probe follow the upload, so the checks below cover three kinds
    // of request.
    ASSERT_TRUE(http->S3_DownloadString(bucket, object, charset, back, nullptr));
    EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), 1);

    XString got;
    EXPECT_TRUE(http->GetRequestHeader(hostName, got));
    EXPECT_STREQ(got.getUtf8(), "caller.example:81");
    EXPECT_EQ(http->get_AddHostHeader(), addHost);
    // These are fields that signing or an upload puts on a request; one left in the list would go
    // out with the caller's next request.
    for (const char *name : {"Authorization", "Date", "x-amz-date", "x-amz-content-sha256", "Content-MD5",
                             "Content-Type"}) {
        XString n(name);
        EXPECT_FALSE(http->HasRequestHeader(n)) << name;
    }
    // The caller's Host would otherwise be sent to plain.example too.
    http->RemoveRequestHeader(hostName);

    // A later request to another host carries none of them, and PostJson keeps its own type.
    XString url("http://plain.example/after"), json("{}");
    // The stub is the proxy for other hosts as well, so it logs this request with kind "plain",
    // which expectAllVerified passes over.
    ClsHttpResponse *r = http->PostJson(url, json, nullptr);
    ASSERT_NE(r, nullptr) << logText();
    r->release();
    EXPECT_EQ(stub.last("kind"), "plain");
    EXPECT_EQ(stub.last("signing"), "");
    EXPECT_EQ(stub.last("contentType"), "application/jsonrequest");
    XString quick("http://plain.example/quick"), out;
    EXPECT_TRUE(http->QuickGetStr(quick, out, nullptr));
    EXPECT_EQ(stub.last("signing"), "");
    expectAllVerified();
}

// Sub-resources go into the URL as well as into both signatures.
TEST_P(S3Requests, SubResourcesSentAndSigned)
{
    // The value already has its question mark, and the target below must show just one.
    XString sub("?acl"), bucket("Shared");
    http->put_AwsSubResources(sub);
    ASSERT_TRUE(http->S3_CreateBucket(bucket, nullptr)) << logText();
    EXPECT_EQ(stub.last("target"), "http://shared.s3.amazonaws.com/?acl");
    expectAllVerified();
}

// List parameters beyond ASCII, with a plus, a blank and an escape already
// made, go out percent-encoded as the signature encodes them.
TEST_P(S3Requests, ListQueryEncodedAsSigned)
{
    XString bucket("Lists"), object("\xC3\xBC+x y/a.txt"), type("text/plain");
    DataBuffer data;
    data.append("ue", 2);
    ASSERT_TRUE(http->S3_CreateBucket(bucket, nullptr)) << logText();
    ASSERT_TRUE(http->S3_UploadBytes(data, type, bucket, object, nullptr)) << logText();
    // Each part of the query tests one rule: the plus becomes %2B and not a blank, the blank
    // becomes %20, and the finished escape %2f becomes %2F, not %252F.
    XString list("lists?prefix=\xC3\xBC+x y&delimiter=%2f"), xml;
    ASSERT_TRUE(http->S3_ListBucketObjects(list, xml, nullptr)) << logText();
    EXPECT_EQ(stub.last("target"), "http://lists.s3.amazonaws.com/?prefix=%C3%BC%2Bx%20y&delimiter=%2F");
    EXPECT_NE(std::string(xml.getUtf8()).find("<Key>\xC3\xBC+x y/a.txt</Key>"), std::string::npos) << xml.getUtf8();
    expectAllVerified();
}

// Text that the charset cannot hold is refused before anything is sent.
TEST_P(S3Requests, UnconvertibleTextSendsNothing)
{
    XString text("\xE6\x97\xA5"), charset("us-ascii"), type("text/plain"), bucket("b"), object("k");
    EXPECT_FALSE(http->S3_UploadString(text, charset, type, bucket, object, nullptr));
    EXPECT_NE(logText().find("Character encoding conversion failed."), std::string::npos) << logText();
    // The stub is new for this test, so an empty log proves that not one request was made.
    EXPECT_TRUE(stub.requests().empty());
}

// The generator names the runs V2 and V4, so a failure shows its signature version.
INSTANTIATE_TEST_SUITE_P(Versions, S3Requests, ::testing::Values(2, 4),
                         [](const auto &info) { return "V" + std::to_string(info.param); });

TEST(S3RequestsOffline, NoAnswerIsMinusOne)
{
    // A port nobody listens on: no status came back.
    ClsHttp *http = s3test::s3Client(1, 4);
    XString bucket("b"), object("k");
    // The result must be -1 and not 0, or a caller would take an unreachable server for a missing
    // object.
    EXPECT_EQ(http->S3_FileExists(bucket, object, nullptr), -1);
    XString n("Authorization");
    // The signing fields must also be taken back when the connection fails.
    EXPECT_FALSE(http->HasRequestHeader(n));
    http->release();
}

} // namespace
