// The public HTTP client as the application drives it, against nginx-light on
// loopback, beside curl doing the same work in the same run:
//   ZdHttp::Download of 1 GiB              against curl -s -o FILE
//   1,000 PostJson of 1 KiB, a new ZdHttp  against one curl sending
//   (and connection) for each              "Connection: close" with each
//   10,000 PostJson on one ZdHttp          against one curl -K process
// Each side checks its output first (the file byte for byte, every answer)
// and the answers (or the file's size) of every timed run. Five runs each; the min and median
// rows are the figures to compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "api/ZdHttp.h"
#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "bench/NginxPeerProcess.h"
#include "bench/PairedTiming.h"

namespace {

constexpr uint64_t kBigFile = 1ull << 30;
// What nginx_peer.py's /api answers to every verb.
const std::string kAnswer = "{\"ok\":true}";

std::string json1KiB() { return "{\"data\":\"" + std::string(1012, 'j') + "\"}"; }

bool run(const std::string &command) { return std::system(command.c_str()) == 0; }

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// nginx_peer.py over a folder of the run's scratch folder that serves the
// 1 GiB file; stopped at exit, before the scratch folder goes.
class Nginx {
public:
    Nginx()
    {
        if (run("mkdir -p " + m_dir + "/w/htdocs"))
            m_process.start(m_dir + "/w", m_dir + "/port", 1800);
    }
    ~Nginx() { m_process.stop(); }
    Nginx(const Nginx &) = delete;
    Nginx &operator=(const Nginx &) = delete;

    bool up() const { return m_process.port() != 0; }
    std::string url(const char *path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_process.port()) + path;
    }
    std::string file(const char *name) const { return m_dir + "/" + name; }
    // Written on first use, so that the post benchmarks alone need no gigabyte.
    bool makeBigFile()
    {
        if (!m_bigMade)
            m_bigMade = run("head -c " + std::to_string(kBigFile) + " /dev/urandom > " + bigFile());
        return m_bigMade;
    }
    // The downloaded file is the served one, byte for byte.
    bool sameAsBig(const std::string &path) const { return run("cmp -s " + bigFile() + " " + path); }

private:
    std::string bigFile() const { return m_dir + "/w/htdocs/big.bin"; }

    const std::string m_dir = benchcheck::scratchDir();
    bool m_bigMade = false;
    NginxPeerProcess m_process;
};

Nginx &nginx()
{
    static Nginx peer;
    return peer;
}

bool peerUp(benchmark::State &state) { return benchcheck::check(state, nginx().up(), "nginx-light did not start"); }

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// --- Our side ---

bool postAnswered(ZdHttp &http, const std::string &url, const std::string &json)
{
    std::unique_ptr<ZdHttpResponse> r(http.PostJson(url.c_str(), json.c_str()));
    const char *body = r ? r->bodyStr() : nullptr;
    return body && r->statusCode() == 200 && kAnswer == body;
}

// n posts, on one client or on a new client each; false at the first wrong answer.
bool posts(int n, bool newClientEach)
{
    const std::string url = nginx().url("/api"), json = json1KiB();
    std::unique_ptr<ZdHttp> http(new ZdHttp());
    for (int i = 0; i < n; ++i) {
        if (newClientEach && i)
            http.reset(new ZdHttp());
        if (!postAnswered(*http, url, json))
            return false;
    }
    return true;
}

