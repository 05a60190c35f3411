// NTLM messages: layouts and flags, a full exchange between two objects, the
// challenge properties, hostile peer messages, the XML renderings, and real
// peers on both sides (impacket, ntlm-auth, curl).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/log/ZdLogger.h"
#include "core/platform/Psdk.h"
#include "http/auth/ClsNtlm.h"
#include "tests/http/auth/AuthTestSupport.h"

using namespace authtest;

namespace {

using authtest::logText;

// Reads the log kept inside a ClsBase object. The using declaration above is needed beside it:
// without that, this overload would hide authtest::logText, which handles separate loggers.
std::string logText(ClsBase &obj)
{
    StringBuffer text;
    obj.log().getText(text);
    return text.getString();
}

Bytes decode64(XString &text)
{
    const DataBuffer db = fromBase64(text.getUtf8());
    return Bytes(db.getData(), db.getData() + db.getSize());
}

std::string encode64(const Bytes &bytes) { return base64Of(toDb(bytes)); }

// There is no bounds check, so at + 3 must lie inside b. The top byte is widened to uint32_t first
// because shifting an int by 24 could reach its sign bit.
uint32_t le32(const Bytes &b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// Writes the low 16 bits and drops the rest, which putLe32 relies on for its first half.
void putLe16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void putLe32(Bytes &b, size_t at, uint32_t v)
{
    putLe16(b, at, v);
    putLe16(b, at + 2, v >> 16);
}

// A header of the given type padded with zeros to n bytes.
Bytes message(uint32_t type, size_t n)
{
    // n must be at least 12, for the 8-byte signature and the 4-byte type. The zeros leave all
    // lengths, offsets and flags at 0, so a case patches only the fields it is about.
    Bytes b(n, 0);
    const char sig[] = "NTLMSSP";
    // Copies 8 bytes from a 7-letter literal: the terminating zero is part of the signature.
    std::copy(sig, sig + 8, b.begin());
    putLe32(b, 8, type);
    return b;
}

// The setters take a non-const XString reference, which a literal cannot bind to, hence the named
// local.
void set(ClsNtlm &obj, void (ClsNtlm::*put)(XString &), const char *value)
{
    XString x(value);
    (obj.*put)(x);
}

// A client and a server object with matching names. The server challenge is fixed, so responses
// can be recomputed, while the client challenge is left for each test to set or leave random.
class NtlmMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        set(*client, &ClsNtlm::put_UserName, "User");
        set(*client, &ClsNtlm::put_Password, "Password");
        set(*client, &ClsNtlm::put_Domain, "Domain");
        set(*client, &ClsNtlm::put_Workstation, "COMPUTER");
        set(*server, &ClsNtlm::put_TargetName, "Domain");
        set(*server, &ClsNtlm::put_NetBiosComputerName, "Server");
        set(*server, &ClsNtlm::put_NetBiosDomainName, "Domain");
        set(*server, &ClsNtlm::put_ServerChallenge, "ASNFZ4mrze8="); // 0123456789abcdef
    }
    // Runs after a failed ASSERT as well, so a test that fixes the time cannot pass it on to the
    // next one.
    void TearDown() override { Psdk::setFixedUnixTime(0); }

    // TYPE1, TYPE2 and TYPE3 of one exchange.
    void exchange(XString &t1, XString &t2, XString &t3)
    {
        // The order is forced: TYPE2 is made from TYPE1 and TYPE3 from TYPE2. A failing ASSERT
        // ends only this helper, and the calling test runs on with whatever strings it has.
        ASSERT_TRUE(client->GenType1(t1));
        ASSERT_TRUE(server->GenType2(t1, t2)) << logText(*server);
        ASSERT_TRUE(client->GenType3(t2, t3));
    }

    Ref<ClsNtlm> client{ClsNtlm::createClsNtlm()};
    Ref<ClsNtlm> server{ClsNtlm::createClsNtlm()};
    _zdLogger log;
};

