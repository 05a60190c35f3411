// User authentication and direct-tcpip channels through sshd: password,
// keyboard-interactive through PAM, public key (RSA and DSA, then a
// password), MaxAuthTries; echoes through a channel across window and
// packet edges, open failures, a server-started re-key under load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/ssh/SshMessage.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/net/LoopbackListener.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ssh/SshTestSupport.h"
#include "tests/support/Command.h"

namespace {

// A client through set-up with the server's key expected.
bool setUpTo(SshClient &c, SshdPeer &sshd, const std::string &keyType = "ed25519")
{
    c.t->hostKeyPolicy().setExpectedHostKey(sshd.fingerprint(keyType).c_str());
    return c.setUp(sshd);
}

bool passwordLogin(SshClient &c, const char *password, int &reason)
{
    XString user, pw;
    user.setFromUtf8(SshdPeer::kUser);
    pw.setFromUtf8(password);
    bool change = false;
    return c.t->sshAuthenticatePw(user, pw, reason, c.sp, c.log, change);
}

std::string sha256Of(const DataBuffer &d)
{
    DataBuffer h;
    _zdHash::doHash(d.getData(), d.getSize(), kHashSha256, h);
    return std::string(reinterpret_cast<const char *>(h.getData()), h.getSize());
}

// Sends the bytes through the channel and reads the echo back.
bool echo(SshClient &c, int32_t channel, const DataBuffer &data, DataBuffer &back)
{
    if (!sendOnChannel(*c.t, channel, data.getData(), data.getSize(), c.sp, c.log))
        return false;
    while (back.getSize() < data.getSize()) {
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        if (!readFromChannel(*c.t, channel, back, rp, c.sp, c.log) || rp.receivedEof || rp.channelGone)
            return false;
    }
    return true;
}

// Set up and logged in by password.
bool loggedIn(SshClient &c, SshdPeer &sshd)
{
    int reason = -1;
    return setUpTo(c, sshd) && passwordLogin(c, SshdPeer::kPassword, reason);
}

// Set up, logged in by password, with a direct-tcpip channel to the port.
int32_t loggedInChannel(SshClient &c, SshdPeer &sshd, int port)
{
    if (!loggedIn(c, sshd))
        return -1;
    SshReadParams rp;
    c.t->setReadTimeouts(rp);
    uint32_t fail = 0;
    return c.t->openDirectTcpChannel("127.0.0.1", static_cast<uint32_t>(port), 32768, fail, rp, c.sp, c.log);
}

// The key exchanges sshd's log tells of.
size_t keyExchangesIn(const std::string &sshdLog)
{
    size_t n = 0;
    for (size_t at = sshdLog.find("SSH2_MSG_KEXINIT received"); at != std::string::npos;
         at = sshdLog.find("SSH2_MSG_KEXINIT received", at + 1))
        ++n;
    return n;
}

} // namespace

TEST(SshAuth, PasswordAndWrongPassword)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    SshClient good;
    ASSERT_TRUE(setUpTo(good, sshd)) << good.errors();
    int reason = -1;
    EXPECT_TRUE(passwordLogin(good, SshdPeer::kPassword, reason)) << good.errors();
    EXPECT_EQ(reason, 0);
    EXPECT_TRUE(sshd.waitForLog("Accepted password for zdsshtest")) << sshd.log();

    SshClient bad;
    ASSERT_TRUE(setUpTo(bad, sshd));
    EXPECT_FALSE(passwordLogin(bad, "not-the-password", reason));
    EXPECT_EQ(reason, 5);
}

TEST(SshAuth, KeyboardInteractiveThroughPam)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {"PasswordAuthentication no"}), "");
    SshClient c;
    ASSERT_TRUE(setUpTo(c, sshd)) << c.errors();
    int reason = -1;
    EXPECT_TRUE(passwordLogin(c, SshdPeer::kPassword, reason)) << c.errors();
    EXPECT_TRUE(sshd.waitForLog("Accepted keyboard-interactive/pam for zdsshtest")) << sshd.log();
}

