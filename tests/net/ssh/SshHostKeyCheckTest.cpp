// The host-key check through sshd: known-hosts lines from ssh-keyscan
// (plain and hashed), strict refusal before any authentication, accept-new
// writing a line OpenSSH's client accepts, changed and revoked keys, the
// expected fingerprint, and fingerprint texts equal to ssh-keygen's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/net/ssh/SshTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/PeerPolicy.h"

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

bool hasErrorContaining(const RecordingLog &log, const std::string &text)
{
    for (const std::string &e : log.errors)
        if (e.find(text) != std::string::npos)
            return true;
    return false;
}

std::string keyscan(const SshdPeer &sshd, bool hashed, const std::string &type = "ed25519")
{
    return zdtest::mustRun(std::string("ssh-keyscan ") + (hashed ? "-H " : "") + "-t " + type + " -p " +
                           std::to_string(sshd.port()) + " 127.0.0.1 2>/dev/null");
}

} // namespace

TEST(SshHostKeyCheck, KeyscanLinesAreAccepted)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    for (bool hashed : {false, true}) {
        SCOPED_TRACE(hashed ? "hashed" : "plain");
        const std::string file = sshd.file(hashed ? "kh_hashed" : "kh_plain");
        const std::string lines = keyscan(sshd, hashed);
        ASSERT_NE(lines.find("ssh-ed25519"), std::string::npos) << lines;
        EXPECT_EQ(hashed, lines.find("|1|") == 0);
        writeFile(file, "# comment line\n\n" + lines);
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        EXPECT_TRUE(c.setUp(sshd)) << c.errors();
        EXPECT_TRUE(c.serviceAccepted());
    }
}

// An unknown host under "strict" ends the exchange with DISCONNECT 9 before
// anything of the user's is sent; the error names host, port, type and fingerprint.
TEST(SshHostKeyCheck, UnknownHostFailsBeforeAuthentication)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    const std::string file = sshd.file("known_hosts");
    writeFile(file, "otherhost ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHx5fzSPI4SBbZrYnEgcg5W8tG1YHHaXmG5OTHxTxQ6k\n");
    SshClient c;
    c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
    EXPECT_FALSE(c.setUp(sshd));
    const std::string expected = "The host is not in the known hosts file. host=127.0.0.1 port=" +
                                 std::to_string(sshd.port()) + " keyType=ssh-ed25519 fingerprint=" +
                                 sshd.fingerprint("ed25519");
    EXPECT_TRUE(c.log.hasError(expected)) << c.errors();
    EXPECT_TRUE(sshd.waitForLog("Received disconnect from 127.0.0.1")) << sshd.log();
    EXPECT_NE(sshd.log().find(":9: Host key not verifiable"), std::string::npos) << sshd.log();
    EXPECT_EQ(sshd.log().find("userauth"), std::string::npos);
    EXPECT_EQ(readFile(file).find("127.0.0.1"), std::string::npos);
}

TEST(SshHostKeyCheck, AcceptNewWritesALineOpensshAccepts)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    const std::string file = sshd.file("known_hosts_new");
    {
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        ASSERT_TRUE(c.t->hostKeyPolicy().setPolicy("accept-new"));
        ASSERT_TRUE(c.setUp(sshd)) << c.errors();
    }
    EXPECT_EQ(readFile(file), sshd.knownHostsLine("ed25519") + "\n");
    // The line stands for OpenSSH's strict check; authentication then fails (no key given).
    // The client's own configuration: the machine's and the user's may set other algorithms.
    const zdtest::CommandResult r = zdtest::runCommand(
        "ssh -F " + zdtest::shellQuote(zdtest::sshClientConfig()) + " -o UserKnownHostsFile=" + file +
            " -o StrictHostKeyChecking=yes -o BatchMode=yes -o PreferredAuthentications=publickey" +
            " -o IdentityFile=/dev/null -p " + std::to_string(sshd.port()) + " " + SshdPeer::kUser + "@127.0.0.1 true",
        {}, zdtest::Stderr::Merge);
    EXPECT_EQ(r.out.find("Host key verification failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Permission denied"), std::string::npos) << r.out;
    // A second connection finds the key under "strict".
    SshClient again;
    again.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
    EXPECT_TRUE(again.setUp(sshd)) << again.errors();
    EXPECT_EQ(readFile(file), sshd.knownHostsLine("ed25519") + "\n");
}