TEST_F(NtlmMessages, Type1FlagsAndLayout)
{
    XString t1;
    ASSERT_TRUE(client->GenType1(t1));
    Bytes b = decode64(t1);
    EXPECT_EQ(le32(b, 12), 0x0008B207u);
    XString letters;
    client->get_Flags(letters);
    // One letter per set bit, lowest first: 0x0008B207 has eight bits set, and eight letters are
    // listed.
    EXPECT_STREQ(letters.getUtf8(), "ABCHKLMQ");
    EXPECT_EQ(le32(b, 20), 32u); // the domain follows the fixed part
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 38), "Domain");

    set(*client, &ClsNtlm::put_Domain, "");
    ASSERT_TRUE(client->GenType1(t1));
    b = decode64(t1);
    // Without a domain, bit 0x1000 (letter K) drops out, and the domain's length and offset are
    // both zero.
    EXPECT_EQ(le32(b, 12), 0x0008A207u);
    EXPECT_EQ(le32(b, 16), 0u);
    EXPECT_EQ(le32(b, 20), 0u);

    XString u("U");
    client->SetFlag(u, true);
    set(*client, &ClsNtlm::put_Domain, "D");
    ASSERT_TRUE(client->GenType1(t1));
    b = decode64(t1);
    // U adds an 8-byte version structure at offset 32, which moves the domain from 32 to 40.
    EXPECT_EQ(le32(b, 20), 40u); // after the version structure
    // The last byte of the version structure, right before the domain.
    EXPECT_EQ(b[39], 15);

    XString z("Z"), none;
    // An unknown letter and an empty string are both accepted without effect; the letters read
    // afterwards gain only the U set earlier.
    EXPECT_TRUE(client->SetFlag(z, true));
    EXPECT_TRUE(client->SetFlag(none, true));
    client->get_Flags(letters);
    EXPECT_STREQ(letters.getUtf8(), "ABCHKLMQU");
}

TEST_F(NtlmMessages, ExchangeVerifiesOnTheServerSide)
{
    client->put_NtlmVersion(2);
    set(*client, &ClsNtlm::put_ClientChallenge, "qqqqqqqqqqo="); // aaaaaaaaaaaaaaaa
    // The time is part of the NTLMv2 blob, so two TYPE3 messages match only if the clock stands
    // still and the client challenge is fixed.
    Psdk::setFixedUnixTime(1700000000);
    XString t1, t2, t3, again;
    exchange(t1, t2, t3);
    ASSERT_TRUE(client->GenType3(t2, again));
    EXPECT_STREQ(t3.getUtf8(), again.getUtf8()); // fixed challenges and time
    EXPECT_TRUE(server->CompareType3(t3, again));

    // Copies the names and the client challenge from the message into the server object, where the
    // getters below find them.
    ASSERT_TRUE(server->LoadType3(t3));
    XString user, domain, workstation, challenge;
    server->get_UserName(user);
    server->get_Domain(domain);
    server->get_Workstation(workstation);
    server->get_ClientChallenge(challenge);
    EXPECT_STREQ(user.getUtf8(), "User");
    EXPECT_STREQ(domain.getUtf8(), "Domain");
    EXPECT_STREQ(workstation.getUtf8(), "COMPUTER");

    // The NT response splits back into a blob that recomputes to the same proof.
    DataBuffer lm, nt;
    XString d, u, w;
    uint32_t flags = 0;
    // Works on the message alone and returns the raw responses, names and flags, which the
    // recomputation below needs.
    ASSERT_TRUE(server->parseType3(t3, lm, nt, d, u, w, flags, log));
    DataBuffer proof, stamp, cc, info, key, nt2, lm2;
    ASSERT_TRUE(server->splitNtlmV2Response(nt, proof, stamp, cc, info, log));
    XString password("Password");
    server->NTOWFv2(password, u, d, key, log);
    // Client challenge, time and target info come out of the received response, while the server
    // challenge is the one set in SetUp. Equal results show that a server can verify the client
    // from the password and its own challenge.
    server->computeNtlmV2Response(key, hexDb("0123456789abcdef"), cc, stamp, info, nt2, lm2, log);
    EXPECT_TRUE(nt2.equals(nt));
    EXPECT_TRUE(lm2.equals(lm));
    // LoadType3 takes the first 8 bytes of the LM response as the client challenge.
    EXPECT_EQ(toHex(decode64(challenge)), toHex(lm).substr(0, 16));

    // A different password gives a different TYPE3.
    set(*client, &ClsNtlm::put_Password, "Wrong");
    // Made from the same TYPE2, with challenge and time still fixed, so the password is the only
    // difference.
    ASSERT_TRUE(client->GenType3(t2, again));
    EXPECT_FALSE(server->CompareType3(t3, again));

    // The responses never reach the log, only their lengths.
    const std::string clientLog = logText(*client);
    EXPECT_EQ(clientLog.find(toHex(nt)), std::string::npos);
    StringBuffer upper;
    // Looks for the first 16 bytes, the proof, in a second hex form, since the search above covers
    // only the spelling of toHex.
    upper.appendHexData(nt.getData(), 16, false);
    EXPECT_EQ(clientLog.find(upper.getString()), std::string::npos);
    EXPECT_NE(clientLog.find("NtResponseLength"), std::string::npos);
}

