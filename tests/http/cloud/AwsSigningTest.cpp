// AWS signature versions 2 and 4 against botocore's signers, which sign the
// same request (method, URL, headers, body and our date).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstring>

#include "core/log/ZdLogger.h"
#include "http/cloud/ZdAwsS3.h"
#include "http/mime/MimeHeader.h"
#include "tests/http/cloud/BotocoreClock.h"
#include "tests/support/Command.h"
#include "tests/support/PythonPeer.h"

namespace {

// Input lines: version, method, URL, access key, secret, date, body, then name<TAB>value header lines.
const char *kBotocorePeer = R"(
import sys, datetime
from unittest import mock
import botocore.auth as auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
lines = sys.stdin.buffer.read().decode('utf-8').split('\n')
version, method, url, ak, sk, date, body = lines[:7]
req = AWSRequest(method=method, url=url, data=body.encode('utf-8'))
for line in lines[7:]:
    if line:
        n, v = line.split('\t', 1)
        req.headers[n] = v
creds = Credentials(ak, sk)
if version == '4':
    when = datetime.datetime.strptime(date, '%Y%m%dT%H%M%SZ')
    with fixed_clock(when):
        auth.S3SigV4Auth(creds, 's3', 'us-east-1').add_auth(req)
else:
    signer = auth.HmacV1Auth(creds)
    with mock.patch.object(signer, '_get_date', return_value=date):
        signer.add_auth(req)
# botocore puts a blank after each comma of version 4; the service accepts either.
sys.stdout.write(req.headers['Authorization'].replace(', ', ','))
)";

using Fields = std::vector<std::pair<std::string, std::string>>;

// Feeds the peer script its seven fixed lines and then the headers, and returns the Authorization
// value it prints. The input is split at line feeds, so neither the body nor a field may contain
// one. The keys must be the same as in setKeys, or no signature would match.
std::string botocore(int version, const std::string &method, const std::string &url, const std::string &date,
                     const std::string &body, const Fields &fields)
{
    std::string input = std::to_string(version) + "\n" + method + "\n" + url + "\nAKIDEXAMPLE\nwJxsh/F5DULJL+bGhHhnOY\n" +
                        date + "\n" + body + "\n";
    for (const auto &f : fields)
        input += f.first + "\t" + f.second + "\n";
    // The clock helper's source goes in front, because the script calls fixed_clock for version 4.
    auto res = zdtest::runPython(std::string(kBotocoreFixedClock) + kBotocorePeer, input);
    EXPECT_TRUE(res.ok()) << "botocore signer failed (is python3-botocore installed?)";
    return res.out;
}

// Adds the fields one by one in the given order, so a name that occurs twice is handed over twice
// and the signer has to combine the values itself.
void fillHeader(MimeHeader &h, const Fields &fields)
{
    LogNull log;
    for (const auto &f : fields)
        h.addField(f.first.c_str(), f.second.c_str(), false, log);
}

struct SignCase {
    const char *name;
    const char *method;
    const char *object;  // the object name as the caller has it
    // Its length is taken with strlen, so a case body cannot contain a zero byte.
    const char *body;
    Fields fields;
};

// The rows aim at the steps where two signers can drift apart: amz fields out of order, in mixed
// case or repeated, reserved and non-ASCII characters in object names, and blanks inside values.
// Both versions run all of them.
const SignCase kCases[] = {
    {"PlainGet", "GET", "report.txt", "", {}},
    {"MixedCaseAndRepeatedAmz", "PUT", "a b.txt", "hello",
     {{"X-Amz-Meta-B", "2"}, {"x-amz-meta-a", "1"}, {"x-amz-meta-a", " one "}, {"Content-Type", "text/plain"}}},
    {"AwkwardNames", "PUT", "dir/x&y?z#w \xC3\xA9t\xC3\xA9.bin", "\x01\x02", {{"x-amz-acl", "private"}}},
    // Version 4 signs inner runs of blanks as one space; version 2 as sent.
    {"InnerRunsOfBlanks", "PUT", "note.txt", "x",
     {{"x-amz-meta-note", "  a   b  "},
      {"x-amz-meta-quoted", "\"  a   b  \""},
      {"x-amz-meta-tabs", "a\t\t b"},
      {"x-amz-meta-rep", " c   d "},
      {"x-amz-meta-rep", "e    f"},
      {"x-amz-meta-plain", "one two"}}},
};

// Gives the object's path in encoded form for use in a URL. Left raw, the "?" and "#" in
// AwkwardNames would start a query and a fragment, and botocore would sign a shorter path.
std::string pathOf(const SignCase &c)
{
    StringBuffer p("/bucket/");
    p.append(c.object);
    p.urlEncodeKeepPath();
    return p.getString();
}

