// What the transport makes of servers that do not play by the rules: long
// or many lines before the identification, crafted key-exchange replies
// (DH values 0, 1 and p-1, a point off the curve, an all-zero X25519
// result), crafted host-key signatures, and KEXINITs that offer nothing
// sound.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshMessage.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ssh/SshPacketTestSupport.h"
#include "tests/net/ssh/SshTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace {

// Returns 0 when the interpreter cannot be started and otherwise what readPort yields, so callers
// need one check, port > 0, before they connect. The caller owns peer and must keep it alive for
// the whole exchange.
int startScriptPeer(PeerProcess &peer, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", PeerProcess::fixture("ssh_script_peer.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    return peer.start(argv) ? peer.readPort() : 0;
}

// The value of "key": "..." (or true/false) after position from.
std::string jsonField(const std::string &json, size_t from, const std::string &key)
{
    // The 4 stands for the two quotes, the colon and the space: for "alg" the pattern is 3 + 4 = 7
    // characters long, and at lands on the first character of the value. The key must be present
    // after from, because the result of find is used untested.
    size_t at = json.find("\"" + key + "\": ", from) + key.size() + 4;
    // A bare true or false has no closing quote and ends at the next comma or brace.
    if (json[at] != '"')
        return json.substr(at, json.find_first_of(",}", at) - at);
    // The value ends at the next quote and escapes are not handled, which is enough for hex and
    // plain names.
    return json.substr(at + 1, json.find('"', at + 1) - at - 1);
}

// Turns a name into its code by asking algorithmName for each code from 1 to 6, so the test holds
// no second table that could drift from the real one. An unknown name gives 0.
uint32_t hostKeyCode(const std::string &name)
{
    for (uint32_t code = 1; code <= 6; ++code)
        if (name == SshHostKeySignature::algorithmName(code))
            return code;
    return 0;
}

// Builds a KEXINIT payload in wire order: type 20, a 16-byte cookie, ten name lists, the flag for
// a guessed packet and a reserved zero.
DataBuffer serverKexInit(const char *kex, const char *ciphers, const char *macs)
{
    DataBuffer p;
    p.appendChar(20);
    p.appendCharN(7, 16);
    // The order is fixed by the protocol: key exchange, host key, then ciphers, MACs, compression
    // and languages, each once per direction. Ciphers and MACs are therefore passed twice, and a
    // server with different lists per direction cannot be built here.
    for (const char *list : {kex, "ssh-ed25519", ciphers, ciphers, macs, macs, "none", "none", "", ""})
        SshMessage::packString(list, p);
    SshMessage::packBool(false, p);
    SshMessage::packUint32(0, p);
    return p;
}

} // namespace

TEST(SshHostileServer, IdentificationLineLimits)
{
    // The limit counts the line ending: "SSH-2.0-" is 8 characters, so 8 + 245 + 2 = 255 still
    // passes and 8 + 246 + 2 = 256 does not. The 2400 lines of the last row pass 64 KiB once they
    // average 28 bytes, since 2400 * 28 = 67200.
    const struct {
        int before;
        std::string version;
        const char *error; // null: read
    } rows[] = {
        {3, "SSH-2.0-ZdScriptPeer", nullptr},
        {0, "SSH-2.0-" + std::string(245, 'v'), nullptr}, // 253 bytes + CR LF = 255
        {0, "SSH-2.0-" + std::string(246, 'v'), "The server's identification line is longer than 255 bytes."},
        {2400, "SSH-2.0-ZdScriptPeer", "More than 64 KiB of lines came before the server's identification line."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.version.size());
        PeerProcess peer;
        const int port = startScriptPeer(peer, {"--before", std::to_string(row.before), "--version", row.version});
        ASSERT_GT(port, 0);
        SshClient c;
        c.t->setHostname("127.0.0.1");
        c.t->setPort(static_cast<uint32_t>(port));
        // Connecting and reading the version are separate calls here, so a refusal is pinned to
        // the identification line and no key exchange takes part. The connection itself must
        // succeed even in the refused rows.
        ASSERT_TRUE(c.t->sshConnect(c.settings, c.sp, c.log));
        const bool ok = c.t->readServerVersion(c.sp, c.log);
        EXPECT_EQ(ok, row.error == nullptr) << c.errors();
        if (row.error) {
            EXPECT_TRUE(c.log.hasError(row.error)) << c.errors();
        } else {
            StringBuffer v;
            // The stored version is compared with the row's text, which has no CR LF, so the line
            // ending must have been stripped.
            c.t->getStringProp("serverversion", v);
            EXPECT_EQ(std::string(v.getString()), row.version);
        }
    }
}