// The same port answered by a server with another key fails, under either policy.
TEST(SshHostKeyCheck, ChangedKeyFails)
{
    SshdPeer first;
    ASSERT_EQ(first.start({"ed25519"}, {}), "");
    const std::string file = first.file("known_hosts");
    writeFile(file, first.knownHostsLine("ed25519") + "\n");
    const int port = first.port();
    first.stop();
    SshdPeer second;
    ASSERT_EQ(second.start({"ed25519"}, {}, port), "");
    for (const char *policy : {"strict", "accept-new"}) {
        SCOPED_TRACE(policy);
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        c.t->hostKeyPolicy().setPolicy(policy);
        EXPECT_FALSE(c.setUp(second));
        EXPECT_TRUE(hasErrorContaining(c.log, "The host key differs from the one known for this host.")) << c.errors();
    }
    EXPECT_EQ(readFile(file), first.knownHostsLine("ed25519") + "\n");
}

TEST(SshHostKeyCheck, RevokedKeyFailsAndCertAuthorityLinesAreSkipped)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    const std::string line = sshd.knownHostsLine("ed25519");
    const std::string key = line.substr(line.find(' ') + 1);
    const std::string file = sshd.file("known_hosts");
    writeFile(file, "@cert-authority * " + key + "\n" + line + "\n");
    {
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        EXPECT_TRUE(c.setUp(sshd)) << c.errors();
        EXPECT_TRUE(c.log.hasInfo("Skipping a @cert-authority line of the known hosts file."));
    }
    writeFile(file, line + "\n@revoked * " + key + "\n");
    SshClient c;
    c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
    EXPECT_FALSE(c.setUp(sshd));
    EXPECT_TRUE(hasErrorContaining(c.log, "The host key is revoked.")) << c.errors();
}

// The expected fingerprint in both of its forms; the "fingerprint" property
// for every key type equals ssh-keygen's MD5 form.
TEST(SshHostKeyCheck, ExpectedFingerprintsAndFingerprintProperty)
{
    const struct {
        const char *type, *name;
        std::vector<std::string> config;
    } rows[] = {{"ed25519", "ssh-ed25519", {}},
                {"ecdsa", "ecdsa-sha2-nistp256", {}},
                {"rsa", "ssh-rsa", {"HostKeyAlgorithms rsa-sha2-512"}},
                {"dsa", "ssh-dss", {"HostKeyAlgorithms ssh-dss"}}};
    zdtest::PeerRows table;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        if (!sshdRowRuns(table, row.name, row.config))
            continue;
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({row.type}, row.config), "");
        const std::string md5 = sshd.fingerprint(row.type, "md5").substr(4);
        const std::string bits = zdtest::mustRun("ssh-keygen -l -f " + sshd.file(std::string("host_") + row.type + ".pub"));
        const std::string expectedProperty = std::string(row.name) + " " + bits.substr(0, bits.find(' ')) + " " + md5;
        for (const std::string &expected : {sshd.fingerprint(row.type), md5, expectedProperty}) {
            SshClient c;
            ASSERT_TRUE(c.t->setStringProp("ExpectedHostKey", expected.c_str()));
            ASSERT_TRUE(c.setUp(sshd)) << expected << "\n" << c.errors();
            StringBuffer fp;
            c.t->getStringProp(" Fingerprint ", fp);
            EXPECT_EQ(std::string(fp.getString()), expectedProperty);
        }
        SshClient wrong;
        wrong.t->setStringProp("expectedhostkey", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        EXPECT_FALSE(wrong.setUp(sshd));
        EXPECT_TRUE(hasErrorContaining(wrong.log, "The host key is not the expected one.")) << wrong.errors();
    }
}