void setKeys(_zdAwsS3 &aws)
{
    aws.m_accessKey.setString("AKIDEXAMPLE");
    aws.m_secretKey.setString("wJxsh/F5DULJL+bGhHhnOY");
}

class AwsSignV4 : public ::testing::TestWithParam<SignCase> {};

TEST_P(AwsSignV4, MatchesBotocore)
{
    const SignCase &c = GetParam();
    _zdAwsS3 aws;
    setKeys(aws);
    MimeHeader h;
    Fields fields = c.fields;
    // Version 4 refuses to sign without a Host field, as the last test shows. It goes into the
    // shared list so that botocore gets it too.
    fields.insert(fields.begin(), {"Host", "bucket.s3.amazonaws.com"});
    fillHeader(h, fields);
    StringBuffer hash, value;
    LogNull log;
    // The name is passed as the caller has it, while botocore gets the encoded URL, so a match
    // also proves that the signer encodes the path correctly.
    const std::string uri = std::string("/bucket/") + c.object;
    ASSERT_TRUE(aws.awsAuthHeaderV4(c.method, uri.c_str(), "", h, reinterpret_cast<const unsigned char *>(c.body),
                                    static_cast<uint32_t>(std::strlen(c.body)), hash, value, log));
    StringBuffer date;
    // The signer chooses the time itself and leaves it in the header, so it can be read only after
    // the call. botocore must then sign with that same time, or the signatures would differ.
    ASSERT_TRUE(h.getFieldValue("x-amz-date", date, log));
    fields.emplace_back("x-amz-date", date.getString());
    const std::string url = "https://bucket.s3.amazonaws.com" + pathOf(c);
    EXPECT_EQ(std::string(value.getString()), botocore(4, c.method, url, date.getString(), c.body, fields));
}

class AwsSignV2 : public ::testing::TestWithParam<SignCase> {};

TEST_P(AwsSignV2, MatchesBotocore)
{
    const SignCase &c = GetParam();
    _zdAwsS3 aws;
    setKeys(aws);
    MimeHeader h;
    fillHeader(h, c.fields);
    StringBuffer contentType;
    LogNull log;
    // The result is not checked, since most cases have no such field; the empty buffer then
    // becomes a null argument below.
    h.getFieldValue("Content-Type", contentType, log);
    // Version 2 takes the date from the caller, so a fixed one can be given to both signers.
    const char *date = "Tue, 27 Mar 2007 19:36:42 +0000";
    StringBuffer md5, value;
    // The resource comes percent-encoded when the name holds a '?'; escapes pass unchanged.
    const std::string resource = pathOf(c);
    ASSERT_TRUE(aws.awsAuthHeaderV2(c.method, h, resource.c_str(), reinterpret_cast<const unsigned char *>(c.body),
                                    static_cast<uint32_t>(std::strlen(c.body)), nullptr,
                                    contentType.getSize() ? contentType.getString() : nullptr, date, md5, value, log));
    Fields fields = c.fields;
    // When the signer hands back an MD5 of the body, that value is part of what was signed, so
    // botocore needs it as a field as well.
    if (md5.getSize())
        fields.emplace_back("Content-MD5", md5.getString());
    // The bucket stands in the path and not in the host name, so both signers work on the same
    // resource.
    const std::string url = "https://s3.amazonaws.com" + pathOf(c);
    EXPECT_EQ(std::string(value.getString()), botocore(2, c.method, url, date, c.body, fields));
}

INSTANTIATE_TEST_SUITE_P(Requests, AwsSignV4, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Requests, AwsSignV2, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AwsSigning, CanonicalQueryAndFailures)
{
    struct Case {
        // Parameters are sorted by name, a bare name gains "=", and a slash in a value is escaped.
        // An existing escape such as %2f comes out as %2F, not escaped a second time.
        const char *in, *out;
    } cases[] = {{"b=2&a=1&acl", "a=1&acl=&b=2"}, {"x=a b/c", "x=a%20b%2Fc"}, {"k=%2f", "k=%2F"}, {"", ""}};
    for (const auto &c : cases) {
        StringBuffer out;
        _zdAwsS3::canonicalQueryV4(c.in, out);
        EXPECT_STREQ(out.getString(), c.out) << c.in;
    }
    _zdAwsS3 aws;
    MimeHeader h;
    StringBuffer hash, value;
    _zdLogger log;
    // No Host field was added, so signing must fail; the null body with length 0 is accepted as an
    // empty one.
    EXPECT_FALSE(aws.awsAuthHeaderV4("GET", "/", "", h, nullptr, 0, hash, value, log));
    // The body hash is filled in even though the call failed.
    EXPECT_STREQ(hash.getString(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    StringBuffer text;
    log.getText(text);
    // The log has to name the missing field, so that a caller can tell this failure from others.
    EXPECT_NE(std::string(text.getString()).find("requires the HOST header"), std::string::npos);
}

} // namespace