TEST(SshAuth, MaxAuthTriesEndsTheConnection)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {"MaxAuthTries 1"}), "");
    SshClient c;
    ASSERT_TRUE(setUpTo(c, sshd));
    int reason = -1;
    EXPECT_FALSE(passwordLogin(c, "wrong", reason));
    EXPECT_FALSE(passwordLogin(c, SshdPeer::kPassword, reason));
    EXPECT_EQ(reason, 1);
}

// Each row asks OpenSSH for the key type it makes sshd take (PeerRows.h).
TEST(SshAuth, PublicKeyRsaAndDsaThenPassword)
{
    const struct {
        const char *type;
        std::string config;
    } rows[] = {{"rsa", "PubkeyAcceptedAlgorithms +ssh-rsa"}, {"dsa", "PubkeyAcceptedAlgorithms +ssh-dss"}};
    zdtest::PeerRows table;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        if (!sshdRowRuns(table, row.config, {row.config}))
            continue;
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({"ed25519"}, {row.config}), "");
        _zdPublicKey key;
        ASSERT_TRUE(sshd.addUserKey(row.type, key));
        SshClient c;
        ASSERT_TRUE(setUpTo(c, sshd));
        XString user;
        user.setFromUtf8(SshdPeer::kUser);
        int reason = -1;
        EXPECT_TRUE(c.t->sshAuthenticatePk(user, nullptr, key, reason, c.sp, c.log)) << c.errors();
        EXPECT_TRUE(sshd.waitForLog("Accepted publickey for zdsshtest")) << sshd.log();
    }
    const std::vector<std::string> bothConfig = {"PubkeyAcceptedAlgorithms +ssh-rsa",
                                                 "AuthenticationMethods publickey,password"};
    SCOPED_TRACE("publickey,password");
    if (!sshdRowRuns(table, "rsa publickey,password", bothConfig))
        return;
    SshdPeer both;
    ASSERT_EQ(both.start({"ed25519"}, bothConfig), "");
    _zdPublicKey key;
    ASSERT_TRUE(both.addUserKey("rsa", key));
    SshClient c;
    ASSERT_TRUE(setUpTo(c, both));
    XString user;
    user.setFromUtf8(SshdPeer::kUser);
    int reason = -1;
    EXPECT_TRUE(c.t->sshAuthenticatePk(user, SshdPeer::kPassword, key, reason, c.sp, c.log)) << c.errors();
    EXPECT_TRUE(both.waitForLog("Accepted password for zdsshtest")) << both.log();
}

// RSA keys (PEM and PKCS#8 files) log in to a default sshd, which takes no
// SHA-1 signatures, with the strongest name its server-sig-algs lists, and
// to one that takes ssh-rsa only; the key blob is "ssh-rsa" throughout.
TEST(SshAuth, RsaUserKeysSignWithWhatTheServerTakes)
{
    const struct {
        const char *format, *accepted, *algorithm;
    } rows[] = {{"PEM", "", "rsa-sha2-512"},
                {"PKCS8", "", "rsa-sha2-512"},
                {"PEM", "ssh-rsa", "ssh-rsa"},
                {"PKCS8", "ssh-rsa", "ssh-rsa"}};
    zdtest::PeerRows table;
    for (const auto &row : rows) {
        const std::string name = std::string(row.format) + " " + row.accepted;
        SCOPED_TRACE(name);
        std::vector<std::string> config;
        if (*row.accepted)
            config.push_back(std::string("PubkeyAcceptedAlgorithms ") + row.accepted);
        if (!sshdRowRuns(table, name, config))
            continue;
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({"ed25519"}, config), "");
        _zdPublicKey key;
        ASSERT_TRUE(sshd.addUserKey("rsa", key, row.format));
        SshClient c;
        ASSERT_TRUE(setUpTo(c, sshd));
        XString user;
        user.setFromUtf8(SshdPeer::kUser);
        int reason = -1;
        EXPECT_TRUE(c.t->sshAuthenticatePk(user, nullptr, key, reason, c.sp, c.log)) << c.errors() << sshd.log();
        EXPECT_TRUE(c.t->hasServerSigAlgs());
        EXPECT_TRUE(c.log.hasData((std::string("publicKeyAlgorithm=") + row.algorithm).c_str()));
        EXPECT_TRUE(sshd.waitForLog("Accepted publickey for zdsshtest")) << sshd.log();
    }
}

