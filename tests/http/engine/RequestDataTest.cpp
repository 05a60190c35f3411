// Request data: the parameter encodings, body kinds, and multipart bodies
// byte for byte and parsed back by Python's email parser.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

#include <fstream>
#include <string>

#include "core/containers/ZdParamSet.h"
#include "core/log/ZdLogger.h"
#include "http/engine/HttpRequestData.h"
#include "http/engine/HttpRequestItem.h"
#include "os/io/IoParams.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace {

std::string str(const DataBuffer &db) { return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()); }

void param(HttpRequestData &d, const char *n, const char *v) { d.addParam(StringBuffer(n), StringBuffer(v)); }

std::string encoded(HttpRequestData &d, const char *charset, bool url)
{
    StringBuffer out;
    if (url)
        d.genParamsUrlEncoded(out, charset);
    else
        d.genParamsRaw(out, charset);
    return out.getString();
}

std::string multipart(HttpRequestData &d, const char *boundary, const char *charset = "utf-8")
{
    _zdIoParams io;
    LogNull log;
    d.genMultipartFormData(charset, boundary, nullptr, io, log);
    DataBuffer body;
    EXPECT_TRUE(d.genRequestBody(1, body, io, log));
    EXPECT_EQ(int64_t(body.getSize()), d.multipartSize);
    return str(body);
}

} // namespace

TEST(RequestData, ParameterEncodings)
{
    HttpRequestData d;
    param(d, "a", "1");
    param(d, "b", "x y");
    EXPECT_EQ(encoded(d, "utf-8", true), "a=1&b=x%20y");
    EXPECT_EQ(encoded(d, "utf-8", false), "a=1&b=x y");
    EXPECT_STREQ(d.encodedBody.getString(), "a=1&b=x y");

    HttpRequestData e;
    param(e, "", "skipped");
    param(e, "p q", "1");
    param(e, "k&=", "v&=\xC3\xA9");
    EXPECT_EQ(encoded(e, "utf-8", true), "p+q=1&k&==v%26%3D%C3%A9");
    EXPECT_EQ(encoded(e, "iso-8859-1", true), "p+q=1&k&==v%26%3D%E9");
    EXPECT_EQ(encoded(e, "no-such-charset", true), "p+q=1&k&==v%26%3D%C3%A9");

    _zdParamSet set;
    LogNull log;
    EXPECT_TRUE(e.copyToParamSet(set, log));
    HttpRequestData empty;
    DataBuffer body;
    _zdIoParams io;
    EXPECT_TRUE(empty.genRequestBody(2, body, io, log));
    EXPECT_EQ(body.getSize(), 0u);
}