TEST_F(NtlmMessages, Type3FlagsAreTheIntersection)
{
    XString t1, t2, t3;
    XString a("A");
    // Only the server drops A, and the client still has it. If TYPE3 took over the client's flags
    // unchanged, bit 1 would stay set.
    server->SetFlag(a, false);
    exchange(t1, t2, t3);
    Bytes b = decode64(t3);
    // The flags sit at offset 60, the last 4 bytes of the 64-byte fixed part.
    const uint32_t flags = le32(b, 60);
    EXPECT_EQ(flags & 1u, 0u);
    // OEM strings: the user name is "User" in single bytes.
    const uint32_t userLen = b[36], userAt = le32(b, 40);
    // The length must be 4 for this to hold; in UTF-16 the name would take 8 bytes with a zero
    // after each letter.
    EXPECT_EQ(std::string(b.begin() + userAt, b.begin() + userAt + userLen), "User");
    // The NTLMv1 branch follows the TYPE2's Q flag even without it in our flags.
    XString q("Q");
    client->SetFlag(q, false);
    // Uses the earlier TYPE2, which still carries Q, so only the client's own flags have changed.
    ASSERT_TRUE(client->GenType3(t2, t3));
    b = decode64(t3);
    const uint32_t lmLen = b[12], lmAt = le32(b, 16);
    ASSERT_EQ(lmLen, 24u);
    // Behind the 8-byte client challenge the LM field is all zeros, the mark of extended session
    // security.
    EXPECT_EQ(toHex(Bytes(b.begin() + lmAt + 8, b.begin() + lmAt + 24)), std::string(32, '0'));
}

TEST_F(NtlmMessages, ChallengeProperties)
{
    struct Case {
        const char *set, *get;
    };
    // Input and output are base64. A value that is not empty ends up as exactly 8 bytes, and an
    // empty one stays empty.
    const Case cases[] = {
        {"AQIDBAU=", "AQIDBAUAAAA="},         // 5 bytes padded with zeros
        {"AQIDBAUGBwgJCgsM", "AQIDBAUGBwg="}, // 12 bytes cut to 8
        {"", ""},
    };
    for (const Case &c : cases) {
        XString in(c.set), out;
        client->put_ClientChallenge(in);
        client->get_ClientChallenge(out);
        EXPECT_STREQ(out.getUtf8(), c.get) << c.set;
    }
    // Empty: a fresh random challenge per TYPE3 / TYPE2.
    XString t1, t2, t3a, t3b;
    // Relies on the last row above, which left the client challenge empty. Moving another row to
    // the end would fix the challenge and could make the two TYPE3 messages equal.
    exchange(t1, t2, t3a);
    ASSERT_TRUE(client->GenType3(t2, t3b));
    EXPECT_STRNE(t3a.getUtf8(), t3b.getUtf8());
}