TEST(SshHostileServer, OldProtocolVersionsAreRefused)
{
    PeerProcess peer;
    const int port = startScriptPeer(peer, {"--version", "SSH-1.5-Old"});
    ASSERT_GT(port, 0);
    SshClient c;
    c.t->setHostname("127.0.0.1");
    c.t->setPort(static_cast<uint32_t>(port));
    // The whole setup is run, because the refusal has to end it rather than merely be logged on
    // the way. Both messages are expected from the one attempt.
    EXPECT_FALSE(c.t->sshConnectAndSetup(c.settings, c.sp, c.log));
    EXPECT_TRUE(c.log.hasError("The older SSH v1.* protocol is not supported.")) << c.errors();
    EXPECT_TRUE(c.log.hasError("Zandrel only implements the SSH v2.0 (or greater) protocol."));
}

TEST(SshHostileServer, CraftedKeyExchangeValuesAreRefused)
{
    // With a server value of 0, 1 or p-1 the Diffie-Hellman secret is 0, 1 or p-1 whatever
    // exponent the client picked, so anyone could know it. The off-curve point has to fail on
    // loading, before a secret is computed, while the X25519 row is caught on the computed result.
    const struct {
        const char *kex, *value, *error;
    } rows[] = {
        {"diffie-hellman-group14-sha1", "zero", "Failed to find K."},
        {"diffie-hellman-group14-sha1", "one", "Failed to find K."},
        {"diffie-hellman-group14-sha1", "pminus1", "Failed to find K."},
        {"ecdh-sha2-nistp256", "offcurve", "Failed to load SSH server's ECDH KEX public key."},
        {"curve25519-sha256@libssh.org", "lowpoint", "Invalid shared secret."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.kex) + " " + row.value);
        PeerProcess peer;
        const int port = startScriptPeer(peer, {"--kex", row.kex, "--value", row.value});
        ASSERT_GT(port, 0);
        SshClient c;
        // Bounds the wait to three seconds should the script stop answering.
        c.t->setIdleTimeoutMs(3000);
        c.t->setHostname("127.0.0.1");
        c.t->setPort(static_cast<uint32_t>(port));
        EXPECT_FALSE(c.t->sshConnectAndSetup(c.settings, c.sp, c.log));
        EXPECT_TRUE(c.log.hasError(row.error)) << c.errors();
        // The session id comes from the first completed exchange, so it must still be empty after
        // a refused one.
        EXPECT_TRUE(c.t->sessionId().isEmpty());
    }
}

TEST(SshHostileServer, CraftedHostKeySignatures)
{
    // The generator prints a series of JSON objects, each with a key blob, a signature, the signed
    // hash and its own verdict.
    const zdtest::CommandResult r =
        zdtest::runCommand("/usr/bin/python3 " + zdtest::shellQuote(PeerProcess::fixture("ssh_hostkey_triples.py")));
    ASSERT_TRUE(r.ok()) << "the python generator failed (python3-cryptography, tools/setup-debian.sh)";
    int count = 0;
    // Each object is found by its opening text, so "case" must stay its first key. The fields are
    // then searched from there onwards, and a field left out of one object would be taken from the
    // next.
    for (size_t at = r.out.find("{\"case\""); at != std::string::npos; at = r.out.find("{\"case\"", at + 1)) {
        const std::string name = jsonField(r.out, at, "case");
        SCOPED_TRACE(name);
        RecordingLog log;
        StringBuffer fingerprint;
        const bool valid = SshHostKeySignature::verify(hostKeyCode(jsonField(r.out, at, "alg")),
                                                       fromHex(jsonField(r.out, at, "blob")),
                                                       fromHex(jsonField(r.out, at, "sig")),
                                                       fromHex(jsonField(r.out, at, "h")), fingerprint, log);
        // The expected verdict comes from the generator, which keeps the cases and their outcomes
        // in one place.
        EXPECT_EQ(valid, jsonField(r.out, at, "valid") == "true");
        ++count;
    }
    // Pins the number of cases, so that output the loop does not recognise cannot pass as a run
    // without failures. It has to change along with the generator.
    EXPECT_EQ(count, 19);
}

