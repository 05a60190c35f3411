// TLS beside OpenSSL's libssl in the same run, over loopback TCP on
// 127.0.0.1: bulk data from our client to our server against libssl's client
// to libssl's server (AES-128-GCM, ChaCha20-Poly1305, AES-128-CBC-SHA), and
// full and resumed ECDHE-RSA handshakes (RSA-2048, P-256) and full DHE-2048
// handshakes of our client against libssl's client, both with the same in-process libssl server; and
// full ECDHE-RSA and DHE-RSA handshakes of libssl's client against our server
// and against libssl's server. The "ratio" counter of each pair is our time over libssl's.
// Every connection must complete its handshake (resumed where asked) and its
// server must answer that all the client's bytes came, or the row ends with an error.
#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "LoopbackServer.h"
#include "PairedTiming.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/socket/TlsEndpoint.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSessionInfo.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/SharedCertChain.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/support/Command.h"
#include "tests/support/PeerAbilities.h"

namespace {

constexpr uint64_t kBulkBytes = 256ull << 20;
constexpr uint32_t kChunk = 1u << 20;

// A server key, its certificate and DH parameters made by OpenSSL once for
// the run, in the scratch folder (removed with it); ok is false, with
// openssl's words on stderr, when any step failed.
struct Pki {
    bool ok = false;
    Pki()
    {
        const zdtest::CommandResult made =
            zdtest::runCommand("set -e; cd " + zdtest::shellQuote(benchcheck::scratchDir()) + R"SH(
openssl req -x509 -newkey rsa:2048 -nodes -keyout rsa.key -out rsa.pem -days 2 -subj "/CN=localhost"
openssl x509 -in rsa.pem -outform DER -out rsa.der
openssl pkcs8 -topk8 -nocrypt -in rsa.key -outform DER -out rsa.key.der
openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out dh2048.pem
)SH",
                               {}, zdtest::Stderr::Merge);
        ok = made.ok();
        if (!ok)
            std::fprintf(stderr, "openssl could not make the server's key, certificate or DH parameters:\n%s\n",
                         made.out.c_str());
    }
    std::string file(const char *name) const { return benchcheck::scratchPath(name); }
};

Pki &pki()
{
    static Pki p;
    return p;
}