TEST_F(NtlmMessages, Type2GeneratorRules)
{
    XString t1, t2;
    ASSERT_TRUE(client->GenType1(t1));
    // Starts without any names, so the rules on required properties can be met one at a time.
    Ref<ClsNtlm> bare{ClsNtlm::createClsNtlm()};
    EXPECT_FALSE(bare->GenType2(t1, t2));
    EXPECT_NE(logText(*bare).find(
                  "Negotiate message requires that a target name be supplied."),
              std::string::npos);
    EXPECT_TRUE(t2.isEmpty());

    set(*bare, &ClsNtlm::put_TargetName, "T");
    set(*bare, &ClsNtlm::put_Flags, "CHT");
    ASSERT_TRUE(bare->GenType2(t1, t2));
    Bytes b = decode64(t2);
    // Length and offset of the target info are both zero, because no computer or domain name has
    // been set.
    EXPECT_EQ(le32(b, 40), 0u); // no AV pairs
    EXPECT_EQ(le32(b, 44), 0u);
    EXPECT_EQ(le32(b, 20) & 2u, 0u); // B is set only after the flags were written
    XString letters;
    bare->get_Flags(letters);
    EXPECT_NE(std::string(letters.getUtf8()).find('B'), std::string::npos);
    // The target name comes last. It is a single byte here since the flags lack A; in UTF-16 the
    // final byte would be zero.
    EXPECT_EQ(b.back(), 'T');

    set(*bare, &ClsNtlm::put_DnsComputerName, "host.example");
    // A DNS name calls for target info, which needs both NetBIOS names, so the call that worked a
    // moment ago now fails.
    EXPECT_FALSE(bare->GenType2(t1, t2));
    EXPECT_NE(logText(*bare).find(
                  "NetBiosComputerName and NetBiosDomainName must be specified."),
              std::string::npos);
}

struct HostileCase {
    const char *name;
    int type;
    Bytes bytes;
    const char *error; // null: parses
};

// The messages are built by a function because each one is a valid header with a few fields
// patched. Each block copies its base, so the patches do not add up.
std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    // 48 bytes are the fixed part of a TYPE2 up to the end of its target info field.
    Bytes t2 = message(2, 48);
    putLe32(t2, 20, 1);
    {
        Bytes b = t2;
        putLe16(b, 40, 100); // target info beyond the 48 padding bytes
        putLe32(b, 44, 40);
        cases.push_back({"Type2TargetInfoPastEnd", 2, b, "Failed to get target info data from TYPE2 message."});
    }
    {
        Bytes b = t2;
        putLe16(b, 12, 8);
        // In 32 bits 0xFFFFFFFC + 8 wraps to 4, so a check on the sum alone would take the name
        // for one inside the message.
        putLe32(b, 16, 0xFFFFFFFC); // offset that wraps around
        cases.push_back({"Type2NameOffsetWraps", 2, b, "Failed to get target name from TYPE2 message."});
    }
    {
        Bytes b = t2;
        // The pair claims 0xFFF0 = 65520 bytes with two left. The message still parses, since a
        // bad pair only ends the walk.
        const Bytes av = {2, 0, 0xF0, 0xFF, 'x', 0}; // AV length beyond the buffer ends the walk
        b.insert(b.end(), av.begin(), av.end());
        putLe16(b, 40, uint32_t(av.size()));
        putLe32(b, 44, 48);
        cases.push_back({"Type2AvLengthBeyondBuffer", 2, b, nullptr});
    }
    cases.push_back({"Type2Empty", 2, {}, "Expected TYPE2 message to begin with NTLMSSP."});
    cases.push_back({"Type2WrongType", 2, message(3, 48), "TYPE2 message type not equal to 2"});
    // 63 and 64 bytes mark the boundary: the flags at offset 60 need all 4 bytes.
    cases.push_back({"Type3Of63Bytes", 3, message(3, 63), "TYPE3 message is not long enough."});
    cases.push_back({"Type3Of64Bytes", 3, message(3, 64), nullptr});
    {
        Bytes b = message(3, 64);
        putLe16(b, 20, 24);
        // 24 bytes from offset 60 would end at 84 in a 64-byte message.
        putLe32(b, 24, 60);
        cases.push_back({"Type3NtPastEnd", 3, b, "Failed to get NT Challenge Reponse from TYPE3 message."});
    }
    {
        Bytes b = message(3, 64);
        putLe16(b, 36, 2);
        // Starts inside the message but ends one byte too far: 63 + 2 = 65.
        putLe32(b, 40, 63);
        cases.push_back({"Type3UserPastEnd", 3, b, "Failed to get Username from TYPE3 message."});
    }
    {
        Bytes b = message(3, 64);
        b[0] = 'X';
        cases.push_back({"Type3BadSignature", 3, b, "Expected TYPE3 message to begin with NTLMSSP."});
    }
    cases.push_back({"Type1Short", 1, message(1, 31), "TYPE1 message is not long enough."});
    {
        Bytes b = message(1, 32);
        putLe16(b, 24, 1);
        // The offset equals the message size, so even a single byte lies outside.
        putLe32(b, 28, 32);
        cases.push_back({"Type1WorkstationPastEnd", 1, b, "Failed to get workstation name from TYPE1 message."});
    }
    return cases;
}

class NtlmHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(NtlmHostile, ParsersStayInside)
{
    const HostileCase &c = GetParam();
    Ref<ClsNtlm> ntlm{ClsNtlm::createClsNtlm()};
    XString text(encode64(c.bytes).c_str()), xml;
    // The type picks the parser, and the lambda-free chain lets one test body serve all three
    // message kinds.
    bool ok = c.type == 1 ? ntlm->ParseType1(text, xml) : c.type == 2 ? ntlm->ParseType2(text, xml)
                                                                       : ntlm->ParseType3(text, xml);
    StringBuffer log;
    ntlm->log().getText(log);
    if (c.error) {
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(log.getString()).find(c.error), std::string::npos) << log.getString();
        // A refused message must leave no partial XML behind.
        EXPECT_TRUE(xml.isEmpty());
    } else {
        EXPECT_TRUE(ok) << log.getString();
    }
    if (c.type == 3) {
        XString out;
        // Holds for the TYPE3 that parses as well as for the broken ones.
        EXPECT_FALSE(ntlm->GenType3(text, out)); // a TYPE3 is no TYPE2
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, NtlmHostile, ::testing::ValuesIn(hostileCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NtlmMessages, XmlRenderingsAreEscapedAndWellFormed)
{
    if (!haveProgram("xmllint"))
        FAIL() << "peer missing: install libxml2-utils (xmllint)";
    set(*client, &ClsNtlm::put_UserName, "a&b<c>\"d'");
    set(*client, &ClsNtlm::put_Domain, "</domain><x>");
    set(*server, &ClsNtlm::put_TargetName, "T&<]]>");
    set(*server, &ClsNtlm::put_NetBiosComputerName, "S\x01rv");
    XString t1, t2, t3;
    // The awkward names travel through real messages, so the XML is tested with what a peer could
    // send. The byte 0x01 has no legal form in XML 1.0, not even as a character reference.
    exchange(t1, t2, t3);
    XString xml[3];
    ASSERT_TRUE(server->ParseType1(t1, xml[0]));
    ASSERT_TRUE(server->ParseType2(t2, xml[1]));
    ASSERT_TRUE(server->ParseType3(t3, xml[2]));
    EXPECT_NE(std::string(xml[2].getUtf8()).find("<username>a&amp;b&lt;c&gt;&quot;d&apos;</username>\r\n"),
              std::string::npos);
    // rfind with position 0 tests the start of the text only, without searching further.
    EXPECT_EQ(std::string(xml[0].getUtf8()).rfind("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<ntmlType1>\r\n\t<flags>", 0), 0u);
    const std::string dir = makeTempDir();
    for (int i = 0; i < 3; ++i) {
        const std::string path = dir + "/m" + std::to_string(i) + ".xml";
        std::ofstream(path) << xml[i].getUtf8();
        int code = -1;
        runCommand("xmllint --noout " + path + " 2>&1", &code);
        // EXPECT rather than ASSERT, so the loop goes on to the other files and the folder is
        // still removed.
        EXPECT_EQ(code, 0) << xml[i].getUtf8();
    }
    removeTree(dir);
}

TEST_F(NtlmMessages, UnletteredFlagShowsButIsNotKept)
{
    Bytes b = message(3, 64);
    // The sum is 0x209: 0x200 is H, 0x1 is A, and 0x8 has no letter. The XML shows the full
    // number, but the letters cover only two of the three bits.
    putLe32(b, 60, 0x00000008 | 0x00000201);
    XString text(encode64(b).c_str()), xml;
    ASSERT_TRUE(server->ParseType3(text, xml));
    EXPECT_NE(std::string(xml.getUtf8()).find("<flags>00000209</flags>"), std::string::npos);
    EXPECT_NE(std::string(xml.getUtf8()).find("<flagChars>AH</flagChars>"), std::string::npos);
    EXPECT_FALSE(server->LoadType3(text)); // LM response shorter than 8
    XString letters;
    server->get_Flags(letters);
    // The flags were taken over although LoadType3 returned false, so a failed load does not leave
    // the object as it was.
    EXPECT_STREQ(letters.getUtf8(), "AH");
}

// impacket parses our TYPE1 and TYPE3; ntlm-auth recomputes our responses.
TEST_F(NtlmMessages, PeersReadOurMessages)
{
    ASSERT_TRUE(havePythonModule("impacket") && havePythonModule("ntlm_auth"))
        << "peers missing: install python3-impacket and python3-ntlm-auth";
    // Both protocol versions run on the same pair of objects; only the version setting changes
    // between rounds.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        client->put_NtlmVersion(version);
        XString t1, t2, t3;
        exchange(t1, t2, t3);
        const std::string p1 = runFixture("ntlm_peer.py", {"parse1", t1.getUtf8()});
        EXPECT_EQ(jsonField(p1, "flags"), "0008b207") << p1;
        EXPECT_EQ(jsonField(p1, "domain"), "Domain");
        EXPECT_EQ(jsonField(p1, "workstation"), "COMPUTER");
        // The peer gets TYPE2 as well because the server challenge is in it, and without that the
        // responses cannot be recomputed.
        const std::string p3 = runFixture("ntlm_peer.py", {"verify3", t2.getUtf8(), t3.getUtf8(), "Password"});
        EXPECT_EQ(jsonField(p3, "user"), "User") << p3;
        EXPECT_EQ(jsonField(p3, "domain"), "Domain");
        EXPECT_EQ(jsonField(p3, "workstation"), "COMPUTER");
        EXPECT_EQ(jsonField(p3, "nt_ok"), "true") << p3;
        EXPECT_EQ(jsonField(p3, "lm_ok"), "true") << p3;
    }
}