TEST(SshChannels, DirectTcpEchoesAcrossWindowAndPacketEdges)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    SshClient c;
    ASSERT_TRUE(setUpTo(c, sshd));
    int reason = -1;
    ASSERT_TRUE(passwordLogin(c, SshdPeer::kPassword, reason)) << c.errors();
    for (uint32_t size : {0u, 1u, 32704u, 32705u, 2u * 1024 * 1024 + 1}) {
        SCOPED_TRACE(size);
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        uint32_t fail = 0;
        const int32_t ch = c.t->openDirectTcpChannel("127.0.0.1", static_cast<uint32_t>(echoPort), 32768, fail, rp,
                                                     c.sp, c.log);
        ASSERT_GE(ch, 100) << c.errors();
        DataBuffer data, back;
        ASSERT_TRUE(ZandrelRand::genRandomBytes(size, data) || size == 0);
        ASSERT_TRUE(echo(c, ch, data, back)) << c.errors();
        EXPECT_EQ(sha256Of(back), sha256Of(data));
        ASSERT_TRUE(c.t->channelSendEof(ch, c.sp, c.log));
        SshReadParams closeRp;
        c.t->setReadTimeouts(closeRp);
        EXPECT_TRUE(closeChannelOf(*c.t, ch, closeRp, c.sp, c.log)) << c.errors();
    }
    EXPECT_EQ(c.t->channels().numOpenChannels(), 0u);
}

TEST(SshChannels, OpenFailures)
{
    const int closedPort = PeerProcess::freePort();
    const struct {
        std::vector<std::string> config;
        uint32_t reason;
    } rows[] = {{{"PermitOpen none"}, 1}, {{}, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.reason);
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({"ed25519"}, row.config), "");
        SshClient c;
        ASSERT_TRUE(loggedIn(c, sshd)) << c.errors();
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        uint32_t fail = 0;
        EXPECT_EQ(c.t->openDirectTcpChannel("127.0.0.1", static_cast<uint32_t>(closedPort), 32768, fail, rp, c.sp,
                                            c.log),
                  -1);
        EXPECT_EQ(fail, row.reason);
        EXPECT_TRUE(c.log.hasError("Failed to open direct-tcpip channel"));
    }
}

