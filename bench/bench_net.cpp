// Loopback transfers through the logged socket beside curl against the same
// in-process HTTP server, and connect/close cycles beside a plain blocking
// connect/close loop, in the same run. Every transfer must move all its
// bytes and be answered 200, or the row ends with an error.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "bench/BenchCheck.h"
#include "LoopbackServer.h"
#include "core/log/LogBase.h"
#include "net/socket/LoggedSocket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/TlsSettings.h"
#include "os/io/OutputNull.h"
#include "tests/support/Command.h"

namespace {

// 1,073,741,824 bytes. The same constant is the length the server sends, the size of the upload
// file and the count curl must report, so the sides cannot drift apart.
constexpr uint64_t kGiB = 1ull << 30;
// A response head is never longer than the engine allows.
constexpr uint64_t kMaxHead = 256 * 1024;

// GET answers with kGiB bytes; any other request has its body read and answered 200.
void serveHttp(int c)
{
    // Static, hence zero-filled, and only ever read, so several connections can send from it at
    // once.
    static char block[1 << 16];
    std::string head;
    char buf[1 << 16];
    ssize_t n = 0;
    // Reads until the blank line that ends the head. The last recv may also bring the first bytes
    // of the body, which are accounted for below.
    while (head.find("\r\n\r\n") == std::string::npos && (n = recv(c, buf, sizeof buf, 0)) > 0)
        head.append(buf, static_cast<size_t>(n));
    if (head.rfind("GET", 0) == 0) {
        const std::string h = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kGiB) +
                              "\r\nConnection: close\r\n\r\n";
        send(c, h.data(), h.size(), MSG_NOSIGNAL);
        for (uint64_t left = kGiB; left > 0;) {
            // send may take less than it was offered, so only w is subtracted. MSG_NOSIGNAL turns
            // a client that has gone away into an error return; without it SIGPIPE would end the
            // whole benchmark process.
            const ssize_t w = send(c, block, left < sizeof block ? left : sizeof block, MSG_NOSIGNAL);
            if (w <= 0)
                break;
            left -= static_cast<uint64_t>(w);
        }
    } else if (!head.empty()) {
        // curl may announce a large upload this way and hold the body back for a while; the
        // interim answer lets it start at once.
        const bool expect = head.find("Expect: 100-continue") != std::string::npos;
        if (expect)
            send(c, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
        // Body bytes that came with the head count as received. With 200 bytes read and the blank
        // line starting at 150, 200 - 154 = 46 are already here.
        uint64_t got = head.size() - (head.find("\r\n\r\n") + 4);
        const size_t at = head.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", so the number is parsed right behind it; the
        // match is case-sensitive. Without the header, want is the largest value and the body is
        // read until the client closes.
        const uint64_t want = at == std::string::npos ? UINT64_MAX : std::strtoull(head.c_str() + at + 16, nullptr, 10);
        while (got < want && (n = recv(c, buf, sizeof buf, 0)) > 0)
            got += static_cast<uint64_t>(n);
        send(c, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 58, MSG_NOSIGNAL);
    }
}

// Made on first use and shared by every benchmark in this file, so both sides of each pair talk to
// the same server and port.
benchpeer::LoopbackServer &server()
{
    static benchpeer::LoopbackServer s(128, serveHttp);
    return s;
}

// The 1 GiB to upload, in the run's scratch folder (removed with it); empty
// when it could not be written.
const std::string &uploadFile()
{
    static const std::string path = [] {
        const std::string p = benchcheck::scratchPath("upload.bin");
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Real bytes, so both sides read the file through the page cache alike.
        static char block[1 << 20];
        std::memset(block, 'u', sizeof block);
        uint64_t done = 0;
        // A failed open or a short write ends the loop with done below kGiB. When all goes well,
        // 1,024 blocks of 1 MiB reach it exactly.
        while (fd >= 0 && done < kGiB && write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block))
            done += sizeof block;
        // close can report a write error that was held back until then, so a failure here discards
        // the file as well.
        if (fd >= 0 && close(fd) != 0)
            done = 0;
        return done == kGiB ? p : std::string();
    }();
    return path;
}

// Called before the timed loops, this also makes the first use of uploadFile, so writing the file
// is not part of a measured upload.
bool uploadReady(benchmark::State &state)
{
    return benchcheck::check(state, !uploadFile().empty(), "the 1 GiB upload file could not be written");
}