// Our TYPE1 and TYPE3 over a plain socket to a server that issues an impacket TYPE2.
TEST_F(NtlmMessages, ImpacketServerAcceptsOurProof)
{
    ASSERT_TRUE(havePythonModule("impacket")) << "peer missing: install python3-impacket";
    for (const char *password : {"Password", "wrong"}) {
        SCOPED_TRACE(password);
        BackgroundFixture fixture;
        ASSERT_TRUE(fixture.start("ntlm_peer.py", "socket-server", {"User", "Password", "Domain"}));
        const int fd = connectLoopback(fixture.port());
        ASSERT_GE(fd, 0);
        Ref<ClsNtlm> ntlm{ClsNtlm::createClsNtlm()};
        set(*ntlm, &ClsNtlm::put_UserName, "User");
        set(*ntlm, &ClsNtlm::put_Password, password);
        set(*ntlm, &ClsNtlm::put_Domain, "Domain");
        ntlm->put_NtlmVersion(2);
        XString t1, t3;
        ASSERT_TRUE(ntlm->genType1(t1, log));
        std::string line;
        // The messages travel as base64 text, one per line in each direction.
        ASSERT_TRUE(sendLine(fd, t1.getUtf8()) && readLine(fd, line));
        XString t2(line.c_str());
        ASSERT_TRUE(ntlm->genType3(t2, t3, log)) << logText(log);
        ASSERT_TRUE(sendLine(fd, t3.getUtf8()) && readLine(fd, line));
        // The server's verdict depends on the password only; TYPE3 is generated without complaint
        // in both rounds.
        EXPECT_EQ(line, std::string(password) == "Password" ? "OK" : "DENIED");
        ::close(fd);
        // Exit code 0 is expected after DENIED too: a refused login is a normal end for the
        // fixture.
        EXPECT_EQ(fixture.wait(10), 0);
    }
}