// A channel to a port past 65535 is refused before sshd is asked: it would
// connect to the port the number wraps to, where a listener stands.
TEST(SshChannels, PortPastTheRangeIsRefused)
{
    LoopbackListener wrapped;
    ASSERT_TRUE(wrapped.listening());
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    SshClient c;
    ASSERT_TRUE(loggedIn(c, sshd)) << c.errors();
    for (const uint32_t port : {uint32_t(65536 + wrapped.port()), 0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(port);
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        uint32_t fail = 0;
        EXPECT_EQ(c.t->openDirectTcpChannel("127.0.0.1", port, 32768, fail, rp, c.sp, c.log), -1);
        EXPECT_TRUE(c.log.hasError("Port out of range"));
    }
    EXPECT_FALSE(wrapped.connected());
    // The transport is still good for a port in range.
    SshReadParams rp;
    c.t->setReadTimeouts(rp);
    uint32_t fail = 0;
    EXPECT_GE(c.t->openDirectTcpChannel("127.0.0.1", uint32_t(wrapped.port()), 32768, fail, rp, c.sp, c.log), 0)
        << c.errors();
    EXPECT_TRUE(wrapped.connected(5000));
}

// sshd re-keys every 64 KiB and every second while 4 MiB echo both ways;
// the data arrives intact and every re-key presents the same host key.
TEST(SshChannels, ServerRekeysUnderLoad)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {"RekeyLimit 64K 1s"}), "");
    SshClient c;
    const int32_t ch = loggedInChannel(c, sshd, echoPort);
    ASSERT_GE(ch, 100) << c.errors();
    DataBuffer data, back;
    ASSERT_TRUE(ZandrelRand::genRandomBytes(4 * 1024 * 1024, data));
    ASSERT_TRUE(echo(c, ch, data, back)) << c.errors() << sshd.log();
    EXPECT_EQ(sha256Of(back), sha256Of(data));
    const std::string log = sshd.log();
    EXPECT_GE(keyExchangesIn(log), 3u) << log;
    // And one the client starts in the middle of a transfer.
    ASSERT_TRUE(sendOnChannel(*c.t, ch, data.getData(), 100000, c.sp, c.log));
    EXPECT_TRUE(c.t->reKey(c.sp, c.log)) << c.errors();
    DataBuffer rest;
    ASSERT_TRUE(sendOnChannel(*c.t, ch, data.getData() + 100000, 100000, c.sp, c.log));
    while (rest.getSize() < 200000) {
        SshReadParams r2;
        c.t->setReadTimeouts(r2);
        ASSERT_TRUE(readFromChannel(*c.t, ch, rest, r2, c.sp, c.log)) << c.errors();
    }
    EXPECT_TRUE(rest.equalsBytes(data.getData(), 200000));
}

// zlib@openssh.com starts after USERAUTH_SUCCESS; compressible and random
// data then echo intact through the running streams of both directions.
TEST(SshChannels, DelayedCompressionAfterLogin)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {"Compression yes"}), "");
    SshClient c;
    c.t->setCompressionPreferred(true);
    ASSERT_TRUE(setUpTo(c, sshd));
    EXPECT_EQ(c.t->incoming().compression(), static_cast<uint32_t>(kSshCompressNone));
    int reason = -1;
    ASSERT_TRUE(passwordLogin(c, SshdPeer::kPassword, reason));
    EXPECT_EQ(c.t->incoming().compression(), static_cast<uint32_t>(kSshCompressZlibOpenssh));
    EXPECT_EQ(c.t->outgoing().compression(), static_cast<uint32_t>(kSshCompressZlibOpenssh));
    SshReadParams rp;
    c.t->setReadTimeouts(rp);
    uint32_t fail = 0;
    const int32_t ch =
        c.t->openDirectTcpChannel("127.0.0.1", static_cast<uint32_t>(echoPort), 32768, fail, rp, c.sp, c.log);
    ASSERT_GE(ch, 100) << c.errors();
    DataBuffer data, back;
    data.appendCharN('z', 300000);
    ASSERT_TRUE(ZandrelRand::genRandomBytes(300000, data));
    ASSERT_TRUE(echo(c, ch, data, back)) << c.errors();
    EXPECT_EQ(sha256Of(back), sha256Of(data));
    EXPECT_TRUE(sshd.waitForLog("compression: zlib@openssh.com")) << sshd.log();
}

namespace {

// Text that compresses well with stretches of random bytes between.
DataBuffer mixedData(uint32_t size)
{
    DataBuffer d;
    for (uint32_t line = 0; d.getSize() < size; ++line) {
        if (line % 512 == 0) {
            ZandrelRand::genRandomBytes(8192, d);
            continue;
        }
        d.appendStr(("line " + std::to_string(line) + " of the transfer, compressed between re-keys\n").c_str());
    }
    d.shorten(d.getSize() - size);
    return d;
}

} // namespace