TEST(SshHostileServer, EcdsaScalarsAreNormalised)
{
    // A signature scalar arrives as a signed big-endian integer of varying length and leaves as 32
    // bytes, filled with zeros on the left. In the first row the sign byte goes, 80 01 remains,
    // and out ends in 01 behind 30 zeros. Without that sign byte the same two bytes are negative
    // and refused, and 33 bytes of 01 do not fit.
    const struct {
        std::vector<unsigned char> in;
        bool ok;
        unsigned char last, first;
    } rows[] = {{{0x00, 0x80, 1}, true, 0x01, 0x00}, // the sign byte
                {{0x00, 0x00, 0x05}, true, 0x05, 0x00}, // padding
                {{0x80, 1}, false, 0, 0},               // negative
                {{0x00}, false, 0, 0},                  // zero
                {{}, false, 0, 0},
                {{0x01, 0x02}, true, 0x02, 0x00},
                {std::vector<unsigned char>(33, 0x01), false, 0, 0}};
    for (const auto &row : rows) {
        DataBuffer d;
        d.append(row.in.data(), static_cast<uint32_t>(row.in.size()));
        unsigned char out[32];
        EXPECT_EQ(SshHostKeySignature::ecdsaScalar(d, out), row.ok) << row.in.size();
        // The output is looked at only on success; a refusal promises nothing about its content.
        if (row.ok) {
            EXPECT_EQ(out[31], row.last);
            EXPECT_EQ(out[0], row.first);
        }
    }
    // Also 33 bytes long, but the first is only the sign byte, so the value fills the 32 bytes
    // exactly. Together with the last row this shows that the length is judged after leading zeros
    // are dropped.
    DataBuffer full;
    full.appendChar(0);
    full.appendCharN(0xFF, 32);
    unsigned char out[32];
    ASSERT_TRUE(SshHostKeySignature::ecdsaScalar(full, out));
    EXPECT_EQ(out[0], 0xFF);
}

// The client's choice: case-insensitive membership, names it does not know
// refused instead of becoming no encryption, and no "none" MAC.
TEST(SshHostileServer, KexInitChoices)
{
    // In the second row both sides name the unknown cipher first, so it is the one agreed on; the
    // client must then fail and not slip down to aes256-ctr. The first row logs the lower-case
    // name although the server wrote it in capitals.
    const struct {
        const char *forced, *serverCiphers, *serverMacs;
        bool ok;
        const char *logged;
    } rows[] = {
        {"aes128-ctr", "AES128-CTR", "hmac-sha2-256", true, "ChosenIncomingEncryption=aes128-ctr"},
        {"twofish-ctr-unknown,aes256-ctr", "twofish-ctr-unknown,aes256-ctr", "hmac-sha2-256", false,
         "unrecognizedCryptAlg=twofish-ctr-unknown"},
        {"", "aes128-gcm@openssh.com", "hmac-sha2-256", false, "No matching crypt algorithms supported."},
        {"", "aes128-ctr", "none", false, "Unable to agree upon server-to-client MAC algorithm."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.logged);
        SshClient c;
        c.t->setStringProp("forcecipher", row.forced);
        DataBuffer mine;
        // No connection is involved: the client builds its own KEXINIT and is then handed the
        // server's payload directly.
        ASSERT_TRUE(c.t->build_kexInit(mine, c.log));
        EXPECT_FALSE(mine.containsSubstring("hmac-sha1-96,none", mine.getSize()));
        EXPECT_EQ(c.t->processServerKexInit(serverKexInit("curve25519-sha256@libssh.org", row.serverCiphers,
                                                          row.serverMacs),
                                            c.log),
                  row.ok);
        // The text may sit among the data entries or the errors, depending on the row, so one
        // column serves both.
        EXPECT_TRUE(c.log.hasData(row.logged) || c.log.hasError(row.logged)) << c.errors();
    }
}

