#pragma once
// The S3 stub of tests/fixtures/http/s3_stub.py, reached as the client's
// plain HTTP proxy, and a client set up to talk to it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "tests/http/auth/AuthTestSupport.h"

namespace s3test {

inline constexpr const char *kAccessKey = "AKIDEXAMPLE";
inline constexpr const char *kSecretKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";

class S3Stub {
public:
    // Fails the test when python3-botocore or xmllint is missing or the stub does not come up.
    bool start()
    {
        if (!authtest::havePythonModule("botocore") || !authtest::haveProgram("xmllint")) {
            ADD_FAILURE() << "the S3 stub needs python3-botocore and xmllint (tools/setup-debian.sh)";
            return false;
        }
        m_log = m_fx.path("requests.log");
        const bool up = m_fx.start("s3_stub.py", "serve", {m_log});
        EXPECT_TRUE(up) << "the S3 stub did not start";
        return up;
    }
    int port() const { return m_fx.port(); }
    // One flat JSON object per request, in order.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string last(const std::string &key) const
    {
        const auto all = requests();
        return all.empty() ? std::string() : authtest::jsonField(all.back(), key);
    }

private:
    authtest::BackgroundFixture m_fx;
    std::string m_log;
};

// A new client that signs with the given version and uses the stub as its proxy.
inline ClsHttp *s3Client(int port, int version)
{
    ClsHttp *http = ClsHttp::createNew();
    http->aws().m_accessKey.setString(kAccessKey);
    http->aws().m_secretKey.setString(kSecretKey);
    http->put_AwsSignatureVersion(version);
    XString proxy("127.0.0.1");
    http->putHttpProxyHostname(proxy);
    http->put_HttpProxyPort(port);
    return http;
}

} // namespace s3test