// sshd re-keys every MiB while zlib@openssh.com runs ("yes" and its older
// name "delayed"): both sides begin new streams at every NEWKEYS. 16 MiB
// echo intact through a direct-tcpip channel and through "cat" on an exec
// channel; re-keys the client starts between and during transfers too.
TEST(SshChannels, RekeysRestartCompression)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "300"});
    ASSERT_GT(echoPort, 0);
    const DataBuffer data = mixedData(16 * 1024 * 1024);
    for (const char *mode : {"yes", "delayed"}) {
        SCOPED_TRACE(mode);
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({"ed25519"}, {std::string("Compression ") + mode, "RekeyLimit 1M"}), "");
        SshClient c;
        c.t->setCompressionPreferred(true);
        const int32_t tunnel = loggedInChannel(c, sshd, echoPort);
        ASSERT_GE(tunnel, 100) << c.errors();
        ASSERT_EQ(c.t->incoming().compression(), static_cast<uint32_t>(kSshCompressZlibOpenssh));
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        const int32_t exec = c.t->openSessionChannel(rp, c.sp, c.log);
        ASSERT_GE(exec, 100) << c.errors();
        // sshd's note that the account has no home folder comes on stderr before "ready"; then only cat's output.
        DataBuffer cat, stderrText;
        cat.appendStr("echo ready >&2; exec cat");
        bool disconnected = false;
        rp.mergeExtendedData = false;
        ASSERT_TRUE(c.t->sendReqExec(exec, cat, rp, c.sp, c.log, disconnected)) << c.errors();
        while (!stderrText.containsSubstring("ready\n", stderrText.getSize())) {
            SshReadParams r1;
            c.t->setReadTimeouts(r1);
            r1.mergeExtendedData = false;
            r1.extDataOut = &stderrText;
            DataBuffer none;
            ASSERT_TRUE(readFromChannel(*c.t, exec, none, r1, c.sp, c.log)) << c.errors();
            ASSERT_TRUE(none.isEmpty());
        }
        for (const int32_t ch : {tunnel, exec}) {
            DataBuffer back;
            ASSERT_TRUE(echo(c, ch, data, back)) << ch << "\n" << c.errors() << sshd.log();
            EXPECT_EQ(sha256Of(back), sha256Of(data)) << ch;
        }
        EXPECT_GE(keyExchangesIn(sshd.log()), 8u);
        // Between transfers, then with data on its way in both directions.
        EXPECT_TRUE(c.t->reKey(c.sp, c.log)) << c.errors();
        const uint32_t half = 300000;
        ASSERT_TRUE(sendOnChannel(*c.t, exec, data.getData(), half, c.sp, c.log));
        EXPECT_TRUE(c.t->reKey(c.sp, c.log)) << c.errors();
        ASSERT_TRUE(sendOnChannel(*c.t, exec, data.getData() + half, half, c.sp, c.log));
        DataBuffer back;
        while (back.getSize() < 2 * half) {
            SshReadParams r2;
            c.t->setReadTimeouts(r2);
            ASSERT_TRUE(readFromChannel(*c.t, exec, back, r2, c.sp, c.log)) << c.errors() << sshd.log();
        }
        EXPECT_TRUE(back.equalsBytes(data.getData(), 2 * half));
        EXPECT_EQ(sshd.log().find("invalid format"), std::string::npos) << sshd.log();
    }
}