// curl as a real client: we read its messages, ntlm-auth verifies its TYPE3.
TEST_F(NtlmMessages, CurlClientAgainstOurType2)
{
    ASSERT_TRUE(haveProgram("curl")) << "peer missing: install curl";
    ASSERT_TRUE(havePythonModule("impacket") && havePythonModule("ntlm_auth"))
        << "peers missing: install python3-impacket and python3-ntlm-auth";
    set(*server, &ClsNtlm::put_DnsComputerName, "server.test.example");
    XString ourT1, t2;
    ASSERT_TRUE(client->GenType1(ourT1));
    // Made before curl starts, so it answers our own TYPE1 and not curl's. The HTTP fixture
    // receives it ready-made as an argument.
    ASSERT_TRUE(server->GenType2(ourT1, t2));
    BackgroundFixture fixture;
    ASSERT_TRUE(fixture.start("ntlm_peer.py", "http-server", {t2.getUtf8(), "s3cret", fixture.path("record")}));
    const std::string url = "http://127.0.0.1:" + std::to_string(fixture.port()) + "/";
    int code = -1;
    // The shell sees one backslash inside single quotes, so curl gets CORP\carol as domain and
    // user.
    const std::string status = runCommand("curl -s -o /dev/null -w '%{http_code}' --max-time 20 --ntlm -u "
                                          "'CORP\\carol:s3cret' " + url, &code);
    EXPECT_EQ(status, "200");
    // The record is read only after the fixture has ended, so its last lines are on disk.
    fixture.wait(10);

    std::ifstream record(fixture.path("record"));
    std::string kind, token, curlT1, curlT3, verdict;
    // Each line is a kind followed by its value. getline leaves the separating blank in front, and
    // the erase below removes it so the base64 is clean.
    while (record >> kind && std::getline(record, token)) {
        token.erase(0, token.find_first_not_of(' '));
        if (kind == "type1")
            curlT1 = token;
        else if (kind == "type3")
            curlT3 = token;
        else
            verdict = token;
    }
    EXPECT_EQ(jsonField(verdict, "nt_ok"), "true") << verdict;
    XString t1x(curlT1.c_str()), t3x(curlT3.c_str()), xml, t2again;
    EXPECT_TRUE(server->ParseType1(t1x, xml)) << curlT1;
    // Also shows that our generator accepts a TYPE1 written by another client.
    EXPECT_TRUE(server->GenType2(t1x, t2again));
    EXPECT_TRUE(server->ParseType3(t3x, xml)) << curlT3;
    ASSERT_TRUE(server->LoadType3(t3x));
    XString user, domain;
    server->get_UserName(user);
    server->get_Domain(domain);
    // The two parts of CORP\carol arrive as separate fields, without the backslash.
    EXPECT_STREQ(user.getUtf8(), "carol");
    EXPECT_STREQ(domain.getUtf8(), "CORP");
}

} // namespace