TEST(RequestData, MultipartLayout)
{
    HttpRequestData d;
    param(d, "a", "1");
    EXPECT_EQ(multipart(d, "B"), "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--B--\r\n");

    HttpRequestItem *f = HttpRequestItem::create();
    f->name.setFromUtf8("f");
    f->filename.setFromUtf8("C:\\dir\\x.txt");
    f->data.append("abc", 3);
    d.addItem(f);
    HttpRequestItem *anon = HttpRequestItem::create();
    anon->data.append("z", 1);
    d.addItem(anon);
    LogNull log;
    EXPECT_TRUE(d.addSubHeader(1, "Content-Length", "999", false, log));
    EXPECT_TRUE(d.addSubHeader(1, "X-Extra", "yes", false, log));
    EXPECT_TRUE(d.addSubHeader(1, "Expect", "no", false, log));
    EXPECT_FALSE(d.addSubHeader(1001, "A", "b", false, log));
    _zdLogger l;
    EXPECT_FALSE(d.addSubHeader(5, "A", "b", false, l));
    StringBuffer t;
    l.getText(t);
    EXPECT_TRUE(t.containsSubstring("No HTTP request part at the specified index."));
    std::string body = multipart(d, "B");
    EXPECT_NE(body.find("name=\"f\"; filename=\"x.txt\"\r\nContent-Type: text/plain\r\nX-Extra: yes\r\n"
                        "Content-Length: 3\r\n\r\nabc\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("--B\r\n\r\nz\r\n--B--\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("999"), std::string::npos);
    EXPECT_EQ(body.find("Expect"), std::string::npos);

    HttpRequestData none;
    EXPECT_EQ(multipart(none, "B"), "");
    EXPECT_EQ(none.multipartSize, 0);
}

TEST(RequestData, MultipartParsesBackInPython)
{
    if (!authtest::havePythonModule("email.parser")) {
        ADD_FAILURE() << "python3 is needed for the multipart peer";
        return;
    }
    zdtest::TempDir tempDir;
    std::string dir = tempDir.path().string();
    std::string upload = dir + "/data.bin";
    std::string bytes("\x00\x01\xFF\r\n--B\r\n", 10);
    std::ofstream(upload, std::ios::binary) << bytes;

    HttpRequestData d;
    param(d, "text", "caf\xC3\xA9");
    HttpRequestItem *f = HttpRequestItem::create();
    f->name.setFromUtf8("file");
    f->filename.setFromUtf8(upload.c_str());
    f->stream = 1;
    d.addItem(f);
    // A local name with a quote and line breaks must not break the body.
    HttpRequestItem *odd = HttpRequestItem::create();
    odd->name.setFromUtf8("odd\"name");
    odd->filename.setFromUtf8("a\"b\r\nc.png");
    odd->data.append("png", 3);
    d.addItem(odd);
    const char *boundary = "------------050607080900010203";
    std::string body = multipart(d, boundary);
    std::string bodyFile = dir + "/body";
    std::ofstream(bodyFile, std::ios::binary) << body;
    int code = -1;
    std::string parts = authtest::runFixture("multipart_peer.py", {boundary, bodyFile}, &code);
    ASSERT_EQ(code, 0) << parts;
    EXPECT_EQ(parts,
              "{\"name\": \"text\", \"filename\": null, \"type\": \"text/plain\", \"data\": \"636166c3a9\"}\n"
              "{\"name\": \"file\", \"filename\": \"data.bin\", \"type\": \"application/octet-stream\", "
              "\"data\": \"" + authtest::toHex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()) + "\"}\n"
              "{\"name\": \"odd%22name\", \"filename\": \"a%22b%0D%0Ac.png\", \"type\": \"image/png\", "
              "\"data\": \"706e67\"}\n");
    LogNull log;
    EXPECT_EQ(d.computeRequestDataSize(1, log), d.estimateMultipartSize(log));
}

TEST(RequestData, BodyKindsAndFiles)
{
    zdtest::TempDir tempDir;
    std::string dir = tempDir.path().string();
    std::string file = dir + "/body.txt";
    std::ofstream(file, std::ios::binary) << std::string(300, 'x');
    HttpRequestData d;
    d.bodyFilePath.setFromUtf8(file.c_str());
    LogNull log;
    _zdIoParams io;
    DataBuffer out;
    EXPECT_EQ(d.computeRequestDataSize(3, log), 300u);
    EXPECT_TRUE(d.genRequestBody(3, out, io, log));
    EXPECT_EQ(out.getSize(), 300u);
    d.fileOffset = 100;
    EXPECT_EQ(d.computeRequestDataSize(3, log), 300u);
    EXPECT_FALSE(d.genRequestBody(3, out, io, log));
    d.fileChunkSize = 50;
    EXPECT_TRUE(d.genRequestBody(3, out, io, log));
    EXPECT_EQ(out.getSize(), 50u);
    d.altBody.append("abcd", 4);
    DataBuffer mem;
    EXPECT_TRUE(d.genRequestBody(4, mem, io, log));
    EXPECT_EQ(str(mem), "abcd");
    EXPECT_EQ(d.computeRequestDataSize(4, log), 4u);
    HttpRequestData copy(d);
    EXPECT_EQ(copy.fileChunkSize, 50);
    EXPECT_EQ(copy.altBody.getSize(), 4u);
}