// The banner reaches the "authbanner" property; sshd's keep-alive requests
// are answered while a read waits 5 s, so sshd keeps the connection.
TEST(SshChannels, BannerAndKeepAlives)
{
    PeerProcess echoPeer;
    const int echoPort = startTcpPeer(echoPeer, "echo", {"--lifetime", "60"});
    ASSERT_GT(echoPort, 0);
    SshdPeer sshd;
    std::ofstream(sshd.file("banner")) << "Authorised use only.\n";
    ASSERT_EQ(sshd.start({"ed25519"}, {"Banner " + sshd.file("banner"), "ClientAliveInterval 1",
                                       "ClientAliveCountMax 2"}),
              "");
    SshClient c;
    const int32_t ch = loggedInChannel(c, sshd, echoPort);
    ASSERT_GE(ch, 100) << c.errors();
    StringBuffer banner;
    c.t->getStringProp("authbanner", banner);
    EXPECT_EQ(std::string(banner.getString()), "Authorised use only.\n");
    EXPECT_FALSE(c.t->channelDataWaiting(ch, 5000, c.sp, c.log));
    EXPECT_TRUE(c.log.hasInfo("[SSH] Received GLOBAL_REQUEST"));
    DataBuffer data, back;
    data.appendStr("still connected");
    EXPECT_TRUE(echo(c, ch, data, back)) << c.errors() << sshd.log();
    EXPECT_TRUE(back.equals(data));
    EXPECT_EQ(sshd.log().find("Timeout, client not responding"), std::string::npos);
}

TEST(SshAuth, InfoRequestXml)
{
    DataBuffer msg;
    msg.appendChar(60);
    SshMessage::packString("name", msg);
    SshMessage::packString("instruction", msg);
    SshMessage::packString("", msg);
    SshMessage::packUint32(1, msg);
    SshMessage::packString("Code <6 digits>:", msg);
    SshMessage::packBool(false, msg);
    StringBuffer xml;
    uint32_t prompts = 0;
    LogNull log;
    ASSERT_TRUE(SshTransport::infoRequestToXml(msg, xml, prompts, log));
    EXPECT_EQ(prompts, 1u);
    EXPECT_EQ(std::string(xml.getString()),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<infoRequest numPrompts=\"1\">\r\n\t<name>name</name>\r\n"
              "\t<instruction>instruction</instruction>\r\n\t<prompt1 echo=\"0\">Code &lt;6 digits&gt;:</prompt1>\r\n"
              "</infoRequest>\r\n");
    msg.shorten(2);
    EXPECT_FALSE(SshTransport::infoRequestToXml(msg, xml, prompts, log));
    EXPECT_TRUE(xml.isEmpty());
}

// The caller answers the PAM prompts through the XML pair.
TEST(SshAuth, KeyboardInteractiveThroughXml)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {"PasswordAuthentication no"}), "");
    SshClient c;
    ASSERT_TRUE(setUpTo(c, sshd));
    XString user, xml, answers;
    user.setFromUtf8(SshdPeer::kUser);
    ASSERT_TRUE(c.t->startKeyboardAuth(user, xml, c.sp, c.log)) << c.errors();
    EXPECT_NE(std::string(xml.getUtf8()).find("<prompt1 echo=\"0\">Password: </prompt1>"), std::string::npos)
        << xml.getUtf8();
    answers.setFromUtf8((std::string("<answers><response1>") + SshdPeer::kPassword + "</response1></answers>").c_str());
    EXPECT_TRUE(c.t->continueKeyboardAuth(answers, xml, c.sp, c.log)) << c.errors();
    EXPECT_EQ(std::string(xml.getUtf8()), "<success>USERAUTH success</success>");
}

