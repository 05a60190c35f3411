// SSH tunnels beside OpenSSH's client against the same sshd, in the same
// run: 256 MiB through a direct-tcpip channel to an in-process sink
// (against "ssh -W" with the same -c and -m), and the set-up of a working
// tunnel up to the first echoed byte (against "ssh -W" with the same key),
// median of 20.
// The "ratio" counter of each pair is our time over OpenSSH's.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "BenchCheck.h"
#include "LoopbackServer.h"
#include "PairedTiming.h"
#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TcpSettings.h"
#include "net/ssh/SshTransport.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/net/ssh/SshdPeer.h"
#include "tests/support/Command.h"
#include "tests/support/PeerPolicy.h"

namespace {

constexpr uint32_t kMiB = 1u << 20;

// The connections a sink saw to their end, and those of them that carried the expected bytes.
struct SinkTally {
    explicit SinkTally(uint64_t bytes) : expected(bytes) {}
    // Waits (at most a minute) for that many connections to end; true when each carried the bytes.
    bool allWhole(int connections) const
    {
        for (int i = 0; i < 6000 && ended < connections; ++i)
            usleep(10000);
        return ended == connections && whole == connections;
    }
    const uint64_t expected;
    std::atomic<int> ended{0}, whole{0};
};

// Reads a connection to its end, echoing it when asked, counting it in the tally when given.
benchpeer::LoopbackServer::Serve sinkOrEcho(bool echo, SinkTally *tally = nullptr)
{
    return [echo, tally](int c) {
        static char buf[1 << 16];
        ssize_t n;
        uint64_t got = 0;
        while ((n = recv(c, buf, sizeof buf, 0)) > 0) {
            got += uint64_t(n);
            if (echo)
                send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
        if (tally) {
            if (got == tally->expected)
                ++tally->whole;
            ++tally->ended;
        }
    };
}

// One sshd for the whole run, with an RSA user key for both clients. It
// allows one MAC, so that both clients run the one their row names.
struct Server {
    SshdPeer sshd;
    _zdPublicKey key;
    std::string keyPath;
    std::string error;

    Server(const char *kex, const char *mac)
    {
        error = sshd.start({"ed25519"}, {"LogLevel INFO", "Ciphers aes128-ctr,aes256-ctr,chacha20-poly1305@openssh.com",
                                         std::string("MACs ") + mac, std::string("KexAlgorithms ") + kex});
        if (!error.empty())
            return;
        keyPath = sshd.userKeyFile("rsa");
        if (!sshd.addUserKey("rsa", key))
            error = "cannot load the user key";
    }
};

// One sshd per key exchange and MAC, each started on first use.
Server &server(const char *kex, const char *mac)
{
    static std::map<std::string, std::unique_ptr<Server>> servers;
    std::unique_ptr<Server> &s = servers[std::string(kex) + " " + mac];
    if (!s)
        s = std::make_unique<Server>(kex, mac);
    return *s;
}

// Connect, key exchange, RSA login and one channel to port; -1 on failure.
int32_t openTunnel(Server &srv, SshTransport &t, const char *cipher, int port, LogBase &log)
{
    _clsTcp settings;
    SocketParams sp(nullptr);
    t.setHostname("127.0.0.1");
    t.setPort(static_cast<uint32_t>(srv.sshd.port()));
    t.hostKeyPolicy().setExpectedHostKey(srv.sshd.fingerprint("ed25519").c_str());
    t.setStringProp("forcecipher", cipher);
    XString user;
    user.setFromUtf8(SshdPeer::kUser);
    int reason = 0;
    if (!t.sshConnectAndSetup(settings, sp, log) || !t.sshAuthenticatePk(user, nullptr, srv.key, reason, sp, log))
        return -1;
    SshReadParams rp;
    t.setReadTimeouts(rp);
    uint32_t fail = 0;
    return t.openDirectTcpChannel("127.0.0.1", static_cast<uint32_t>(port), 32768, fail, rp, sp, log);
}

// With the tests' own client configuration: the machine's may switch off the row's key exchange.
std::string sshCommand(Server &srv, const std::string &cipher, const std::string &mac, int port)
{
    return "ssh -F " + zdtest::shellQuote(zdtest::sshClientConfig()) +
           " -q -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -i " + srv.keyPath +
           " -c " + cipher + (mac.empty() ? "" : " -m " + mac) + " -p " + std::to_string(srv.sshd.port()) +
           " -W 127.0.0.1:" + std::to_string(port) + " " + SshdPeer::kUser + "@127.0.0.1";
}

// An empty mac: the cipher authenticates itself.
void throughput(benchmark::State &state, const char *cipher, const char *mac)
{
    Server &srv = server("curve25519-sha256@libssh.org", *mac ? mac : "hmac-sha2-256");
    if (!benchcheck::check(state, srv.error.empty(), srv.error))
        return;
    // Both clients end their tunnel once they sent everything: the sink counts what came.
    SinkTally tally(256 * kMiB);
    benchpeer::LoopbackServer sink(16, sinkOrEcho(false, &tally));
    static DataBuffer data;
    if (data.isEmpty())
        data.appendCharN(0x5A, 256 * kMiB);
    bool ok = true;
    const auto ours = [&] {
        SshTransport *t = SshTransport::createNewSshTransport();
        LogNull log;
        SocketParams sp(nullptr);
        const int32_t ch = openTunnel(srv, *t, cipher, sink.port(), log);
        SshReadParams rp;
        t->setReadTimeouts(rp);
        bool disconnected = false;
        ok = ok && ch != -1 && t->channelSendData2(ch, data.getData(), data.getSize(), 32768, rp, sp, log) &&
             t->channelSendEof(ch, sp, log) && t->closeChannel(ch, disconnected, rp, sp, log);
        t->release();
    };
    const auto peer = [&] {
        ok = ok && zdtest::runCommand("head -c 268435456 /dev/zero | " + sshCommand(srv, cipher, mac, sink.port()))
                       .ok();
    };
    benchcheck::timePaired(state, ours, peer);
    if (benchcheck::check(state, ok, "a transfer failed"))
        benchcheck::check(state, tally.allWhole(2 * int(state.iterations())),
                          "the sink did not receive the 256 MiB of every transfer");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * 256 * kMiB);
}

// The sshd allows the one key exchange, so both clients agree on it.
void setup(benchmark::State &state, const char *kex, const char *cipher)
{
    Server &srv = server(kex, "hmac-sha2-256");
    if (!benchcheck::check(state, srv.error.empty(), srv.error))
        return;
    benchpeer::LoopbackServer echo(16, sinkOrEcho(true));
    bool ok = true;
    const auto ours = [&] {
        SshTransport *t = SshTransport::createNewSshTransport();
        LogNull log;
        SocketParams sp(nullptr);
        const int32_t ch = openTunnel(srv, *t, cipher, echo.port(), log);
        const unsigned char byte = 'x';
        DataBuffer back;
        SshReadParams rp;
        t->setReadTimeouts(rp);
        rp.waitChannelNum = ch;
        rp.dataOut = &back;
        ok = ok && ch != -1 && t->channelSendData2(ch, &byte, 1, 32768, rp, sp, log) &&
             t->readChannelData(ch, rp, sp, log) && back.getSize() == 1;
        t->release();
    };
    const auto peer = [&] {
        ok = ok && zdtest::runCommand("printf x | timeout 20 " + sshCommand(srv, cipher, "", echo.port()) +
                                      " | head -c 1")
                           .out == "x";
    };
    benchcheck::timePaired(state, ours, peer);
    benchcheck::check(state, ok, "a set-up failed or did not echo its byte");
}

void BM_PairedSshThroughput_Aes128CtrSha256(benchmark::State &state)
{
    throughput(state, "aes128-ctr", "hmac-sha2-256");
}
void BM_PairedSshThroughput_Chacha20Poly1305(benchmark::State &state)
{
    throughput(state, "chacha20-poly1305@openssh.com", "");
}
void BM_PairedSshThroughput_Aes256CtrSha1(benchmark::State &state) { throughput(state, "aes256-ctr", "hmac-sha1"); }
void BM_PairedSshSetup_Curve25519(benchmark::State &state)
{
    setup(state, "curve25519-sha256@libssh.org", "aes128-ctr");
}
void BM_PairedSshSetup_EcdhP256(benchmark::State &state) { setup(state, "ecdh-sha2-nistp256", "aes128-ctr"); }
// A 4096-bit group: aes256 asks for 256 bits of strength.
void BM_PairedSshSetup_GexSha256Aes256(benchmark::State &state)
{
    setup(state, "diffie-hellman-group-exchange-sha256", "aes256-ctr");
}

} // namespace

BENCHMARK(BM_PairedSshThroughput_Aes128CtrSha256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PairedSshThroughput_Chacha20Poly1305)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PairedSshThroughput_Aes256CtrSha1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PairedSshSetup_Curve25519)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_PairedSshSetup_EcdhP256)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_PairedSshSetup_GexSha256Aes256)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHCHECK_MAIN()