// One byte altered in the first packet under the new keys, for every MAC and
// for chacha20-poly1305: the client ends with DISCONNECT 5 and delivers nothing.
TEST(SshHostileServer, AlteredPacketsAfterNewKeysEndTheConnection)
{
    // The chacha20-poly1305 row names no MAC because that cipher brings its own authentication
    // tag. The other rows pair every MAC with one CTR cipher, and CBC is tried once.
    std::vector<std::vector<std::string>> rows = {{"Ciphers chacha20-poly1305@openssh.com"}};
    for (const char *mac : {"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-sha2-256", "hmac-sha2-512"})
        rows.push_back({"Ciphers aes128-ctr", std::string("MACs ") + mac});
    rows.push_back({"Ciphers aes256-cbc", "MACs hmac-sha2-256"});
    zdtest::PeerRows table;
    for (const auto &config : rows) {
        SCOPED_TRACE(config.back());
        if (!sshdRowRuns(table, config.front() + " " + config.back(), config))
            continue;
        SshdPeer sshd;
        ASSERT_EQ(sshd.start({"ed25519"}, config), "");
        // The relay stands between client and sshd, so the client connects to the relay's port and
        // not to sshd's.
        PeerProcess relay;
        ASSERT_TRUE(relay.start({"/usr/bin/python3", PeerProcess::fixture("ssh_flip_relay.py"), "--to",
                                 std::to_string(sshd.port())}));
        const int port = relay.readPort();
        ASSERT_GT(port, 0);
        SshClient c;
        // The key exchange passes through the relay intact, so the host key the client sees is the
        // one sshd was started with.
        c.t->hostKeyPolicy().setExpectedHostKey(sshd.fingerprint("ed25519").c_str());
        c.t->setHostname("127.0.0.1");
        c.t->setPort(static_cast<uint32_t>(port));
        // Setup still reports success because the key exchange itself completed. The altered
        // packet shows up only as the missing acceptance of the service, which is why that is
        // checked separately.
        ASSERT_TRUE(c.t->sshConnectAndSetup(c.settings, c.sp, c.log)) << c.errors();
        EXPECT_FALSE(c.serviceAccepted());
        // The separate MACs and Poly1305 report the failure in different words; either will do.
        EXPECT_TRUE(c.log.hasError("MAC of the received packet is invalid.") ||
                    c.log.hasError("Poly1305 mac is invalid."))
            << c.errors();
        EXPECT_TRUE(c.log.hasData("disconnectReason=5"));
        // The log of sshd proves that the DISCONNECT really went out and could be decrypted there.
        // Waiting comes first, since sshd writes its log in its own time; only then is the text
        // searched for reason 5, the protocol's code for a MAC error.
        EXPECT_TRUE(sshd.waitForLog("Received disconnect from 127.0.0.1")) << sshd.log();
        EXPECT_NE(sshd.log().find(":5: Packet error"), std::string::npos) << sshd.log();
    }
}

namespace {

// A logged-in client of the scripted server, and its try to open a channel.
struct MiniServerClient {
    // Members are destroyed in reverse order, so the client goes before the directory and the
    // server process it talks to.
    PeerProcess server;
    zdtest::TempDir dir;
    SshClient c;
    // Stays -1 until open() succeeds, and is what expectEcho sends on.
    int32_t channel = -1;

