// Algorithms OpenSSH has dropped, against asyncssh (python3-asyncssh, run by
// the system interpreter): one server process, one listener per row, each
// allowing only its row's algorithm. A row logs in, runs a command and
// checks its output (100,000 bytes, several packets each way) and exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/net/PeerProcess.h"
#include "tests/net/ssh/SshTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

const char *const kUser = "zdrow";
const char *const kPassword = "row-pass-9";

DataBuffer expectedOutput(const std::string &command)
{
    DataBuffer d;
    d.appendStr(command.c_str());
    d.appendChar('\n');
    for (uint32_t i = 0; i < 100000; ++i)
        d.appendChar(static_cast<unsigned char>(i * 31 + (i >> 7)));
    return d;
}

} // namespace

TEST(SshAsyncsshPeer, DroppedAlgorithms)
{
    const struct {
        const char *row;
        uint32_t cipher, compression, kex;
    } rows[] = {
        {"blowfish-cbc", kSshBlowfishCbc, kSshCompressNone, 0},
        {"arcfour128", kSshArcfour128, kSshCompressNone, 0},
        {"arcfour256", kSshArcfour256, kSshCompressNone, 0},
        {"zlib", 0, kSshCompressZlib, 0}, // compressed from the first NEWKEYS on, before authentication
        {"gex", 0, kSshCompressNone, kSshKexGexSha256},
    };
    zdtest::TempDir dir;
    std::vector<std::string> argv = {"/usr/bin/python3", PeerProcess::fixture("ssh_asyncssh_rows.py"),
                                     "--fingerprint-file", dir.file("fp"), "--user", kUser,
                                     "--password", kPassword, "--limit", "120"};
    for (const auto &r : rows)
        argv.push_back(r.row);
    PeerProcess server;
    ASSERT_TRUE(server.start(argv)) << "cannot start /usr/bin/python3 (python3-asyncssh, tools/setup-debian.sh)";
    std::vector<int> ports;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        ports.push_back(server.readPort());
    ASSERT_GT(ports.back(), 0) << "the asyncssh server did not start: " << server.stderrText();
    std::string fp;
    std::ifstream(dir.file("fp")) >> fp;

    for (size_t i = 0; i < ports.size(); ++i) {
        const auto &r = rows[i];
        SCOPED_TRACE(r.row);
        SshClient c;
        c.t->hostKeyPolicy().setExpectedHostKey(fp.c_str());
        c.t->setHostname("127.0.0.1");
        c.t->setPort(static_cast<uint32_t>(ports[i]));
        ASSERT_TRUE(c.t->sshConnectAndSetup(c.settings, c.sp, c.log)) << c.errors();
        if (r.cipher) {
            EXPECT_EQ(c.t->incoming().cipherId(), r.cipher);
            EXPECT_EQ(c.t->outgoing().cipherId(), r.cipher);
        }
        EXPECT_EQ(c.t->incoming().compression(), r.compression);
        EXPECT_EQ(c.t->outgoing().compression(), r.compression);
        if (r.kex) {
            EXPECT_EQ(c.t->kexAlgorithm(), r.kex);
            EXPECT_TRUE(c.t->oldStyleGexRequest()) << "the one-number request goes to servers other than OpenSSH 6-9";
        }
        XString user, pw;
        user.setFromUtf8(kUser);
        pw.setFromUtf8(kPassword);
        int reason = 0;
        bool change = false;
        ASSERT_TRUE(c.t->sshAuthenticatePw(user, pw, reason, c.sp, c.log, change)) << c.errors();
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        const int32_t ch = c.t->openSessionChannel(rp, c.sp, c.log);
        ASSERT_GE(ch, 0) << c.errors();
        const std::string command = std::string("row ") + r.row;
        DataBuffer out;
        ASSERT_TRUE(execOnChannel(c, ch, command.c_str(), out)) << c.errors();
        EXPECT_TRUE(out.equals(expectedOutput(command))) << out.getSize();
        uint32_t status = 0;
        EXPECT_TRUE(c.t->channelExitStatus(ch, status));
        EXPECT_EQ(status, 7u);
    }
    server.stop();
}