bool pkiReady(benchmark::State &state)
{
    return benchcheck::check(state, pki().ok, "openssl did not make the server's key and certificate");
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SharedCertChain *ourServerChain()
{
    LogNull log;
    const std::string cert = readFile(pki().file("rsa.der")), key = readFile(pki().file("rsa.key.der"));
    Certificate *c = Certificate::createFromBinary(reinterpret_cast<const unsigned char *>(cert.data()),
                                                   uint32_t(cert.size()), nullptr, log);
    DataBuffer keyDer;
    keyDer.append(key.data(), uint32_t(key.size()));
    c->setPrivateKeyDer(keyDer, log);
    ExtPtrArray holders;
    CertificateHolder::appendToList(c, holders, log);
    ClsCertChain *chain = ClsCertChain::create();
    chain->injectChain(holders, log);
    return SharedCertChain::create(chain);
}

SSL_CTX *libsslServerCtx()
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_use_certificate_file(ctx, pki().file("rsa.pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx, pki().file("rsa.key").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_set_cipher_list(ctx, "ALL:@SECLEVEL=0");
    // Both clients resume by session id (ours asks for no tickets).
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    static const unsigned char sidContext[] = "bench_tls";
    SSL_CTX_set_session_id_context(ctx, sidContext, sizeof sidContext - 1);
    // DHE with a 2048-bit group, as our server's.
    if (BIO *bio = BIO_new_file(pki().file("dh2048.pem").c_str(), "r")) {
        if (EVP_PKEY *dh = PEM_read_bio_Parameters(bio, nullptr))
            if (SSL_CTX_set0_tmp_dh_pkey(ctx, dh) != 1)
                EVP_PKEY_free(dh);
        BIO_free(bio);
    }
    return ctx;
}

// Reads the client's bytes to the announced end and answers one byte: 'k'
// when all of them came, 'n' when not. The loopback server closes the descriptor.
void libsslSink(SSL_CTX *ctx, int fd, uint64_t expect)
{
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        static char buf[1 << 16];
        uint64_t got = 0;
        int n;
        while (got < expect && (n = SSL_read(ssl, buf, sizeof buf)) > 0)
            got += uint64_t(n);
        SSL_write(ssl, got == expect ? "k" : "n", 1);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}

void ourSink(SharedCertChain *chain, int fd, uint64_t expect)
{
    LogNull log;
    SocketParams sp(nullptr);
    TlsEndpoint ep;
    // The socket closes its own descriptor; the loopback server closes the one it handed over.
    ep.setOwnedSocket(new ZandrelSocket(dup(fd), AF_INET));
    TlsProtocol tls;
    _clsTls settings;
    if (tls.serverHandshake(false, false, settings, ep, 10000, sp, chain, log)) {
        DataBuffer got;
        uint64_t total = 0;
        bool reneg = false;
        while (total < expect && tls.receiveApplicationData(ep, got, 10000, false, reneg, sp, log)) {
            total += got.getSize();
            got.clearData();
        }
        tls.sendAppData(reinterpret_cast<const unsigned char *>(total == expect ? "k" : "n"), 1, ep, false, 10000,
                        sp, log);
    }
    ep.terminateConnection(300, nullptr, log);
}

const std::string &bulkData()
{
    static const std::string data(kChunk, 'x');
    return data;
}

// Our client: handshake, then the bulk and the wait for the answer.
struct OurClient {
    SChannelZandrel ch;
    LogNull log;
    SocketParams sp{nullptr};
    bool connect(int port, const char *suite, TlsSessionInfo *resume = nullptr)
    {
        _clsTls settings;
        settings.put_RequireSslCertVerify(false);
        XString s(suite);
        settings.put_AllowedCiphers(s);
        sp.m_resumeSession = resume != nullptr;
        sp.m_tlsSession = resume;
        // An address, as libssl's client is given: no name lookup in the time.
        StringBuffer host("127.0.0.1");
        return ch.connectImplicitSsl(host, port, settings, 10000, sp, log);
    }
    // True when the server answered that all the bytes came.
    bool sendAll(uint64_t bytes)
    {
        const std::string &d = bulkData();
        bool sentAll = true;
        for (uint64_t at = 0; at < bytes && sentAll; at += kChunk) {
            uint32_t sent = 0;
            sentAll = ch.sendBytes(reinterpret_cast<const unsigned char *>(d.data()), kChunk, false, 10000, sent, log,
                                   sp);
        }
        DataBuffer ack;
        bool reneg = false, end = false;
        ch.scReceiveBytes(ack, 10000, false, reneg, sp, log, end);
        return sentAll && ack.getSize() == 1 && ack.getData()[0] == 'k';
    }
};

int connectTcp(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(port));
    connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    return fd;
}

// libssl's client; a session to resume may be given and the new one is kept.
struct LibsslClient {
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL *ssl = nullptr;
    int fd = -1;
    ~LibsslClient()
    {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0)
            close(fd);
        SSL_CTX_free(ctx);
    }
    bool connect(int port, const char *cipher, SSL_SESSION *resume = nullptr)
    {
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(ctx, cipher);
        SSL_CTX_set1_groups_list(ctx, "P-256");
        fd = connectTcp(port);
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (resume)
            SSL_set_session(ssl, resume);
        return SSL_connect(ssl) == 1;
    }
    // True when the server answered that all the bytes came.
    bool sendAll(uint64_t bytes)
    {
        const std::string &d = bulkData();
        bool sentAll = true;
        for (uint64_t at = 0; at < bytes && sentAll; at += kChunk)
            sentAll = SSL_write(ssl, d.data(), int(kChunk)) == int(kChunk);
        char ack = 0;
        return sentAll && SSL_read(ssl, &ack, 1) == 1 && ack == 'k';
    }
};

void Bulk(benchmark::State &state, const char *ourSuite, const char *libsslCipher)
{
    if (!pkiReady(state))
        return;
    SharedCertChain *chain = ourServerChain();
    SSL_CTX *ctx = libsslServerCtx();
    benchpeer::LoopbackServer ours(4, [chain](int fd) { ourSink(chain, fd, kBulkBytes); });
    benchpeer::LoopbackServer theirs(4, [ctx](int fd) { libsslSink(ctx, fd, kBulkBytes); });
    benchcheck::timePaired(
        state,
        [&] {
            OurClient c;
            benchcheck::check(state, c.connect(ours.port(), ourSuite) && c.sendAll(kBulkBytes),
                              "our client's handshake or bulk failed");
        },
        [&] {
            LibsslClient c;
            benchcheck::check(state, c.connect(theirs.port(), libsslCipher) && c.sendAll(kBulkBytes),
                              "libssl's client's handshake or bulk failed");
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBulkBytes) * 2);
    SSL_CTX_free(ctx);
    chain->release();
}