    // Connected, and logged in by password unless login is false.
    bool start(const std::vector<std::string> &args, bool login = true)
    {
        std::vector<std::string> argv = {"/usr/bin/python3", PeerProcess::fixture("ssh_mini_server.py"),
                                         "--fingerprint-file", dir.file("fp")};
        argv.insert(argv.end(), args.begin(), args.end());
        if (!server.start(argv))
            return false;
        // The port is read before the fingerprint file is opened, so the server has to write the
        // file before it announces its port. Swapping the two steps could read an empty
        // fingerprint.
        const int port = server.readPort();
        std::ifstream in(dir.file("fp"));
        std::string fp;
        in >> fp;
        c.t->hostKeyPolicy().setExpectedHostKey(fp.c_str());
        c.t->setHostname("127.0.0.1");
        c.t->setPort(static_cast<uint32_t>(port));
        XString user, pw;
        user.setFromUtf8("anyone");
        pw.setFromUtf8("x");
        int reason = 0;
        bool change = false;
        // The short circuit sets the order: no connection without a port, and no login unless the
        // setup went through.
        return port > 0 && c.t->sshConnectAndSetup(c.settings, c.sp, c.log) &&
               (!login || c.t->sshAuthenticatePw(user, pw, reason, c.sp, c.log, change));
    }
    // Needs a start() that returned true with the login done. The channel number is kept even on
    // failure, where it is -1.
    bool open()
    {
        SshReadParams rp;
        c.t->setReadTimeouts(rp);
        uint32_t fail = 0;
        channel = c.t->openDirectTcpChannel("127.0.0.1", 9, 32768, fail, rp, c.sp, c.log);
        return channel != -1;
    }
    // The text sent through the open channel comes back.
    void expectEcho(const char *text)
    {
        const uint32_t n = static_cast<uint32_t>(std::strlen(text));
        const auto *bytes = reinterpret_cast<const unsigned char *>(text);
        // ASSERT_TRUE leaves only this helper and not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(sendOnChannel(*c.t, channel, bytes, n, c.sp, c.log)) << c.errors();
        DataBuffer back;
        // Channel data is a stream, so the echo may come back in several pieces; reading goes on
        // until as many bytes have arrived as were sent.
        while (back.getSize() < n) {
            SshReadParams rp;
            c.t->setReadTimeouts(rp);
            ASSERT_TRUE(readFromChannel(*c.t, channel, back, rp, c.sp, c.log)) << c.errors();
        }
        EXPECT_TRUE(back.equalsBytes(bytes, n));
    }
};

} // namespace

TEST(SshHostileServer, UnusableOpenConfirmationsFailTheOpen)
{
    // The first mode breaks the confirmation itself; the second sends one that parses but whose
    // packet size is of no use.
    const struct {
        const char *mode, *error;
    } rows[] = {{"short", "Failed to parse CHANNEL_OPEN_CONFIRMATION."},
                {"tinypacket", "The server's maximum packet size leaves no room for channel data."}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        MiniServerClient m;
        // The login has to succeed in both rows, so the failure that follows belongs to the
        // channel open alone.
        ASSERT_TRUE(m.start({"--open", row.mode})) << m.c.errors() << m.server.stderrText();
        EXPECT_FALSE(m.open());
        EXPECT_TRUE(m.c.log.hasError(row.error)) << m.c.errors();
        // A failed open must take its entry out of the channel table again, or each refusal would
        // leave a dead channel behind.
        EXPECT_EQ(m.c.t->channels().numOpenChannels(), 0u);
    }
}

// IGNORE and DEBUG before the KEXINIT are skipped; a channel whose window
// starts at 0 waits for the WINDOW_ADJUST and then carries its data.
TEST(SshHostileServer, PreambleAndZeroWindow)
{
    MiniServerClient m;
    ASSERT_TRUE(m.start({"--preamble", "--window", "0"})) << m.c.errors() << m.server.stderrText();
    ASSERT_TRUE(m.open()) << m.c.errors();
    // The wait happens inside the send: the open above already succeeded with a window of 0, so no
    // byte may leave before the adjustment arrives.
    m.expectEcho("after the window opened");
}