void oursPosts(benchmark::State &state, int n, bool newClientEach)
{
    if (!peerUp(state) || !benchcheck::check(state, posts(1, newClientEach), "PostJson's answer differs"))
        return;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = posts(n, newClientEach);
        state.SetIterationTime(secondsSince(t0));
        if (!benchcheck::check(state, ok, "PostJson's answer differs"))
            return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// --- curl's side ---

// One curl process posting n times, the answers on its output in one file.
void curlPosts(benchmark::State &state, int n, bool connectionClose)
{
    if (!peerUp(state))
        return;
    const std::string config = nginx().file(connectionClose ? "close.cfg" : "keep.cfg");
    const std::string data = nginx().file("post.json"), out = nginx().file("curl-answers");
    std::ofstream(data, std::ios::binary) << json1KiB();
    {
        std::ofstream cfg(config);
        for (int i = 0; i < n; ++i) {
            cfg << (i ? "next\n" : "") << "url = \"" << nginx().url("/api") << "\"\n"
                << "data-binary = \"@" << data << "\"\nheader = \"Content-Type: application/jsonrequest\"\n";
            if (connectionClose)
                cfg << "header = \"Connection: close\"\n";
        }
    }
    std::string expected;
    for (int i = 0; i < n; ++i)
        expected += kAnswer;
    const std::string command = "curl -s -K " + config + " > " + out;
    if (!benchcheck::check(state, run(command) && readFile(out) == expected, "curl's answers differ"))
        return;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = run(command);
        state.SetIterationTime(secondsSince(t0));
        if (!benchcheck::check(state, ok && readFile(out) == expected, "curl's answers differ"))
            return;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Downloads with fetch(target) into a file that must equal the served one.
template <typename Fetch> void download(benchmark::State &state, const char *name, Fetch &&fetch)
{
    if (!peerUp(state) || !benchcheck::check(state, nginx().makeBigFile(), "the 1 GiB file could not be made"))
        return;
    const std::string target = nginx().file(name);
    if (!benchcheck::check(state, fetch(target) && nginx().sameAsBig(target), std::string(name) + " differs"))
        return;
    for (auto _ : state) {
        std::remove(target.c_str());
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = fetch(target);
        state.SetIterationTime(secondsSince(t0));
        if (!benchcheck::check(state, ok && benchcheck::fileHasSize(target, kBigFile),
                               std::string(name) + " failed or has another size"))
            return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigFile));
}

} // namespace

static void BM_ZdHttpDownload1GiB(benchmark::State &s)
{
    download(s, "ours.bin", [](const std::string &target) {
        ZdHttp http;
        return http.Download(nginx().url("/big.bin").c_str(), target.c_str());
    });
}

static void BM_Curl_Download1GiB(benchmark::State &s)
{
    download(s, "curl.bin",
             [](const std::string &target) { return run("curl -s -o " + target + " " + nginx().url("/big.bin")); });
}

// The same two downloads in turns (bench/PairedTiming.h); "ratio" is the
// median of ours over curl's.
static void BM_Paired_ZdHttpDownload1GiB(benchmark::State &s)
{
    if (!peerUp(s) || !benchcheck::check(s, nginx().makeBigFile(), "the 1 GiB file could not be made"))
        return;
    const std::string ours = nginx().file("ours.bin"), theirs = nginx().file("curl.bin");
    const std::string curl = "curl -s -o " + theirs + " " + nginx().url("/big.bin");
    auto fetch = [&] {
        ZdHttp http;
        return http.Download(nginx().url("/big.bin").c_str(), ours.c_str());
    };
    if (!benchcheck::check(s, fetch() && nginx().sameAsBig(ours), "ours.bin differs") ||
        !benchcheck::check(s, run(curl) && nginx().sameAsBig(theirs), "curl.bin differs"))
        return;
    bool ok = true;
    benchcheck::timePaired(
        s,
        [&] {
            std::remove(ours.c_str());
            ok = fetch() && benchcheck::fileHasSize(ours, kBigFile) && ok;
        },
        [&] {
            std::remove(theirs.c_str());
            ok = run(curl) && benchcheck::fileHasSize(theirs, kBigFile) && ok;
        });
    benchcheck::check(s, ok, "a timed download failed");
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kBigFile));
}

static void BM_ZdHttpPostJson1KiBx1000NewClient(benchmark::State &s) { oursPosts(s, 1000, true); }
static void BM_Curl_Post1KiBx1000ConnectionClose(benchmark::State &s) { curlPosts(s, 1000, true); }
static void BM_ZdHttpPostJson1KiBx10000OneClient(benchmark::State &s) { oursPosts(s, 10000, false); }
static void BM_Curl_Post1KiBx10000OneProcess(benchmark::State &s) { curlPosts(s, 10000, false); }

namespace {

double minOf(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void fiveRuns(benchmark::internal::Benchmark *b)
{
    b->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    b->ComputeStatistics("min", minOf)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_ZdHttpDownload1GiB)->Apply(fiveRuns);
BENCHMARK(BM_Curl_Download1GiB)->Apply(fiveRuns);
BENCHMARK(BM_Paired_ZdHttpDownload1GiB)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZdHttpPostJson1KiBx1000NewClient)->Apply(fiveRuns);
BENCHMARK(BM_Curl_Post1KiBx1000ConnectionClose)->Apply(fiveRuns);
BENCHMARK(BM_ZdHttpPostJson1KiBx10000OneClient)->Apply(fiveRuns);
BENCHMARK(BM_Curl_Post1KiBx10000OneProcess)->Apply(fiveRuns);

BENCHCHECK_MAIN();