// An expired password (chage -d 0) changed during a keyboard-interactive
// login with the "|old|new|" form, on an account of its own that the test
// makes and removes.
TEST(SshAuth, ForcedPasswordChange)
{
    const std::string user = "zdsshchg";
    const std::string oldPw = "Zd-old-Pw-31x", newPw = "Qm-new-Vt-84y";
    zdtest::runCommand("userdel " + user, {}, zdtest::Stderr::Drop);
    ASSERT_TRUE(zdtest::runCommand("useradd -M -d /nonexistent -s /bin/sh " + user, {}, zdtest::Stderr::Merge).ok());
    struct Remove {
        std::string user;
        ~Remove() { zdtest::runCommand("userdel " + user, {}, zdtest::Stderr::Drop); }
    } remove{user};
    ASSERT_TRUE(zdtest::runCommand("chpasswd", user + ":" + oldPw + "\n", zdtest::Stderr::Merge).ok());
    ASSERT_TRUE(zdtest::runCommand("chage -d 0 " + user, {}, zdtest::Stderr::Merge).ok());
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {"PasswordAuthentication no"}), "");
    XString name, change;
    name.setFromUtf8(user.c_str());
    change.setFromUtf8(("|" + oldPw + "|" + newPw + "|").c_str());
    {
        SshClient c;
        ASSERT_TRUE(setUpTo(c, sshd));
        int reason = -1;
        bool asked = false;
        EXPECT_TRUE(c.t->sshAuthenticatePw(name, change, reason, c.sp, c.log, asked)) << c.errors();
        EXPECT_TRUE(asked);
    }
    SshClient again;
    ASSERT_TRUE(setUpTo(again, sshd));
    XString pw;
    pw.setFromUtf8(newPw.c_str());
    int reason = -1;
    bool asked = false;
    EXPECT_TRUE(again.t->sshAuthenticatePw(name, pw, reason, again.sp, again.log, asked)) << again.errors();
    EXPECT_FALSE(asked);
}

// A session channel: env is refused (sshd accepts none by default), exec
// runs, its output, exit status and EOF arrive; terminal modes encode.
TEST(SshChannels, SessionExec)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    SshClient c;
    ASSERT_TRUE(loggedIn(c, sshd)) << c.errors();
    SshReadParams rp;
    c.t->setReadTimeouts(rp);
    const int32_t ch = c.t->openSessionChannel(rp, c.sp, c.log);
    ASSERT_GE(ch, 100) << c.errors();
    c.t->setKeepMessageTrace(true);
    XString name, value;
    name.setFromUtf8("ZD_NAME");
    value.setFromUtf8("x");
    bool disconnected = false;
    EXPECT_FALSE(c.t->sendReqEnv(ch, name, value, rp, c.sp, c.log, disconnected));
    EXPECT_TRUE(c.log.hasError("Received FAILURE response to env request."));
    DataBuffer out;
    ASSERT_TRUE(execOnChannel(c, ch, "echo from-exec; exit 3", out)) << c.errors();
    EXPECT_NE(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()).find("from-exec\n"),
              std::string::npos);
    uint32_t status = 0;
    EXPECT_TRUE(c.t->channelExitStatus(ch, status));
    EXPECT_EQ(status, 3u);
    // The requests in the trace, and what the server sent back.
    StringBuffer trace;
    c.t->getMessageTrace(trace);
    const std::string chText = std::to_string(ch);
    const std::vector<std::string> lines = {
        "TRAN> CHANNEL_REQUEST: env ZD_NAME=x\r\n",
        "TRAN< CHANNEL_FAILURE: channel=" + chText + "\r\n",
        "TRAN> CHANNEL_REQUEST: exec channel=" + chText + " command=\"echo from-exec; exit 3\"\r\n",
        "TRAN< CHANNEL_REQUEST: channel=" + chText + " requestType=\"exit-status\" statusCode=3\r\n",
    };
    for (const std::string &line : lines)
        EXPECT_TRUE(trace.containsSubstring(line.c_str())) << line << trace.getString();
    SshReadParams closeRp;
    c.t->setReadTimeouts(closeRp);
    EXPECT_TRUE(closeChannelOf(*c.t, ch, closeRp, c.sp, c.log)) << c.errors();

    DataBuffer modes;
    SshTransport::encodeTerminalModes({"echo", "bogus", "TTY_OP_OSPEED"}, {1, 2, 38400}, modes);
    const unsigned char expected[] = {53, 0, 0, 0, 1, 129, 0, 0, 0x96, 0, 0};
    EXPECT_TRUE(modes.equalsBytes(expected, sizeof expected));
    EXPECT_TRUE(SshTransport::isTerminalModeName("vintr"));
}