// OpenSSH's strict key exchange (Terrapin): a server that offers it and then
// slips an IGNORE before its KEXINIT or its reply is refused; the same
// messages without it are skipped. The accepted rows log in and carry a
// channel, so both sides numbered their packets alike after NEWKEYS.
TEST(SshHostileServer, StrictKeyExchangeAdmitsOnlyItsOwnMessages)
{
    // The IGNORE before the reply appears with and without "--strict", so that flag alone decides
    // between skipping and refusing.
    const struct {
        std::vector<std::string> args;
        bool strict;
        const char *error; // null: accepted
    } rows[] = {
        {{"--strict"}, true, nullptr},
        {{"--ignore-before-reply"}, false, nullptr},
        {{"--strict", "--preamble"}, true,
         "The strict key exchange requires the server's KEXINIT to be its first packet."},
        {{"--strict", "--ignore-before-reply"}, true, "The strict key exchange allows no other message before NEWKEYS."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.back() + (row.strict ? " strict" : ""));
        MiniServerClient m;
        const bool started = m.start(row.args);
        // Checked before the rows part ways: the mode is known even when the connection is then
        // refused, because the server's KEXINIT has been read by that time.
        EXPECT_EQ(m.c.t->strictKex(), row.strict);
        if (row.error) {
            EXPECT_FALSE(started);
            EXPECT_TRUE(m.c.log.hasError(row.error)) << m.c.errors();
            // Reason 2 is the protocol's code for a protocol error.
            EXPECT_TRUE(m.c.log.hasData("disconnectReason=2")) << m.c.errors();
            continue;
        }
        ASSERT_TRUE(started) << m.c.errors() << m.server.stderrText();
        ASSERT_TRUE(m.open()) << m.c.errors();
        // Strict mode restarts the packet numbers at NEWKEYS, while otherwise a skipped IGNORE
        // still counts. A side that numbered differently would fail the MAC check on the first
        // encrypted packet.
        m.expectEcho("numbered alike");
    }
}

// No EXT_INFO: an RSA key tries rsa-sha2-256, then ssh-rsa, and signs with
// the hash of the name the server took (the server checks the signature);
// rsa-sha2-512 is not guessed.
TEST(SshHostileServer, RsaUserKeyWithoutServerSigAlgs)
{
    zdtest::TempDir keys;
    // The key has an empty passphrase and serves all three rows.
    zdtest::mustRun("ssh-keygen -q -N '' -m PEM -t rsa -b 2048 -f " + keys.file("id_rsa"));
    _zdPublicKey key;
    ASSERT_TRUE(SshdPeer::loadKeyFile(keys.file("id_rsa"), key));
    // In the last row the server takes only rsa-sha2-512. Without a list from the server the
    // client never offers it, so both attempts fail and so does the login.
    const struct {
        const char *accepted;
        bool ok;
        std::vector<std::string> tried;
    } rows[] = {{"rsa-sha2-256", true, {"rsa-sha2-256"}},
                {"ssh-rsa", true, {"rsa-sha2-256", "ssh-rsa"}},
                {"rsa-sha2-512", false, {"rsa-sha2-256", "ssh-rsa"}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.accepted);
        MiniServerClient m;
        // Starts without the password login, so that the key is the first method tried on the
        // connection.
        ASSERT_TRUE(m.start({"--pubkey-algs", row.accepted}, false)) << m.c.errors() << m.server.stderrText();
        XString user;
        user.setFromUtf8("anyone");
        // Starts at a value that neither outcome uses, so the 0 or 5 below must have been set by
        // the call.
        int reason = -1;
        EXPECT_EQ(m.c.t->sshAuthenticatePk(user, nullptr, key, reason, m.c.sp, m.c.log), row.ok) << m.c.errors();
        EXPECT_EQ(reason, row.ok ? 0 : 5);
        EXPECT_FALSE(m.c.t->hasServerSigAlgs());
        // Only the presence of each attempt is checked, not the order.
        for (const std::string &alg : row.tried)
            EXPECT_TRUE(m.c.log.hasData(("publicKeyAlgorithm=" + alg).c_str())) << alg;
        EXPECT_FALSE(m.c.log.hasData("publicKeyAlgorithm=rsa-sha2-512"));
    }
}