// curl's transfer, which must move all kGiB bytes and be answered 200.
void runCurl(benchmark::State &state, const std::string &args, const char *counted)
{
    // The body goes to /dev/null and -w prints the status and the byte count, so the output of a
    // good transfer is exactly "200 1073741824". -sS drops the progress meter but keeps error
    // messages.
    const std::string cmd = "curl -sS -o /dev/null -w '%{http_code} %{" + std::string(counted) + "}' " + args +
                            " http://127.0.0.1:" + std::to_string(server().port()) + "/x";
    const std::string expected = "200 " + std::to_string(kGiB);
    for (auto _ : state) {
        // Each iteration runs a new curl process, so its start-up is part of the measured time.
        const zdtest::CommandResult r = zdtest::runCommand(cmd);
        if (!benchcheck::check(state, r.ok() && r.out == expected, "curl's transfer failed: " + r.out))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}

// The server's answer head says 200.
bool isOk(const DataBuffer &head)
{
    static const char kOk[] = "HTTP/1.1 200 ";
    // sizeof counts the closing NUL, hence the - 1: 13 bytes are compared. The size test comes
    // first so that an empty or short head is not read past its end.
    return head.getSize() >= sizeof kOk - 1 && std::memcmp(head.getData(), kOk, sizeof kOk - 1) == 0;
}

// One HTTP exchange's connection to the loopback server.
struct Exchange {
    // One Exchange serves one iteration: the server answers a single request and announces
    // Connection: close, so nothing here is reused for a second transfer.
    _clsTls settings;
    LoggedSocket2 ls;
    SocketParams sp{nullptr};
    LogNull log;

    bool open(benchmark::State &state)
    {
        StringBuffer host("127.0.0.1");
        if (ls.connect(host, server().port(), false, settings, 30000, sp, log))
            return true;
        // Google Benchmark expects the loop to be left after SkipWithError, so callers break when
        // this returns false.
        state.SkipWithError("connect failed");
        return false;
    }
};

void BM_Download_LoggedSocket2(benchmark::State &state)
{
    for (auto _ : state) {
        Exchange x;
        if (!x.open(state))
            break;
        StringBuffer req("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // The result is not tested here. A request that did not get through shows up as a missing
        // 200 head or a short body in the check below.
        x.ls.sendSb(req, 0, 30000, x.settings, x.log, x.sp);
        DataBuffer header;
        // The head has to come off first, because the next read asks for exactly kGiB bytes of
        // body.
        x.ls.readUntilEitherMatch("\r\n\r\n", nullptr, header, kMaxHead, 30000, x.sp, x.log);
        // Discards what it is given, as /dev/null does for curl.
        OutputNull sink;
        const bool ok = x.ls.readNToOutput(kGiB, sink, false, false, 30000, x.sp, x.log);
        // Closed before the check, so a failed transfer closes its connection too.
        x.ls.close(false, false, 100, x.log, nullptr);
        if (!benchcheck::check(state, ok && isOk(header), "our download failed"))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}

void BM_Download_Curl(benchmark::State &state) { runCurl(state, "", "size_download"); }

void BM_Upload_LoggedSocket2(benchmark::State &state)
{
    if (!uploadReady(state))
        return;
    const std::string &path = uploadFile();
    for (auto _ : state) {
        Exchange x;
        if (!x.open(state))
            break;
        // No Expect header is sent, so the server goes straight to reading the body. The announced
        // length must equal the file's size: the server answers only once that many bytes have
        // arrived.
        StringBuffer req("PUT /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ");
        req.appendInt64(static_cast<int64_t>(kGiB));
        req.append("\r\n\r\n");
        x.ls.sendSb(req, 0, 30000, x.settings, x.log, x.sp);
        XString xp(path.c_str());
        const bool sent = x.ls.sendFile(xp, 0, 0, 30000, x.settings, x.log, x.sp);
        DataBuffer answer;
        x.ls.readUntilEitherMatch("\r\n\r\n", nullptr, answer, kMaxHead, 30000, x.sp, x.log);
        x.ls.close(false, false, 100, x.log, nullptr);
        if (!benchcheck::check(state, sent && isOk(answer), "our upload failed"))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
}

void BM_Upload_Curl(benchmark::State &state)
{
    // -T makes curl send the file with PUT. The path is quoted because it becomes part of a
    // command line.
    if (uploadReady(state))
        runCurl(state, "-T " + zdtest::shellQuote(uploadFile()), "size_upload");
}

// Connections per iteration. With the three iterations registered below, each side makes 30,000.
constexpr int kCycles = 10000;

void BM_ConnectClose_ZandrelSocket(benchmark::State &state)
{
    _clsTcp settings;
    LogNull log;
    for (auto _ : state) {
        for (int i = 0; i < kCycles; ++i) {
            // Socket, parameters and host string are built anew in each cycle, so their
            // construction and destruction count towards the time.
            ZandrelSocket s;
            SocketParams sp(nullptr);
            StringBuffer host("127.0.0.1");
            if (!s.connectSocket(host, server().port(), settings, sp, log)) {
                state.SkipWithError("connect failed");
                return;
            }
            s.closeSocket();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCycles);
}

void BM_ConnectClose_Blocking(benchmark::State &state)
{
    // The address is filled in once, ahead of the loop, so the baseline measures little more than
    // the three system calls.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(server().port()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (auto _ : state) {
        for (int i = 0; i < kCycles; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            // If socket() failed, connect on -1 fails as well, and the row ends with the same
            // error.
            if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
                state.SkipWithError("connect failed");
                close(fd);
                // Returns instead of breaking, since a break would only leave the inner loop.
                return;
            }
            close(fd);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCycles);
}

} // namespace

// Three fixed iterations, as a single one already moves 1 GiB or makes 10,000 connections. Wall
// time is used because part of the work happens outside the benchmark's thread, in the server and
// in curl's process.
BENCHMARK(BM_Download_LoggedSocket2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Download_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload_LoggedSocket2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConnectClose_ZandrelSocket)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConnectClose_Blocking)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHCHECK_MAIN()
