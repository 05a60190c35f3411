// Digest answers of all three loops against apache2 with mod_auth_digest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/http/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

using namespace enginetest;

TEST(ApacheDigest, AllThreeLoopsLogOn)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/sbin/apache2")) << "apache2 is needed (tools/setup-debian.sh)";
    authtest::BackgroundFixture apache;
    ASSERT_TRUE(apache.start("digest_peer.py", "apache", {"user", "secret", "zd realm", "auth"}));
    const std::string url = "http://127.0.0.1:" + std::to_string(apache.port()) + "/index.html";
    zdtest::TempDir dir;
    for (int kind = 0; kind < 3; ++kind) {
        Engine e;
        e.control.Login.setFromUtf8("user");
        e.control.Password.setFromUtf8("secret");
        DataBuffer body;
        int64_t added = 0;
        bool ok;
        if (kind == 0)
            ok = e.get(url, body);
        else if (kind == 1)
            ok = e.download(url, dir.file("index.html"), false, false, added);
        else
            ok = e.post(apache.port(), "/index.html", "{}", body);
        ASSERT_TRUE(ok) << kind << e.logText();
        // POST to a static file is refused by apache once logged on; GETs get the page.
        EXPECT_NE(e.status(), 401) << kind;
        if (kind == 0) {
            EXPECT_EQ(text(body), "digest ok\n");
        }
        if (kind == 1) {
            std::ifstream in(dir.file("index.html"));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "digest ok\n");
        }
    }
}
