// Pre-signed S3 URLs against botocore's query signers (HmacV1QueryAuth and
// S3SigV4QueryAuth) for object names that need encoding.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "tests/http/cloud/BotocoreClock.h"
#include "tests/support/PythonPeer.h"

namespace {

// Input lines: version, our URL, bucket, expires (v2: Unix time; v4: seconds), object name.
const char *kQueryPeer = R"(
import sys, datetime
from unittest import mock
from urllib.parse import urlsplit, parse_qs, unquote
import botocore.auth as auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
version, url, bucket, expires, name = sys.stdin.buffer.read().decode('utf-8').split('\n')[:5]
ours = parse_qs(urlsplit(url).query)
base = url.split('?')[0]
creds = Credentials('AKIDEXAMPLE', 'wJalr/K7MDENG+bPxRfiCY')
req = AWSRequest(method='GET', url=base)
if version == '2':
    parts = urlsplit(base)
    if parts.netloc.startswith(bucket + '.'):
        req.auth_path = '/' + bucket + parts.path
    signer = auth.HmacV1QueryAuth(creds, expires=0)
    with mock.patch.object(signer, '_get_date', return_value=expires):
        signer.add_auth(req)
    key = 'Signature'
else:
    when = datetime.datetime.strptime(ours['X-Amz-Date'][0], '%Y%m%dT%H%M%SZ')
    with fixed_clock(when):
        auth.S3SigV4QueryAuth(creds, 's3', 'us-east-1', expires=int(expires)).add_auth(req)
    key = 'X-Amz-Signature'
theirs = parse_qs(urlsplit(req.url).query)
path = unquote(urlsplit(url).path)
if not path.endswith('/' + name.lstrip('/')):
    print('PATH ' + path)
    sys.exit(0)
print('OK' if theirs[key] == ours[key] else 'MISMATCH %s %s' % (theirs[key], ours[key]))
)";

// The name becomes the test's suffix through the generator below, so it must be unique and made of
// letters and digits. The path goes to the client and, as one input line, to the peer, so it
// cannot contain a line break.
struct UrlCase {
    const char *name, *bucket, *path;
};

// Blanks begins with a slash: the peer strips it from the name and then expects the unquoted URL
// path to end in "/dir/my file.txt", so a doubled or missing slash shows up as PATH. In Reserved,
// a raw ? or # would end the path early.
const UrlCase kUrlCases[] = {
    {"Plain", "mybucket", "report.txt"},
    {"Blanks", "mybucket", "/dir/my file.txt"},
    {"Reserved", "mybucket", "a&b?c#d%e.bin"},
    {"NonAscii", "my.dotted.bucket", "\xC3\xA9t\xC3\xA9/\xE6\x97\xA5.txt"},
};

class S3PresignedUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(S3PresignedUrl, MatchesBotocore)
{
    const UrlCase &c = GetParam();
    ClsHttp *http = ClsHttp::createNew();
    // Both keys must equal the Credentials in kQueryPeer, since the peer signs again with its own
    // copy and compares the two signatures.
    http->aws().m_accessKey.setString("AKIDEXAMPLE");
    http->aws().m_secretKey.setString("wJxsh/F5DULJL+bGhHhnOY");
    XString bucket(c.bucket), path(c.path), url, service("s3");
    // Version 2 takes an absolute Unix time. The same digits go to the peer, which returns them
    // from _get_date, so both sides sign one expiry.
    ASSERT_TRUE(http->S3_GenerateUrl(bucket, path, 1900000000, url));
    // The clock text comes first because kQueryPeer calls fixed_clock without importing it.
    auto v2 = zdtest::runPython(std::string(kBotocoreFixedClock) + kQueryPeer, std::string("2\n") + url.getUtf8() + "\n" + c.bucket + "\n1900000000\n" + c.path + "\n");
    // A wrong path or signature still ends the script normally, so ok() tells that it ran and the
    // printed line carries the verdict.
    ASSERT_TRUE(v2.ok()) << "botocore query signer failed";
    EXPECT_EQ(v2.out, "OK\n") << url.getUtf8();
    // Version 4 takes a lifetime, here 600 seconds. The signing time is read back from X-Amz-Date
    // in our URL, so the two clocks need not agree.
    ASSERT_TRUE(http->S3_GenerateUrlV4(true, bucket, path, 600, service, url));
    auto v4 = zdtest::runPython(std::string(kBotocoreFixedClock) + kQueryPeer, std::string("4\n") + url.getUtf8() + "\n" + c.bucket + "\n600\n" + c.path + "\n");
    ASSERT_TRUE(v4.ok()) << "botocore query signer failed";
    EXPECT_EQ(v4.out, "OK\n") << url.getUtf8();
    http->release();
}

INSTANTIATE_TEST_SUITE_P(Names, S3PresignedUrl, ::testing::ValuesIn(kUrlCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(S3PresignedUrlKeys, MissingKeysRefused)
{
    ClsHttp *http = ClsHttp::createNew();
    XString bucket("b"), path("p"), url;
    // The client was given no keys, so the call must fail and leave url empty instead of holding a
    // half-built address.
    EXPECT_FALSE(http->S3_GenerateUrl(bucket, path, 1900000000, url));
    EXPECT_STREQ(url.getUtf8(), "");
    http->release();
}

} // namespace
