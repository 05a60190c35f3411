// The initial set-up against OpenSSH's sshd: one server per row allowing one
// key exchange, host key, cipher or MAC, so that the client must agree on
// it; the choice is read from sshd's log and the new keys carry a service
// request both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "tests/net/ProxyPeers.h"
#include "tests/net/ssh/SshTestSupport.h"

namespace {

struct Row {
    std::string keyType;             // the host key sshd holds
    std::vector<std::string> config; // what sshd allows
    std::vector<std::string> logged; // what sshd's log must show
};

std::string cipherLine(const std::string &cipher, const std::string &mac)
{
    return "kex: client->server cipher: " + cipher + " MAC: " + mac + " compression: none";
}

// A row whose algorithms this machine's OpenSSH lacks is skipped (PeerRows.h).
void runRow(zdtest::PeerRows &table, const Row &row)
{
    if (!sshdRowRuns(table, row.logged[0], row.config))
        return;
    SshdPeer sshd;
    const std::string error = sshd.start({row.keyType}, row.config);
    ASSERT_EQ(error, "");
    SshClient c;
    c.t->hostKeyPolicy().setExpectedHostKey(sshd.fingerprint(row.keyType).c_str());
    ASSERT_TRUE(c.setUp(sshd)) << c.errors() << sshd.log();
    EXPECT_TRUE(c.serviceAccepted()) << c.errors() << sshd.log();
    for (const std::string &text : row.logged)
        EXPECT_TRUE(sshd.waitForLog(text)) << text << "\n" << sshd.log();
}

} // namespace

TEST(SshTransportSetup, KeyExchanges)
{
    const char *const kexes[] = {"curve25519-sha256@libssh.org",         "ecdh-sha2-nistp256",
                                 "ecdh-sha2-nistp384",                   "ecdh-sha2-nistp521",
                                 "diffie-hellman-group-exchange-sha1",   "diffie-hellman-group14-sha1",
                                 "diffie-hellman-group1-sha1"};
    zdtest::PeerRows table;
    for (const char *kex : kexes) {
        SCOPED_TRACE(kex);
        runRow(table, {"ed25519", {std::string("KexAlgorithms ") + kex, "Ciphers aes128-ctr"},
                {std::string("kex: algorithm: ") + kex}});
    }
    // The 4096-bit group: aes256 asks for 256 bits of strength.
    SCOPED_TRACE("4096-bit group exchange");
    runRow(table, {"ed25519",
            {"KexAlgorithms diffie-hellman-group-exchange-sha256", "Ciphers aes256-ctr"},
            {"kex: algorithm: diffie-hellman-group-exchange-sha256", "SSH2_MSG_KEX_DH_GEX_REQUEST received"}});
}

TEST(SshTransportSetup, HostKeyAlgorithms)
{
    const Row rows[] = {
        {"ecdsa", {}, {"kex: host key algorithm: ecdsa-sha2-nistp256"}},
        {"ed25519", {}, {"kex: host key algorithm: ssh-ed25519"}},
        {"rsa", {"HostKeyAlgorithms rsa-sha2-256"}, {"kex: host key algorithm: rsa-sha2-256"}},
        {"rsa", {"HostKeyAlgorithms rsa-sha2-512"}, {"kex: host key algorithm: rsa-sha2-512"}},
        {"rsa", {"HostKeyAlgorithms ssh-rsa"}, {"kex: host key algorithm: ssh-rsa"}},
        {"dsa", {"HostKeyAlgorithms ssh-dss"}, {"kex: host key algorithm: ssh-dss"}},
    };
    zdtest::PeerRows table;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.logged[0]);
        runRow(table, row);
    }
}

TEST(SshTransportSetup, CiphersAndMacs)
{
    std::vector<Row> rows;
    for (const char *cipher : {"aes128-ctr", "aes192-ctr", "aes256-ctr", "aes128-cbc", "aes192-cbc", "aes256-cbc",
                               "3des-cbc"})
        rows.push_back({"ed25519", {std::string("Ciphers ") + cipher, "MACs hmac-sha2-256"},
                        {cipherLine(cipher, "hmac-sha2-256")}});
    for (const char *mac : {"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-sha2-256", "hmac-sha2-512"})
        rows.push_back({"ed25519", {"Ciphers aes128-ctr", std::string("MACs ") + mac}, {cipherLine("aes128-ctr", mac)}});
    rows.push_back({"ed25519", {"Ciphers chacha20-poly1305@openssh.com"},
                    {cipherLine("chacha20-poly1305@openssh.com", "<implicit>")}});
    // Keys longer than one SHA-1 block: derivation must run past K3.
    rows.push_back({"ed25519",
                    {"KexAlgorithms diffie-hellman-group14-sha1", "Ciphers chacha20-poly1305@openssh.com"},
                    {cipherLine("chacha20-poly1305@openssh.com", "<implicit>")}});
    rows.push_back({"ed25519",
                    {"KexAlgorithms diffie-hellman-group14-sha1", "Ciphers aes256-ctr", "MACs hmac-sha2-512"},
                    {cipherLine("aes256-ctr", "hmac-sha2-512")}});
    zdtest::PeerRows table;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.logged[0]);
        runRow(table, row);
    }
}