// Handshakes of both clients against one libssl server; each connection ends at once.
void Handshakes(benchmark::State &state, bool resumed, const char *suite, const char *cipher)
{
    if (!pkiReady(state))
        return;
    SSL_CTX *ctx = libsslServerCtx();
    SSL_CTX_set_dh_auto(ctx, 1);
    benchpeer::LoopbackServer server(16, [ctx](int fd) { libsslSink(ctx, fd, 0); });
    TlsSessionInfo ourSession;
    SSL_SESSION *theirSession = nullptr;
    if (resumed) {
        OurClient first;
        const bool oursUp = first.connect(server.port(), suite);
        first.ch.saveSessionInfo(ourSession);
        LibsslClient l;
        const bool theirsUp = oursUp && first.sendAll(0) && l.connect(server.port(), cipher) && l.sendAll(0);
        theirSession = l.ssl ? SSL_get1_session(l.ssl) : nullptr;
        if (!benchcheck::check(state, theirsUp && theirSession, "the first handshakes to resume failed")) {
            SSL_SESSION_free(theirSession);
            SSL_CTX_free(ctx);
            return;
        }
    }
    // Each pair's connections are closed untimed, before the next pair: the
    // time is the connect, the handshake and the first answer.
    std::unique_ptr<OurClient> ours;
    std::unique_ptr<LibsslClient> theirs;
    benchcheck::timePairedPrepared(
        state,
        [&] {
            ours = std::make_unique<OurClient>();
            theirs = std::make_unique<LibsslClient>();
        },
        [&] {
            benchcheck::check(state,
                              ours->connect(server.port(), suite, resumed ? &ourSession : nullptr) &&
                                  ours->ch.isSessionResumed() == resumed && ours->sendAll(0),
                              "our handshake failed or was not resumed");
        },
        [&] {
            benchcheck::check(state,
                              theirs->connect(server.port(), cipher, theirSession) &&
                                  bool(SSL_session_reused(theirs->ssl)) == resumed && theirs->sendAll(0),
                              "libssl's handshake failed or was not resumed");
        });
    ours.reset();
    theirs.reset();
    if (theirSession)
        SSL_SESSION_free(theirSession);
    SSL_CTX_free(ctx);
}

// Handshakes of one libssl client against our server and against libssl's.
void ServerHandshakes(benchmark::State &state, const char *cipher)
{
    if (!pkiReady(state))
        return;
    SharedCertChain *chain = ourServerChain();
    SSL_CTX *ctx = libsslServerCtx();
    benchpeer::LoopbackServer ours(16, [chain](int fd) { ourSink(chain, fd, 0); });
    benchpeer::LoopbackServer theirs(16, [ctx](int fd) { libsslSink(ctx, fd, 0); });
    benchcheck::timePaired(
        state,
        [&] {
            LibsslClient c;
            benchcheck::check(state, c.connect(ours.port(), cipher) && c.sendAll(0),
                              "the handshake with our server failed");
        },
        [&] {
            LibsslClient c;
            benchcheck::check(state, c.connect(theirs.port(), cipher) && c.sendAll(0),
                              "the handshake with libssl's server failed");
        });
    SSL_CTX_free(ctx);
    chain->release();
}

void BM_Paired_BulkAes128Gcm(benchmark::State &s) { Bulk(s, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", "ECDHE-RSA-AES128-GCM-SHA256"); }
void BM_Paired_BulkChaCha20Poly1305(benchmark::State &s)
{
    Bulk(s, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", "ECDHE-RSA-CHACHA20-POLY1305");
}
void BM_Paired_BulkAes128CbcSha(benchmark::State &s) { Bulk(s, "TLS_RSA_WITH_AES_128_CBC_SHA", "AES128-SHA"); }
constexpr const char *kEcdheSuite = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", *kEcdheCipher = "ECDHE-RSA-AES128-GCM-SHA256";
void BM_Paired_HandshakeFullEcdheRsa(benchmark::State &s) { Handshakes(s, false, kEcdheSuite, kEcdheCipher); }
void BM_Paired_HandshakeResumed(benchmark::State &s) { Handshakes(s, true, kEcdheSuite, kEcdheCipher); }
constexpr const char *kDheCipher = "DHE-RSA-AES128-GCM-SHA256";
// DHE with the 2048-bit group libssl picks for an RSA-2048 key; no target.
void BM_Paired_HandshakeFullDhe2048(benchmark::State &s)
{
    Handshakes(s, false, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256", kDheCipher);
}

void BM_Paired_ServerHandshakeEcdheRsa(benchmark::State &s) { ServerHandshakes(s, "ECDHE-RSA-AES128-GCM-SHA256"); }
void BM_Paired_ServerHandshakeDhe2048(benchmark::State &s) { ServerHandshakes(s, kDheCipher); }

// Both sides of the DHE rows are libssl's: a libssl built without the suites
// cannot run them at all, which is said rather than failed.
void registerDheRows()
{
    const zdtest::PeerAbility dhe = zdtest::opensslCipherSuite(kDheCipher, "-tls1_2");
    if (!dhe.can) {
        std::fprintf(stderr, "Not measured on this machine: the DHE handshakes (%s)\n", dhe.words.c_str());
        return;
    }
    benchmark::RegisterBenchmark("BM_Paired_HandshakeFullDhe2048", BM_Paired_HandshakeFullDhe2048)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Paired_ServerHandshakeDhe2048", BM_Paired_ServerHandshakeDhe2048)
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

BENCHMARK(BM_Paired_BulkAes128Gcm)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_BulkChaCha20Poly1305)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_BulkAes128CbcSha)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_HandshakeFullEcdheRsa)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_HandshakeResumed)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_ServerHandshakeEcdheRsa)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers' policies first: the DHE probe asks openssl under them.
int main(int argc, char **argv)
{
    if (!benchcheck::start(argc, argv))
        return 1;
    registerDheRows();
    return benchcheck::runRegistered();
}
