// The NTLM handshake of a quick request against the authentication peer:
// the first unauthenticated exchange, the type 1 message, the type 3 message
// that ntlm-auth verifies.
#include <gtest/gtest.h>

#include <fstream>

#include "core/objects/ClsBase.h"
#include "http/auth/ClsNtlm.h"
#include "tests/http/engine/EngineTestSupport.h"

using namespace enginetest;

TEST(NtlmLoop, ThreeExchangesVerifiedByNtlmAuth)
{
    ASSERT_TRUE(authtest::havePythonModule("impacket") && authtest::havePythonModule("ntlm_auth"))
        << "peers missing: install python3-impacket and python3-ntlm-auth";
    ClsNtlm *client = ClsNtlm::createClsNtlm();
    ClsNtlm *server = ClsNtlm::createClsNtlm();
    ASSERT_TRUE(client && server);
    XString t1, t2;
    for (auto [put, value] : {std::pair{&ClsNtlm::put_TargetName, "CORP"}, {&ClsNtlm::put_NetBiosComputerName, "Server"},
                              {&ClsNtlm::put_NetBiosDomainName, "CORP"}}) {
        XString v;
        v.setFromUtf8(value);
        (server->*put)(v);
    }
    ASSERT_TRUE(client->GenType1(t1));
    ASSERT_TRUE(server->GenType2(t1, t2));
    ClsBase::releaseIfValid(client);
    ClsBase::releaseIfValid(server);
    authtest::BackgroundFixture peer;
    ASSERT_TRUE(peer.start("ntlm_peer.py", "http-server", {t2.getUtf8(), "s3cret", peer.path("record")}));
    Engine e;
    e.control.Login.setFromUtf8("carol");
    e.control.Password.setFromUtf8("s3cret");
    e.control.LoginDomain.setFromUtf8("CORP");
    DataBuffer body;
    ASSERT_TRUE(e.get("http://127.0.0.1:" + std::to_string(peer.port()) + "/", body)) << e.logText();
    EXPECT_EQ(e.status(), 200);
    std::ifstream in(peer.path("record"));
    std::string kinds, line;
    while (std::getline(in, line))
        kinds += line.substr(0, line.find(' ')) + ";";
    EXPECT_EQ(kinds, "type1;type3;verdict;");
}