// What a server that takes the first of the client's names it supports
// chooses: the strongest of each list it allows, and no compression unless
// the caller asks for it.
TEST(SshTransportSetup, StrongestAlgorithmsFirst)
{
    const Row rows[] = {
        {"ed25519", {}, {"kex: algorithm: curve25519-sha256", "kex: host key algorithm: ssh-ed25519",
                         "cipher: chacha20-poly1305@openssh.com MAC: <implicit> compression: none"}},
        {"ed25519", {"Ciphers aes128-ctr"}, {cipherLine("aes128-ctr", "hmac-sha2-256")}},
        {"ed25519", {"Ciphers aes128-cbc,aes256-cbc,aes128-ctr"}, {cipherLine("aes128-ctr", "hmac-sha2-256")}},
        {"ed25519", {"Ciphers aes128-ctr", "MACs hmac-md5,hmac-sha1,hmac-sha2-512"},
         {cipherLine("aes128-ctr", "hmac-sha2-512")}},
        {"ed25519", {"Ciphers aes128-ctr", "MACs hmac-md5,hmac-sha1"}, {cipherLine("aes128-ctr", "hmac-sha1")}},
        {"rsa", {}, {"kex: host key algorithm: rsa-sha2-512"}},
        {"rsa", {"HostKeyAlgorithms ssh-rsa,rsa-sha2-256"}, {"kex: host key algorithm: rsa-sha2-256"}},
        {"ed25519", {"KexAlgorithms diffie-hellman-group1-sha1,diffie-hellman-group14-sha1"},
         {"kex: algorithm: diffie-hellman-group14-sha1"}},
        {"ed25519", {"KexAlgorithms diffie-hellman-group14-sha1,diffie-hellman-group14-sha256"},
         {"kex: algorithm: diffie-hellman-group14-sha256"}},
        {"ed25519", {"KexAlgorithms diffie-hellman-group-exchange-sha1,diffie-hellman-group14-sha1"},
         {"kex: algorithm: diffie-hellman-group14-sha1"}},
        {"ed25519", {"KexAlgorithms curve25519-sha256"}, {"kex: algorithm: curve25519-sha256"}},
        {"ed25519", {"KexAlgorithms ecdh-sha2-nistp256,ecdh-sha2-nistp521"}, {"kex: algorithm: ecdh-sha2-nistp521"}},
        {"ed25519", {"Compression yes"}, {"compression: none"}},
    };
    zdtest::PeerRows table;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.logged[0]);
        runRow(table, row);
    }
}

// sshd offers the strict key exchange: both sides number their packets from
// 0 after each NEWKEYS, so the service request passes the MAC check.
TEST(SshTransportSetup, StrictKeyExchangeWithSshd)
{
    for (const char *cipher : {"chacha20-poly1305@openssh.com", "aes256-ctr"}) {
        SCOPED_TRACE(cipher);
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({"ed25519"}, {std::string("Ciphers ") + cipher}), "");
        SshClient c;
        c.t->hostKeyPolicy().setExpectedHostKey(sshd.fingerprint("ed25519").c_str());
        c.t->setKeepMessageTrace(true);
        ASSERT_TRUE(c.setUp(sshd)) << c.errors();
        EXPECT_TRUE(c.t->strictKex());
        ASSERT_TRUE(c.t->sendServiceRequest("ssh-userauth", c.sp, c.log));
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        ASSERT_TRUE(c.t->readExpectedMessage(rp, true, c.sp, c.log)) << c.errors() << sshd.log();
        EXPECT_EQ(rp.messageType, 6u);
        // EXT_INFO, then SERVICE_ACCEPT, numbered from 0 after NEWKEYS.
        EXPECT_EQ(c.t->incoming().sequence(), 2u);
        EXPECT_TRUE(c.t->hasServerSigAlgs());
        StringBuffer trace;
        c.t->getMessageTrace(trace);
        EXPECT_TRUE(trace.containsSubstring("TRAN< EXT_INFO\r\nTRAN< SERVICE_ACCEPT\r\n")) << trace.getString();
    }
}

// The TCP road through SOCKS5, SOCKS4 and HTTP CONNECT proxies.
TEST(SshTransportSetup, ThroughProxies)
{
    SshdPeer sshd;
    ASSERT_EQ(sshd.start({"ed25519"}, {}), "");
    TempDir dir;
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        ProxyPeer proxy;
        const bool started = road == 0   ? startMicrosocks(proxy)
                             : road == 1 ? startDanted(proxy, dir, 1)
                                         : startTinyproxy(proxy, dir, sshd.port());
        ASSERT_TRUE(started) << proxy.error;
        SshClient c;
        XString host;
        host.setFromUtf8("127.0.0.1");
        if (road < 2) {
            c.settings.put_SocksVersion(road == 0 ? 5 : 4);
            c.settings.put_SocksHostname(host);
            c.settings.put_SocksPort(proxy.port);
        } else {
            c.settings.put_HttpProxyHostname(host);
            c.settings.put_HttpProxyPort(proxy.port);
        }
        c.t->hostKeyPolicy().setExpectedHostKey(sshd.fingerprint("ed25519").c_str());
        ASSERT_TRUE(c.setUp(sshd)) << c.errors();
        EXPECT_TRUE(c.serviceAccepted());
        const char *context = road == 0 ? "SOCKS5" : road == 1 ? "SOCKS4" : "httpProxyConnect";
        EXPECT_NE(std::find(c.log.contexts.begin(), c.log.contexts.end(), context), c.log.contexts.end());
    }
}