// A server with ed25519, ECDSA and RSA keys, known by one of them (as
// ssh-keyscan or OpenSSH's client writes it): the client asks for the known
// type first and the check passes.
TEST(SshHostKeyCheck, KnownKeyTypeIsAskedForFirst)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519", "ecdsa", "rsa"}, {}), "");
    const struct {
        const char *type, *chosen;
    } rows[] = {{"ed25519", "ssh-ed25519"}, {"ecdsa", "ecdsa-sha2-nistp256"}, {"rsa", "rsa-sha2-512"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        const std::string file = sshd.file(std::string("kh_") + row.type);
        writeFile(file, keyscan(sshd, true, row.type));
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        ASSERT_TRUE(c.setUp(sshd)) << c.errors();
        EXPECT_TRUE(c.serviceAccepted());
        EXPECT_TRUE(c.log.hasData((std::string("ChosenHostKeyAlgorithm=") + row.chosen).c_str())) << c.errors();
    }
}

// Known by a type the server does not offer: refused under either policy,
// with the known types named, and accept-new adds no second key.
TEST(SshHostKeyCheck, HostKnownUnderAnotherTypeOnlyFails)
{
    SshdPeer other;
    ASSERT_EQ(other.start({"ed25519"}, {}), "");
    const std::string file = other.file("known_hosts");
    const std::string known = other.knownHostsLine("ed25519") + "\n";
    const int port = other.port();
    other.stop();
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ecdsa"}, {}, port), "");
    for (const char *policy : {"strict", "accept-new"}) {
        SCOPED_TRACE(policy);
        writeFile(file, known);
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        c.t->hostKeyPolicy().setPolicy(policy);
        EXPECT_FALSE(c.setUp(sshd));
        EXPECT_TRUE(hasErrorContaining(
            c.log, "The host is known under other key types only, and the server offers none of them. host=127.0.0.1"))
            << c.errors();
        EXPECT_TRUE(c.log.hasData("knownKeyTypes=ssh-ed25519"));
        EXPECT_EQ(readFile(file), known);
    }
}

// Known only by ECDSA P-384 or P-521 keys, which this client cannot verify
// and so never asks for: refused, and the message names those types rather
// than blaming a server that offers them. Beside a supported known type the
// server lacks, both are said.
TEST(SshHostKeyCheck, HostKnownOnlyUnderUnsupportedKeyTypesSaysSo)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519", "ecdsa384", "ecdsa521"}, {}), "");
    const std::string otherRsa = sshd.file("other_rsa");
    zdtest::mustRun("ssh-keygen -q -N '' -t rsa -b 2048 -f " + zdtest::shellQuote(otherRsa));
    std::string rsaType, rsaKey;
    std::ifstream(otherRsa + ".pub") >> rsaType >> rsaKey;
    const std::string rsaLine = "[127.0.0.1]:" + std::to_string(sshd.port()) + " " + rsaType + " " + rsaKey;
    const struct {
        std::string known;
        const char *error;
    } rows[] = {
        {sshd.knownHostsLine("ecdsa384"),
         "The host is known only under key types this client does not support: ecdsa-sha2-nistp384. host="},
        {sshd.knownHostsLine("ecdsa521"),
         "The host is known only under key types this client does not support: ecdsa-sha2-nistp521. host="},
        {sshd.knownHostsLine("ecdsa384") + "\n" + sshd.knownHostsLine("ecdsa521"),
         "this client does not support: ecdsa-sha2-nistp384,ecdsa-sha2-nistp521. host="},
        {rsaLine + "\n" + sshd.knownHostsLine("ecdsa384"),
         "The host is known under other key types only: the server offers none of those this client supports, "
         "and this client does not support: ecdsa-sha2-nistp384. host="},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.known);
        const std::string file = sshd.file("known_hosts");
        writeFile(file, row.known + "\n");
        SshClient c;
        c.t->hostKeyPolicy().setKnownHostsFile(file.c_str());
        EXPECT_FALSE(c.setUp(sshd));
        EXPECT_TRUE(hasErrorContaining(c.log, row.error)) << c.errors();
        EXPECT_FALSE(hasErrorContaining(c.log, "the server offers none of them")) << c.errors();
    }
    EXPECT_NE(sshd.log().find("ecdsa-sha2-nistp384"), std::string::npos) << "sshd offers the key";
}
