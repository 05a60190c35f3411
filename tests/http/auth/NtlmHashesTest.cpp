// NTLM hashes and responses against the MS-NLMP section 4.2 vectors, their edge
// cases, and the NTLMv2 and LMv2 bytes of two independent implementations.
#include <gtest/gtest.h>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "http/auth/ClsNtlm.h"
#include "tests/http/auth/AuthTestSupport.h"

using namespace authtest;

namespace {

// MS-NLMP 4.2.1: the common values of every example.
const char *const kUser = "User";
const char *const kDomain = "Domain";
const char *const kPassword = "Password";
// Kept as hex text, like the client challenge and target info; hexDb turns it into bytes at each
// use, here 8 of them.
const char *const kServerChallenge = "0123456789abcdef";
const char *const kClientChallenge = "aaaaaaaaaaaaaaaa";
// MS-NLMP 4.2.4: NetBIOS domain "Domain" and computer "Server".
const char *const kTargetInfo = "02000c0044006f006d00610069006e0001000c00530065007200760065007200" "00000000";

// GoogleTest builds a new fixture object for each test, so no ntlm state carries over from one
// test to the next.
class NtlmHashes : public ::testing::Test {
protected:
    Ref<ClsNtlm> ntlm{ClsNtlm::createClsNtlm()};
    LogNull log;
    XString password{kPassword};
};

TEST_F(NtlmHashes, Msnlmp42Vectors)
{
    DataBuffer nt, lm;
    ntlm->computeNtHash(password, nt, log);
    ntlm->computeLmHash(password, lm, log);
    EXPECT_EQ(toHex(nt), "a4f49c406510bdcab6824ee7c30fd852");
    EXPECT_EQ(toHex(lm), "e52cac67419a9a224a3b108f3fa6cb6d");

    struct Case {
        const char *name;
        // The flags of the server's TYPE2 message choose the response variant, not a setting of
        // the ntlm object.
        uint32_t type2Flags;
        const char *nt;
        const char *lm;
    };
    // The rows differ only in bit 0x00080000. With it set, the LM field is no hash at all but the
    // 8-byte client challenge followed by 16 zero bytes, and the NT response changes because the
    // client challenge enters it.
    const Case cases[] = {
        {"NTLMv1", 0x00000200, "67c43011f30298a2ad35ece64f16331c44bdbed927841f94",
         "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13"},
        {"NTLMv1 extended session security", 0x00080200, "7537f803ae367128ca458204bde7caf81e97ed2683267232",
         "aaaaaaaaaaaaaaaa00000000000000000000000000000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataBuffer ntResponse, lmResponse;
        ASSERT_TRUE(ntlm->computeNtlmV1Response(c.type2Flags, password, hexDb(kServerChallenge),
                                                hexDb(kClientChallenge), ntResponse, lmResponse, log));
        EXPECT_EQ(toHex(ntResponse), c.nt);
        EXPECT_EQ(toHex(lmResponse), c.lm);
    }

    XString user(kUser), domain(kDomain);
    DataBuffer key;
    // The NTLMv2 key depends on password, user and domain only; the challenges come in at the next
    // step, so one key could serve several responses.
    ntlm->NTOWFv2(password, user, domain, key, log);
    EXPECT_EQ(toHex(key), "0c868a403bfd7a93a3001ef22ef02e3f");
    DataBuffer ntResponse, lmResponse;
    ASSERT_TRUE(ntlm->computeNtlmV2Response(key, hexDb(kServerChallenge), hexDb(kClientChallenge),
                                            hexDb("0000000000000000"), hexDb(kTargetInfo), ntResponse, lmResponse,
                                            log));
    // The first 16 bytes (32 hex digits) are the proof; the rest is the blob it was computed over
    // together with the server challenge.
    EXPECT_EQ(toHex(ntResponse).substr(0, 32), "68cd0ab851e51c96aabc927bebef6a1c");
    // The blob in order: 8 bytes of version and reserved zeros, 8 of time, 8 of client challenge,
    // 4 zeros, the target info, 4 zeros. That is 28 bytes before the target info and 4 after it.
    EXPECT_EQ(toHex(ntResponse).substr(32), std::string("0101000000000000") + "0000000000000000" +
                                                kClientChallenge + "00000000" + kTargetInfo + "00000000");
    // A 16-byte LMv2 proof followed by the 8-byte client challenge, 24 bytes in all.
    EXPECT_EQ(toHex(lmResponse), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
}

TEST_F(NtlmHashes, PasswordEdgeCases)
{
    XString empty;
    DataBuffer nt, lm;
    ntlm->computeNtHash(empty, nt, log);
    ntlm->computeLmHash(empty, lm, log);
    EXPECT_EQ(toHex(nt), "31d6cfe0d16ae931b73c59d7e0c089c0");
    // The same 8 bytes twice: LM hashes two 7-byte halves of the zero-padded password separately,
    // and both halves are empty here.
    EXPECT_EQ(toHex(lm), "aad3b435b51404eeaad3b435b51404ee");

    // Only the first 14 OEM bytes enter the LM hash, upper-cased.
    XString longer("abcdefghijklmnXYZ"), first14("ABCDEFGHIJKLMN");
    DataBuffer a, b;
    ntlm->computeLmHash(longer, a, log);
    ntlm->computeLmHash(first14, b, log);
    // The 17 characters are cut after "n", so XYZ drops out, and upper-casing makes the rest equal
    // to first14.
    EXPECT_TRUE(a.equals(b));

    // The user name is upper-cased, the domain keeps its case.
    XString upperUser("USER"), lowerDomain("domain"), domain(kDomain);
    DataBuffer k1, k2, k3;
    XString user(kUser);
    ntlm->NTOWFv2(password, user, domain, k1, log);
    ntlm->NTOWFv2(password, upperUser, domain, k2, log);
    ntlm->NTOWFv2(password, user, lowerDomain, k3, log);
    EXPECT_TRUE(k1.equals(k2));
    EXPECT_FALSE(k1.equals(k3));
}

TEST_F(NtlmHashes, LmCopiesNtWithFlagI)
{
    DataBuffer nt, lm;
    // 0x00000600 is 0x200 plus 0x400; the added 0x400 makes the LM field a copy of the NT
    // response.
    ntlm->computeNtlmV1Response(0x00000600, password, hexDb(kServerChallenge), hexDb(kClientChallenge), nt, lm, log);
    EXPECT_EQ(toHex(lm), toHex(nt));
    // Q outranks I.
    ntlm->computeNtlmV1Response(0x00080600, password, hexDb(kServerChallenge), hexDb(kClientChallenge), nt, lm, log);
    // With 0x00080000 also set the copy gives way to the client challenge and 16 zero bytes,
    // written as 32 zero digits.
    EXPECT_EQ(toHex(lm), std::string(kClientChallenge) + std::string(32, '0'));
}

TEST_F(NtlmHashes, DeslRefusesWrongSizes)
{
    DataBuffer out;
    // Only a 16-byte hash with an 8-byte challenge is accepted. This hash has 15 bytes, and the
    // call on the 2-byte challenge below must fail as well.
    EXPECT_FALSE(ntlm->computeDesl(hexDb("00112233445566778899aabbccddee"), hexDb(kServerChallenge), out, log));
    EXPECT_EQ(out.getSize(), 0u);
    EXPECT_FALSE(ntlm->computeDesl(hexDb("00112233445566778899aabbccddeeff"), hexDb("0123"), out, log));
    EXPECT_TRUE(ntlm->computeDesl(hexDb("00112233445566778899aabbccddeeff"), hexDb(kServerChallenge), out, log));
    // Three DES blocks of 8 bytes, one for each 7-byte key cut from the zero-padded hash.
    EXPECT_EQ(out.getSize(), 24u);
}

TEST_F(NtlmHashes, V2ResponseSplitsBack)
{
    DataBuffer key(hexDb("0c868a403bfd7a93a3001ef22ef02e3f"));
    // Target info of 0, 8 and 36 bytes. The all-zero one shows that splitting goes by length:
    // stripping trailing zeros would eat real content.
    for (const char *info : {"", "0000000000000000", kTargetInfo}) {
        DataBuffer targetInfo(hexDb(info));
        DataBuffer nt, lm;
        ntlm->computeNtlmV2Response(key, hexDb(kServerChallenge), hexDb(kClientChallenge), hexDb("1122334455667788"),
                                    targetInfo, nt, lm, log);
        // Proof, 28 fixed bytes, target info and 4 trailing zeros: 48 bytes for the empty info, 16
        // + 28 + 36 + 4 = 84 for kTargetInfo.
        EXPECT_EQ(nt.getSize(), 16 + 28 + targetInfo.getSize() + 4);
        DataBuffer proof, timestamp, client, info2;
        ASSERT_TRUE(ntlm->splitNtlmV2Response(nt, proof, timestamp, client, info2, log));
        EXPECT_EQ(toHex(timestamp), "1122334455667788");
        EXPECT_EQ(toHex(client), kClientChallenge);
        EXPECT_TRUE(info2.equals(targetInfo));
    }
    // 94 digits are 47 bytes, one less than the 48 that a response with empty target info takes.
    DataBuffer shortResponse(hexDb(std::string(94, '1'))), a, b, c, d;
    _zdLogger captured;
    EXPECT_FALSE(ntlm->splitNtlmV2Response(shortResponse, a, b, c, d, captured));
    StringBuffer text;
    captured.getText(text);
    EXPECT_NE(std::string(text.getString()).find("NTLM v2 response is too short."), std::string::npos);
}

TEST_F(NtlmHashes, FileTimeFollowsTheClock)
{
    Psdk::setFixedUnixTime(1700000000);
    DataBuffer ft;
    ClsNtlm::getCurrentFileTime(ft);
    // Reset before the first ASSERT: a failing ASSERT leaves the test at once and would keep the
    // fixed time for the tests that follow.
    Psdk::setFixedUnixTime(0);
    ASSERT_EQ(ft.getSize(), 8u);
    uint64_t ticks = 0;
    // The 8 bytes are little-endian, so the loop starts at the highest one, byte 7.
    for (int i = 7; i >= 0; --i)
        ticks = ticks << 8 | ft.getData()[i];
    // A file time counts 100 ns ticks from 1601, and 11644473600 seconds lie between 1601 and
    // 1970. The sum is 13344473600 seconds, so 133444736000000000 ticks are expected.
    EXPECT_EQ(ticks, (1700000000ULL + 11644473600ULL) * 10000000ULL);
    ClsNtlm::getCurrentFileTime(ft);
    uint64_t now = 0;
    for (int i = 7; i >= 0; --i)
        now = now << 8 | ft.getData()[i];
    // The time has a resolution of whole seconds, so the ticks below one second are zero.
    EXPECT_EQ(now % 10000000ULL, 0u);
}

// impacket and ntlm-auth compute the NTLMv2 proof and LMv2 from the same inputs.
TEST_F(NtlmHashes, V2MatchesImpacketAndNtlmAuth)
{
    ASSERT_TRUE(havePythonModule("impacket") && havePythonModule("ntlm_auth"))
        << "peers missing: install python3-impacket and python3-ntlm-auth";
    struct Case {
        const char *user, *password, *domain, *server, *client, *time, *info;
    };
    // The second row uses UTF-8 names with non-ASCII letters, which tests upper-casing and the
    // UTF-16 conversion. The third leaves password, domain and target info empty.
    const Case cases[] = {
        {kUser, kPassword, kDomain, kServerChallenge, kClientChallenge, "0000000000000000", kTargetInfo},
        {"zo\xc3\xab", "p\xc3\xa4ss w\xc3\xb6rd", "corp.example", "f0e1d2c3b4a59687", "0102030405060708",
         "00e0d7a1c2f1d901", "0000000000000000"},
        {"ALICE", "", "", "1111111111111111", "2222222222222222", "0080e9f5b5f1d901", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        XString user(c.user), password2(c.password), domain(c.domain);
        DataBuffer key, nt, lm;
        ntlm->NTOWFv2(password2, user, domain, key, log);
        ntlm->computeNtlmV2Response(key, hexDb(c.server), hexDb(c.client), hexDb(c.time), hexDb(c.info), nt, lm, log);
        // The peer gets the plain inputs rather than our key, so an error in NTOWFv2 would show up
        // here too.
        const std::string out = runFixture("ntlm_peer.py", {"responses", c.user, c.password, c.domain, c.server,
                                                            c.client, c.time, c.info});
        EXPECT_EQ(jsonField(out, "impacket_nt"), toHex(nt)) << out;
        EXPECT_EQ(jsonField(out, "ntlm_auth_nt"), toHex(nt)) << out;
        EXPECT_EQ(jsonField(out, "impacket_lm"), toHex(lm)) << out;
        EXPECT_EQ(jsonField(out, "ntlm_auth_lm"), toHex(lm)) << out;
    }
}

} // namespace
