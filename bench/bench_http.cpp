// HTTP message model: loading response heads (typical, 1,000 fields, 8-bit
// without a charset hint) against Python's email.parser.HeaderParser and
// http.client.parse_headers, and cookie jars at their cap (saving the last
// cookie that fits, loading a full jar) against http.cookiejar.LWPCookieJar. The Python
// peers time themselves in the same run; their per-call time is reported
// as the iteration time of a manual-time benchmark. Before any timing each
// pair checks that both sides produced the same fields or cookies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookie.h"
#include "http/cookies/ZdCookieJar.h"
#include "http/mime/MimeField.h"
#include "http/mime/MimeHeader.h"

namespace {

// Twelve fields, then the empty line that closes the head. eightBitHead cuts that closing CRLF off
// again, so the text must keep ending in an empty line. Its length stays far below 10,000
// characters, which makes the Python scripts time 2,000 calls of it.
std::string typicalHead()
{
    return "Date: Sat, 19 Dec 2026 10:00:00 GMT\r\nServer: nginx/1.22.1\r\n"
           "Content-Type: application/json; charset=utf-8\r\nContent-Length: 1234\r\nConnection: keep-alive\r\n"
           "Cache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n"
           "ETag: \"5f3a-1c2b3d4e\"\r\nLast-Modified: Fri, 18 Dec 2026 09:00:00 GMT\r\n"
           "Set-Cookie: sid=abc123; Path=/; HttpOnly\r\nVary: Accept-Encoding\r\n\r\n";
}

// Field i takes 33 bytes plus twice the digits of i, CRLF included, so the 1,000 fields and the
// closing CRLF come to 38,782 bytes. That is over the 10,000 limit in the Python scripts, which
// therefore time 50 calls here instead of 2,000.
std::string bigHead()
{
    std::string h;
    for (int i = 0; i < 1000; ++i)
        h += "X-Field-" + std::to_string(i) + ": value number " + std::to_string(i) + " of many\r\n";
    return h + "\r\n";
}

std::string eightBitHead()
{
    std::string h = typicalHead();
    // Takes off the last CRLF, the empty line, so that the two fields added next still belong to
    // the same head; they bring their own empty line at the end. The result has 14 fields.
    h.erase(h.size() - 2);
    // The literal is cut after an escape because a hex escape takes in every hex digit that
    // follows: \xE9 directly before the letter e would be read as one number too large for a char.
    h += "X-Name: Caf\xE9 cr\xE8" "me br\xFB" "l\xE9" "e\r\nX-City: Z\xFC" "rich\r\n\r\n";
    return h;
}

// Whoever asks for the folder removes it: pythonPeer and the jar benchmarks with rm -rf when they
// are done, NginxPeer in its destructor.
std::string tempDir() { return benchcheck::scratchSubfolder("http"); }

// One "name: value" line per field, as loaded.
std::string headDigest(const std::string &text)
{
    LogNull log;
    StringBuffer clue;
    MimeHeader h;
    // The same mode as in loadHead, so that the content compared with Python's comes from the kind
    // of load that is timed.
    h.m_control.m_httpMode = 1;
    h.loadMimeHeaderText(text.c_str(), nullptr, 0, clue, log);
    std::string out;
    for (int32_t i = 0; i < h.getNumFields(); ++i) {
        const MimeField *f = h.getFieldAt(i);
        // The layout must stay byte for byte that of the '%s: %s\n' in the Python scripts, and the
        // fields stay in the order of the head, since pythonPeer compares the two texts as a
        // whole. The scripts write UTF-8, so an 8-bit value matches only when it was converted on
        // loading: \xE9 has to come out as the two bytes C3 A9.
        out += std::string(f->m_mfName.getString()) + ": " + f->m_value.getString() + "\n";
    }
    return out;
}

// The fields of a head: one a line, before the empty line that ends it.
int32_t fieldLines(const std::string &text)
{
    int32_t lines = 0;
    // Each search starts behind the pair just found. The typical head has 13 CRLFs, one for each
    // of its 12 fields and one for the empty line, hence the 1 taken off below. A field folded
    // over two lines would count twice; the heads built here have none.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines - 1;
}

// Every timed load must give every field of the head (the Python rows compare their content).
void loadHead(benchmark::State &state, const std::string &text)
{
    // Counted once, ahead of the loop, so that the scan of the text is not part of the time.
    const int32_t fields = fieldLines(text);
    LogNull log;
    StringBuffer clue;
    for (auto _ : state) {
        // A new header in each pass, so that the count checked below is of this load alone. Its
        // construction and destruction are inside the measured time.
        MimeHeader h;
        h.m_control.m_httpMode = 1;
        h.loadMimeHeaderText(text.c_str(), nullptr, 0, clue, log);
        if (!benchcheck::check(state, h.getNumFields() == fields, "the head did not load every field"))
            break;
    }
    // Gives the rate in bytes of head text: passes times the length of the head.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Runs a Python timing script and reports its seconds per call. The script
// prints that time on its first line and its result after it; a result other
// than ours fails the benchmark.
void pythonPeer(benchmark::State &state, const std::string &script, const std::string &input,
                const std::string &ours)
{
    // The script gets the input file as argv[1] and the folder as argv[2], where the jar scripts
    // put their jar.txt.
    std::string dir = tempDir();
    std::string in = dir + "/input", py = dir + "/peer.py";
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete on disk before the shell starts Python.
    std::ofstream(in, std::ios::binary) << input;
    std::ofstream(py) << script;
    std::string cmd = "/usr/bin/python3 " + py + " " + in + " " + dir;
    double perCall = 0;
    std::string theirs;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        // A time that cannot be read becomes 0, which stands for failure from here on. The newline
        // in the format also takes the line end after the number, so that the bytes read next are
        // the result alone.
        if (fscanf(p, "%lf\n", &perCall) != 1)
            perCall = 0;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            theirs.append(buf, n);
        // A script that raised after printing its time ends with a non-zero status; that too
        // counts as not having run.
        if (pclose(p) != 0)
            perCall = 0;
    }
    // Removed before the checks, so that the early return leaves no folder behind.
    std::system(("rm -rf " + dir).c_str());
    if (!benchcheck::check(state, perCall > 0, "the Python peer did not run") ||
        !benchcheck::check(state, theirs == ours, "the Python peer's result differs from ours"))
        return;
    // The script has already averaged over many calls, so the loop only hands that value over. The
    // benchmark must be registered with UseManualTime, or the time of this empty loop would be
    // reported instead.
    for (auto _ : state)
        state.SetIterationTime(perCall);
}

// Latin-1 maps each byte to the character of the same number, so no 8-bit head can fail to decode,
// and encode() then writes UTF-8 as our digest holds it. The raw literal passes the backslash in
// '\n' on to Python unchanged. The parse whose fields are written out is one more, outside the
// timing.
const char *kHeaderParser = R"(import sys, timeit
from email.parser import HeaderParser
data = open(sys.argv[1], 'rb').read().decode('latin-1')
n = 2000 if len(data) < 10000 else 50
print(timeit.timeit(lambda: HeaderParser().parsestr(data), number=n) / n)
sys.stdout.buffer.write(''.join('%s: %s\n' % kv for kv in HeaderParser().parsestr(data).items()).encode())
)";

// http.client refuses a head with more than 100 fields by default; without the raised limit the
// 1,000-field head would raise an exception. Parsing uses up the stream, so each timed call wraps
// the bytes in a new BytesIO.
const char *kParseHeaders = R"(import sys, timeit, io, http.client
http.client._MAXHEADERS = 5000
data = open(sys.argv[1], 'rb').read()
n = 2000 if len(data) < 10000 else 50
print(timeit.timeit(lambda: http.client.parse_headers(io.BytesIO(data)), number=n) / n)
items = http.client.parse_headers(io.BytesIO(data)).items()
sys.stdout.buffer.write(''.join('%s: %s\n' % kv for kv in items).encode())
)";

// The jar's size comes as the input file's text.
const char *kJarSave = R"(import sys, timeit, time
from http.cookiejar import LWPCookieJar, Cookie
d = sys.argv[2]
n = int(open(sys.argv[1]).read())
def cookie(i):
    return Cookie(0, 'c%d' % i, 'v%d' % i, None, False, 'h.example', False, False, '/', True, False,
                  int(time.time()) + 86400, False, None, None, {})
jar = LWPCookieJar(d + '/jar.txt')
for i in range(n - 1):
    jar.set_cookie(cookie(i))
def save():
    jar.set_cookie(cookie(n - 1))
    jar.save(ignore_discard=True)
print(timeit.timeit(save, number=20) / 20)
back = LWPCookieJar(d + '/jar.txt')
back.load(ignore_discard=True)
print(''.join(sorted('%s=%s\n' % (c.name, c.value) for c in back)), end='')
)";

// Fills and saves the jar first, untimed, then takes the mean of 20 loads, each into a new jar
// object. The cookies expire a day ahead, so none lapses between saving and loading. The lines are
// sorted and printed without a further line end, to equal the text of expectedJar byte for byte.
const char *kJarLoad = R"(import sys, timeit, time
from http.cookiejar import LWPCookieJar, Cookie
d = sys.argv[2]
n = int(open(sys.argv[1]).read())
jar = LWPCookieJar(d + '/jar.txt')
for i in range(n):
    jar.set_cookie(Cookie(0, 'c%d' % i, 'v%d' % i, None, False, 'h.example', False, False, '/', True, False,
                          int(time.time()) + 86400, False, None, None, {}))
jar.save(ignore_discard=True)
def load():
    LWPCookieJar(d + '/jar.txt').load(ignore_discard=True)
print(timeit.timeit(load, number=20) / 20)
back = LWPCookieJar(d + '/jar.txt')
back.load(ignore_discard=True)
print(''.join(sorted('%s=%s\n' % (c.name, c.value) for c in back)), end='')
)";

// Cookie i is named c and its number, with the value v and the same number: cookie(7) is c7=v7.
// The Python scripts and expectedJar build the same pairs, so a change here has to be made in all
// of them. The caller owns the cookie.
std::unique_ptr<_zdCookie> cookie(int i)
{
    std::unique_ptr<_zdCookie> c(_zdCookie::createNew());
    std::string n = "c" + std::to_string(i), v = "v" + std::to_string(i);
    c->setNameValue(n.c_str(), v.c_str());
    c->setDomain("h.example");
    c->path.setString("/");
    // An expiry far ahead makes it a persistent cookie that does not lapse during a run; the
    // Python cookies get one day for the same reason.
    c->expire.setString("Wed, 01 Jan 2098 00:00:00 GMT");
    return c;
}

// A jar directory holding n cookies of h.example.
std::string jarWith(int n)
{
    std::string dir = tempDir();
    CookieMgr mgr;
    LogNull log;
    // One saveCookie call per cookie, the same call that the save benchmark times. The cookies are
    // c0 to c(n-1), so a jar made with kFullJar - 1 lacks just the last one. The caller removes
    // the folder.
    for (int i = 0; i < n; ++i)
        mgr.saveCookie(dir.c_str(), nullptr, StringBuffer("h.example"), *cookie(i), log, nullptr);
    return dir;
}

std::string joinSorted(std::vector<std::string> lines)
{
    // Sorts by bytes, not by number: c10=v10 comes before c1=v1, since '0' is smaller than '=',
    // and both come before c2=v2. Python's sorted() orders these ASCII lines in the same way,
    // which lets the two sides be compared as one text.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &l : lines)
        out += l;
    return out;
}

// Sorted "name=value" lines of the jar's cookies.
std::string jarDigest(const std::string &dir)
{
    // Loads with a manager of its own instead of the one that saved the cookies.
    CookieMgr mgr;
    LogNull log;
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar(dir.c_str(), nullptr, StringBuffer("h.example"), "/", log));
    std::vector<std::string> lines;
    // A jar that could not be loaded gives an empty text, which differs from expectedJar, so the
    // caller's check fails without a null test of its own.
    for (int32_t i = 0; jar && i < jar->getNumCookies(); ++i) {
        const _zdCookie *c = jar->getCookie(i);
        lines.push_back(std::string(c->name.getString()) + "=" + c->value.getString() + "\n");
    }
    return joinSorted(std::move(lines));
}

// A jar holds this many cookies at most: the benchmarks fill one.
constexpr int kFullJar = CookieMgr::kMaxPerJar;

// What a full jar of cookies c0, c1, ... holds.
const std::string &expectedJar()
{
    // Built on the first call and kept, as our jars and Python's are all compared with the same
    // text.
    static const std::string text = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < kFullJar; ++i)
            lines.push_back("c" + std::to_string(i) + "=v" + std::to_string(i) + "\n");
        return joinSorted(std::move(lines));
    }();
    return text;
}

} // namespace

static void BM_LoadHead12Fields(benchmark::State &s) { loadHead(s, typicalHead()); }
static void BM_LoadHead1000Fields(benchmark::State &s) { loadHead(s, bigHead()); }
static void BM_LoadHead8BitProbing(benchmark::State &s)
{
    // Set for the 8-bit head only and put back to 0 after the loop, so that benchmarks run later
    // do not load their heads under this code page.
    PsdkWin32::setAnsiCodePage(1252);
    loadHead(s, eightBitHead());
    PsdkWin32::setAnsiCodePage(0);
}
static void BM_Py_HeaderParser12(benchmark::State &s)
{
    pythonPeer(s, kHeaderParser, typicalHead(), headDigest(typicalHead()));
}
static void BM_Py_HeaderParser1000(benchmark::State &s)
{
    pythonPeer(s, kHeaderParser, bigHead(), headDigest(bigHead()));
}
// The 8-bit head decodes as Windows-1252, as Python's Latin-1 does for these bytes.
static std::string eightBitDigest()
{
    // The digest is finished before the code page goes back to 0, because the page has to be in
    // force while the head is loaded. It is the same page as in BM_LoadHead8BitProbing.
    PsdkWin32::setAnsiCodePage(1252);
    std::string d = headDigest(eightBitHead());
    PsdkWin32::setAnsiCodePage(0);
    return d;
}
static void BM_Py_HeaderParser8Bit(benchmark::State &s)
{
    pythonPeer(s, kHeaderParser, eightBitHead(), eightBitDigest());
}
static void BM_Py_ParseHeaders12(benchmark::State &s)
{
    pythonPeer(s, kParseHeaders, typicalHead(), headDigest(typicalHead()));
}
static void BM_Py_ParseHeaders1000(benchmark::State &s)
{
    pythonPeer(s, kParseHeaders, bigHead(), headDigest(bigHead()));
}
static void BM_Py_ParseHeaders8Bit(benchmark::State &s)
{
    pythonPeer(s, kParseHeaders, eightBitHead(), eightBitDigest());
}

static void BM_JarSaveLastThatFits(benchmark::State &s)
{
    // One short of full, so that the untimed save below adds the last cookie that fits. The timed
    // saves then store that same cookie again, and the jar must hold the same cookies after them
    // as before. The Python peer does likewise: its timed function sets and saves its last cookie
    // 20 times.
    std::string dir = jarWith(kFullJar - 1);
    CookieMgr mgr;
    LogNull log;
    auto c = cookie(kFullJar - 1);
    mgr.saveCookie(dir.c_str(), nullptr, StringBuffer("h.example"), *c, log, nullptr);
    if (!benchcheck::check(s, jarDigest(dir) == expectedJar(), "the saved jar does not hold the full jar's cookies")) {
        std::system(("rm -rf " + dir).c_str());
        return;
    }
    for (auto _ : s)
        if (!benchcheck::check(s, mgr.saveCookie(dir.c_str(), nullptr, StringBuffer("h.example"), *c, log, nullptr),
                               "a timed save of the cookie failed"))
            break;
    // Skipped after an error, as the failed save is already reported and the state of the jar says
    // nothing more.
    if (!s.error_occurred())
        benchcheck::check(s, jarDigest(dir) == expectedJar(), "the timed saves changed the jar");
    std::system(("rm -rf " + dir).c_str());
}

static void BM_JarLoadFull(benchmark::State &s)
{
    std::string dir = jarWith(kFullJar);
    if (!benchcheck::check(s, jarDigest(dir) == expectedJar(), "the loaded jar does not hold the full jar's cookies")) {
        std::system(("rm -rf " + dir).c_str());
        return;
    }
    CookieMgr mgr;
    LogNull log;
    for (auto _ : s) {
        // The jar is freed at the end of each pass, so the time covers loading and destroying it.
        std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar(dir.c_str(), nullptr, StringBuffer("h.example"), "/", log));
        if (!benchcheck::check(s, jar && jar->getNumCookies() == kFullJar, "a timed load did not give the full jar"))
            break;
    }
    std::system(("rm -rf " + dir).c_str());
}

static void BM_Py_LWPJarSaveLastThatFits(benchmark::State &s)
{
    // The script reads the jar's size from its input file, so both sides follow kMaxPerJar when it
    // changes.
    pythonPeer(s, kJarSave, std::to_string(kFullJar), expectedJar());
}
static void BM_Py_LWPJarLoadFull(benchmark::State &s)
{
    pythonPeer(s, kJarLoad, std::to_string(kFullJar), expectedJar());
}

// Our rows let the library choose the number of passes. The Python rows are fixed at one, since
// the script averages by itself; without that the library could call the function again and again
// to find a count, starting Python each time.
BENCHMARK(BM_LoadHead12Fields);
BENCHMARK(BM_Py_HeaderParser12)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Py_ParseHeaders12)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoadHead1000Fields);
BENCHMARK(BM_Py_HeaderParser1000)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Py_ParseHeaders1000)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LoadHead8BitProbing);
BENCHMARK(BM_Py_HeaderParser8Bit)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Py_ParseHeaders8Bit)->UseManualTime()->Iterations(1);
BENCHMARK(BM_JarSaveLastThatFits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Py_LWPJarSaveLastThatFits)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JarLoadFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Py_LWPJarLoadFull)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// --- HTTP engine against nginx on loopback, beside curl doing the same.

#include <chrono>

#include "bench/NginxPeerProcess.h"
#include "bench/PairedTiming.h"
#include "http/engine/HttpConnPool.h"
#include "http/engine/HttpConnection.h"
#include "http/engine/HttpControl.h"
#include "http/engine/HttpRequestLoops.h"
#include "http/engine/HttpResult.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsSettings.h"

namespace {

// 268,435,456 bytes. curl's write-out for one good download of it is therefore "200 268435456".
constexpr size_t kBigFile = 256u << 20;
constexpr size_t kSmallFile = 1024;
// What nginx_peer.py's /api answers to every verb.
const std::string kAnswer = "{\"ok\":true}";

// nginx_peer.py with a 1 KiB and a 256 MiB file; stopped at exit.
struct NginxPeer {
    NginxPeerProcess process;
    int port = 0;
    std::string dir;

    // Makes the folder and both files before the server starts. Later code builds its paths from
    // dir and the htdocs folder in it: curl's config files and outputs go to the former, gib.bin
    // to the latter.
    NginxPeer()
    {
        dir = tempDir();
        std::system(("mkdir -p " + dir + "/w/htdocs").c_str());
        // Nothing but the letter s, which BM_QuickGet1KiBx1000 builds again in memory to compare
        // the body with.
        std::ofstream(dir + "/w/htdocs/small.txt") << std::string(kSmallFile, 's');
        std::system(("head -c " + std::to_string(kBigFile) + " /dev/urandom > " + dir + "/w/htdocs/big.bin").c_str());
        process.start(dir + "/w", dir + "/port", 600);
        // A port of 0 means that the server did not start; the constructor reports nothing itself,
        // and peerUp turns the 0 into a failed check.
        port = process.port();
    }
    ~NginxPeer()
    {
        // Stopped first, so that the server is not still running on the folder when it is removed.
        process.stop();
        std::system(("rm -rf " + dir).c_str());
    }
    std::string url(const char *path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// Started by the first call and shared by all benchmarks after it, so a run that selects only the
// header and cookie rows starts no server. The destructor runs at program exit.
NginxPeer &nginx()
{
    static NginxPeer peer;
    return peer;
}

// One HTTP client with all it needs between requests. The pool keeps connections open from one
// call to the next, and result is reused, so the status of a request has to be read before the
// next one is sent.
struct Client {
    HttpControl control;
    _clsTls client;
    HttpConnPool pool;
    HttpResult result;
    LogNull log;
    SocketParams sp{nullptr};
    Client()
    {
        // The peer (and its 256 MiB file) is made before any timing: the
        // first timed request would otherwise pay for it.
        nginx();
        // Both switched off so that a repeated GET of the same URL goes to nginx and is not
        // answered from a cache.
        control.cacheControl.FetchFromCache = 0;
        control.cacheControl.UpdateCache = 0;
    }
    // Asks the pool by host and port, so that requests of one Client to the same server can share
    // a connection.
    HttpConnection *conn(UrlObject &u)
    {
        return pool.findAddHttpConn(u.host.getString(), u.port, false, false, control, client, log);
    }
    // Tells only whether the transfer worked. The status stays in result for the caller: getSized
    // tests it, while firstBodyIsServed compares the bytes.
    bool get(const std::string &url, DataBuffer &body)
    {
        UrlObject u;
        u.urlObject_loadUrl(url.c_str(), log);
        return HttpRequestLoops::retryAfterLostConnectionDiscovered3(conn(u), pool, u, "GET", control, client, body,
                                                                     result, sp, log);
    }
    // A GET answered with 200 and a body of the size.
    bool getSized(const std::string &url, DataBuffer &body, size_t size)
    {
        return get(url, body) && result.response.statusCode == 200 && body.getSize() == size;
    }
    // Host and port go straight in, with no URL to parse. A status of 200 is not enough: the body
    // must also be exactly kAnswer, so the caller passes an empty buffer each time, as postMany
    // does.
    bool post(const std::string &json, DataBuffer &body)
    {
        _zdHttpRequest request;
        request.setVerb("POST");
        request.setPath("/api");
        request.setHeaderField("Content-Type", "application/jsonrequest", false);
        request.setBodyString(json.c_str());
        HttpConnection *c = pool.findAddHttpConn("127.0.0.1", nginx().port, false, false, control, client, log);
        return HttpRequestLoops::retryAfterLostConnectionDiscovered2(c, pool, control, client, "127.0.0.1",
                                                                     nginx().port, false, false, request, result,
                                                                     body, sp, log) &&
               result.response.statusCode == 200 &&
               benchcheck::sameBytes(body.getData(), body.getSize(), kAnswer.data(), kAnswer.size());
    }
    // True means that a 200 came and the transfer succeeded. Size and content of the file are left
    // to the callers, which use fileHasSize in timed runs and cmp once before them.
    bool download(const std::string &url, const std::string &path)
    {
        UrlObject u;
        u.urlObject_loadUrl(url.c_str(), log);
        int64_t added = 0;
        return HttpRequestLoops::retryAfterLostConnectionDiscovered1(conn(u), pool, u, control, client, path.c_str(),
                                                                     false, false, result, added, sp, log) &&
               result.response.statusCode == 200;
    }
};

bool run(const std::string &command) { return std::system(command.c_str()) == 0; }

std::string servedBig() { return nginx().dir + "/w/htdocs/big.bin"; }

// cmp ends with 0 only when both files exist and have the same bytes, so a missing download counts
// as a difference.
bool sameAsServed(const std::string &path) { return run("cmp -s " + servedBig() + " " + path); }

// Reads the bytes as they are, white space included. A file that cannot be opened gives an empty
// text, which then fails the comparison it was read for.
std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Brings all 256 MiB into memory, so it is called only outside the timed loops.
std::string servedBody() { return fileText(servedBig()); }

// Besides checking the content, this first request opens the client's connection, so that the
// timed requests can find it in the pool.
bool firstBodyIsServed(Client &c, const std::string &url)
{
    DataBuffer body;
    if (!c.get(url, body))
        return false;
    const std::string served = servedBody();
    return benchcheck::sameBytes(body.getData(), body.getSize(), served.data(), served.size());
}

bool peerUp(benchmark::State &state) { return benchcheck::check(state, nginx().port != 0, "nginx-light did not start"); }

// What curl writes out after each transfer (-w, or write-out in a config):
// the status and the bytes it received, as answered() expects them.
const char *const kWriteOut = "%{http_code} %{size_download}\\n";
// One line per transfer: answered(2, "200", 1024) gives "200 1024" twice, each with a line end.
// size_download counts the body without the head, so the file's size is the number to expect.
std::string answered(int transfers, const char *status, size_t bytes)
{
    std::string lines;
    for (int i = 0; i < transfers; ++i)
        lines += std::string(status) + " " + std::to_string(bytes) + "\n";
    return lines;
}

// Times the command, its output (curl's write-out) in a file; after every
// run, untimed, that output must satisfy expected.
template <class Expected>
void timedCommandWhere(benchmark::State &state, const std::string &command, Expected &&expected)
{
    if (!peerUp(state))
        return;
    // The shell empties the output file at each start of the command, so a check never sees lines
    // of an earlier run.
    const std::string out = nginx().dir + "/command.out", redirected = command + " > " + out;
    for (auto _ : state) {
        // Wall time around the whole command, the start of the shell and of curl included. It is
        // set before the output is read back, which keeps that reading out of the figure. Whoever
        // uses this must be registered with UseManualTime.
        const auto t0 = std::chrono::steady_clock::now();
        const bool ran = std::system(redirected.c_str()) == 0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (!benchcheck::check(state, ran && expected(fileText(out)), "the command failed or answered otherwise: " + command))
            break;
    }
}

void timedCommand(benchmark::State &state, const std::string &command, const std::string &expected)
{
    timedCommandWhere(state, command, [&](const std::string &out) { return out == expected; });
}

// The single quotes keep the shell from touching the braces and the backslash of the write-out.
// curl ends with 0 on a 404 too, so only the status in its output tells a good answer from an
// error page.
std::string curlGet(const std::string &output, const char *path)
{
    return "curl -s -w '" + std::string(kWriteOut) + "' -o " + output + " " + nginx().url(path);
}

} // namespace

static void BM_DownloadBigToFile(benchmark::State &s)
{
    Client c;
    const std::string out = nginx().dir + "/ours.bin", url = nginx().url("/big.bin");
    // One untimed download is compared byte by byte with the served file. The timed ones are
    // checked by size alone, as comparing 256 MiB inside the loop would be measured with them.
    if (!peerUp(s) || !benchcheck::check(s, c.download(url, out) && sameAsServed(out), "our file differs from the served one"))
        return;
    for (auto _ : s)
        if (!benchcheck::check(s, c.download(url, out) && benchcheck::fileHasSize(out, kBigFile), "a download failed"))
            break;
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kBigFile));
}

static void BM_Curl_DownloadBigToFile(benchmark::State &s)
{
    const std::string out = nginx().dir + "/curl.bin", command = curlGet(out, "/big.bin");
    // The write-out is thrown away here, since cmp decides; in the timed runs it is kept and
    // checked along with the size of the file.
    if (!peerUp(s) || !benchcheck::check(s, run(command + " >/dev/null") && sameAsServed(out),
                                         "curl's file differs from the served one"))
        return;
    timedCommandWhere(s, command, [&](const std::string &answer) {
        return answer == answered(1, "200", kBigFile) && benchcheck::fileHasSize(out, kBigFile);
    });
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kBigFile));
}

static void BM_DownloadBigToMemory(benchmark::State &s)
{
    Client c;
    const std::string url = nginx().url("/big.bin");
    if (!peerUp(s) || !benchcheck::check(s, firstBodyIsServed(c, url), "our body differs from the served file"))
        return;
    for (auto _ : s) {
        // A new buffer for each download, so growing it from empty and freeing it belong to the
        // measured time.
        DataBuffer body;
        if (!benchcheck::check(s, c.getSized(url, body, kBigFile), "a download failed"))
            break;
    }
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kBigFile));
}

// Into /dev/null the bytes are only counted: curl's write-out must say all of them came.
static void BM_Curl_DownloadBigToNull(benchmark::State &s)
{
    timedCommand(s, curlGet("/dev/null", "/big.bin"), answered(1, "200", kBigFile));
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kBigFile));
}

// 1,000 quick GETs of 1 KiB on one kept-alive connection.
static void BM_QuickGet1KiBx1000(benchmark::State &s)
{
    Client c;
    const std::string url = nginx().url("/small.txt"), small(kSmallFile, 's');
    DataBuffer first;
    // This first GET is compared in full and leaves the connection in the pool, so the loop starts
    // with a connection made and then needs to check only status and size.
    if (!peerUp(s) || !benchcheck::check(s, c.getSized(url, first, kSmallFile) &&
                                                benchcheck::sameBytes(first.getData(), first.getSize(), small.data(),
                                                                      small.size()),
                                         "our body differs from the served file"))
        return;
    for (auto _ : s) {
        for (int i = 0; i < 1000; ++i) {
            DataBuffer body;
            if (!benchcheck::check(s, c.getSized(url, body, kSmallFile), "a quick request failed"))
                return;
        }
    }
}

static void BM_Curl_Get1KiBx1000(benchmark::State &s)
{
    const std::string config = nginx().dir + "/curl.cfg";
    // One curl process reads 1,000 url and output pairs from the file, so it can reuse its
    // connection as our client does, and its start is paid for once per 1,000 requests.
    std::ofstream cfg(config);
    cfg << "write-out = \"" << kWriteOut << "\"\n";
    for (int i = 0; i < 1000; ++i)
        cfg << "url = \"" << nginx().url("/small.txt") << "\"\noutput = \"/dev/null\"\n";
    // Closed by hand, because the command below reads the file while cfg is still in scope.
    cfg.close();
    timedCommand(s, "curl -s -K " + config, answered(1000, "200", kSmallFile));
}

namespace {

// A JSON object of the given size (at least 11 bytes) with one string member.
std::string jsonOf(size_t bytes) { return "{\"data\":\"" + std::string(bytes - 11, 'j') + "\"}"; }
// 1,012 letters j and 11 bytes of JSON around them make 1,023 bytes, one short of a full KiB.
std::string json1KiB() { return jsonOf(1023); }

// curl's config for `count` POSTs of json; the command that runs it.
std::string curlPostCommand(bool newConnection, const std::string &json = json1KiB(), int count = 1000)
{
    // The file names carry the body's size, and the config also the kind of connection:
    // post1023.cfg, post1023-close.cfg and post1023.json. So the variants do not overwrite each
    // other; the same variant with another count rewrites its config.
    const std::string name = nginx().dir + "/post" + std::to_string(json.size());
    const std::string config = name + (newConnection ? "-close.cfg" : ".cfg");
    const std::string dataFile = name + ".json";
    std::ofstream(dataFile) << json;
    std::ofstream cfg(config);
    for (int i = 0; i < count; ++i) {
        // "next" starts a new transfer with its options reset, which is why url, output,
        // write-out, data and header are repeated in each block. It stands between blocks, so the
        // first one goes without.
        cfg << (i ? "next\n" : "") << "url = \"" << nginx().url("/api") << "\"\noutput = \"/dev/null\"\n"
            << "write-out = \"" << kWriteOut << "\"\n"
            << "data-binary = \"@" << dataFile << "\"\nheader = \"Content-Type: application/jsonrequest\"\n";
        // Asks nginx to close after each answer, so that curl has to open a new connection for the
        // next block.
        if (newConnection)
            cfg << "header = \"Connection: close\"\n";
    }
    // cfg is closed as it goes out of scope here, so the config is complete before any caller runs
    // the command.
    return "curl -s -K " + config;
}

// What curl's write-out says for count answered POSTs.
std::string postsAnswered(int count = 1000) { return answered(count, "200", kAnswer.size()); }

void curlPosts(benchmark::State &s, bool newConnection)
{
    timedCommand(s, curlPostCommand(newConnection), postsAnswered());
}

// `count` POSTs on our kept connection (a new one each when asked); false when
// one failed or was answered otherwise.
bool postMany(Client &c, const std::string &json, bool newConnection, int count = 1000)
{
    // Collects the outcome of all requests: one failure makes the result false but does not stop
    // the loop.
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        DataBuffer body;
        // Empties the pool before each POST, the first included, so that post finds no connection
        // to reuse.
        if (newConnection)
            c.pool.removeAllHttpConnections(nullptr, c.log);
        // The POST stands left of && so that it is sent even after an earlier failure; the other
        // way round, a failed run would send fewer requests and look faster.
        ok = c.post(json, body) && ok;
    }
    return ok;
}

// 1,000 JSON POSTs of 1 KiB, on one kept-alive connection or a new one each.
void posts(benchmark::State &s, bool newConnection)
{
    Client c;
    const std::string json = json1KiB();
    // A single POST, untimed. With a kept connection it also does the connecting, so that the
    // timed requests start on an open one.
    if (!peerUp(s) || !benchcheck::check(s, postMany(c, json, newConnection, 1), "our POST was answered otherwise"))
        return;
    for (auto _ : s)
        if (!benchcheck::check(s, postMany(c, json, newConnection), "a POST failed or was answered otherwise"))
            break;
}

} // namespace

// POSTs on one kept connection and curl's in turns; "ratio" is ours over
// curl's. A body of 64 KiB goes out apart from its head.
static void pairedPosts(benchmark::State &s, size_t bodyBytes, int count)
{
    Client c;
    if (!peerUp(s))
        return;
    // The command sends curl's write-out to a file of its own, which both the check ahead of the
    // timing and every timed turn read back. An answered POST gives the line "200 11", as kAnswer
    // is 11 bytes long.
    const std::string json = jsonOf(bodyBytes), out = nginx().dir + "/paired-posts.out";
    const std::string curl = curlPostCommand(false, json, count) + " > " + out, expected = postsAnswered(count);
    // Ours is tried with one POST, curl with the whole batch, because its config file holds all
    // count transfers.
    if (!benchcheck::check(s, postMany(c, json, false, 1), "our POST was answered otherwise") ||
        !benchcheck::check(s, run(curl) && fileText(out) == expected, "curl's POSTs were answered otherwise"))
        return;
    // Shared by both sides and only ever turned from true to false, so a failure in any turn is
    // still known at the check after the timing. In both functions the work stands before "&& ok"
    // and runs in every turn.
    bool ok = true;
    // Reading curl's few answer lines back is cheap beside its POSTs.
    benchcheck::timePaired(
        s, [&] { ok = postMany(c, json, false, count) && ok; },
        [&] { ok = run(curl) && fileText(out) == expected && ok; });
    benchcheck::check(s, ok, "a POST failed or was answered otherwise");
}

static void BM_Paired_Post1KiBx1000(benchmark::State &s) { pairedPosts(s, 1023, 1000); }
// Fewer requests for the larger body: 100 times 64 KiB is 6.25 MiB a turn, where 1,000 times 1 KiB
// is about 1 MiB.
static void BM_Paired_Post64KiBx100(benchmark::State &s) { pairedPosts(s, 65536, 100); }
BENCHMARK(BM_Paired_Post1KiBx1000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_Post64KiBx100)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Post1KiBx1000(benchmark::State &s) { posts(s, false); }
static void BM_Curl_Post1KiBx1000(benchmark::State &s) { curlPosts(s, false); }
static void BM_Post1KiBx1000NewConnection(benchmark::State &s) { posts(s, true); }
static void BM_Curl_Post1KiBx1000ConnectionClose(benchmark::State &s) { curlPosts(s, true); }

// Our rows report real time, as much of a request is waiting on the socket, which CPU time would
// leave out. The curl rows report the wall time that timedCommandWhere sets by hand, so the two
// can be set side by side.
BENCHMARK(BM_Post1KiBx1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_Post1KiBx1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Post1KiBx1000NewConnection)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_Post1KiBx1000ConnectionClose)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DownloadBigToFile)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_DownloadBigToFile)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DownloadBigToMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_DownloadBigToNull)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_QuickGet1KiBx1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_Get1KiBx1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// The two big downloads again, ours and curl in turns (bench/PairedTiming.h):
// the "ratio" counter is the median of ours over curl's. Each side's output
// is checked against the served file before any timing. Into memory the peer
// is libcurl in this process with a write callback appending to a string, or
// to a buffer doubled by realloc, on one kept connection as ours (target:
// ratio <= 1.2); to a file it is the curl program.

#if !__has_include(<curl/curl.h>)
#error "bench_http needs libcurl (Debian package libcurl4-openssl-dev)"
#endif
#include <curl/curl.h>

#include <cstring>

namespace {

// A body buffer as a libcurl user would write one: malloc, then realloc to
// twice the size whenever the next piece does not fit.
class GrowingBuffer {
public:
    GrowingBuffer() = default;
    ~GrowingBuffer() { std::free(m_data); }
    // The destructor frees m_data, so a copied object would free the same block a second time.
    GrowingBuffer(const GrowingBuffer &) = delete;
    GrowingBuffer &operator=(const GrowingBuffer &) = delete;

    // Keeps the block and its capacity; only the count goes back to 0, and the next body
    // overwrites the old one.
    void clear() { m_size = 0; }
    size_t size() const { return m_size; }
    const char *data() const { return m_data; }
    // Without memory the piece is dropped, and the size check after the transfer fails.
    void append(const char *bytes, size_t n)
    {
        if (m_size + n > m_capacity) {
            // Starts at 16,384 bytes and doubles until the piece fits. After 14 doublings the
            // capacity is 268,435,456, exactly the 256 MiB file, so its last pieces need no
            // further growth.
            size_t want = m_capacity ? m_capacity : 16384;
            while (want < m_size + n)
                want *= 2;
            // Kept in a pointer of its own: when realloc fails the old block is still valid, and
            // m_data must go on pointing to it for the destructor to free.
            char *grown = static_cast<char *>(std::realloc(m_data, want));
            if (!grown)
                return;
            m_data = grown;
            m_capacity = want;
        }
        std::memcpy(m_data + m_size, bytes, n);
        m_size += n;
    }

private:
    char *m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// libcurl's easy handle, kept across transfers so that its connection stays
// open as our client's does.
class CurlToMemory {
public:
    CurlToMemory() : m_curl(curl_easy_init()) {}
    ~CurlToMemory() { curl_easy_cleanup(m_curl); }
    CurlToMemory(const CurlToMemory &) = delete;
    CurlToMemory &operator=(const CurlToMemory &) = delete;

    // The body, grown as it comes (a std::string or a GrowingBuffer); false on any failure.
    template <class Body> bool get(const std::string &url, Body &body)
    {
        // Emptied first, so that a body used before does not keep its old bytes in front of the
        // new ones.
        body.clear();
        if (!m_curl)
            return false;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        // The callback gets only a void pointer and casts it back to Body, so the function set
        // here and the object passed as WRITEDATA must be of the same Body type.
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &CurlToMemory::append<Body>);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &body);
        // libcurl writes the response code through a pointer to long; an int here would be too
        // small on 64-bit Linux.
        long status = 0;
        return curl_easy_perform(m_curl) == CURLE_OK &&
               curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }

private:
    template <class Body> static size_t append(char *bytes, size_t size, size_t count, void *body)
    {
        static_cast<Body *>(body)->append(bytes, size * count);
        // libcurl takes any other number as a write error and ends the transfer. A piece that
        // GrowingBuffer had no memory for is therefore still reported as taken, and shows up only
        // as a body that is too short.
        return size * count;
    }

    CURL *m_curl;
};

} // namespace

// Ours into a DataBuffer beside libcurl into a Body (std::string or GrowingBuffer).
template <class Body> static void pairedDownloadToMemory(benchmark::State &s)
{
    Client c;
    CurlToMemory curl;
    const std::string url = nginx().url("/big.bin");
    Body theirs;
    const std::string served = servedBody();
    // Also opens libcurl's connection, as firstBodyIsServed does for ours, so both sides go into
    // the timing with a connection already made.
    const bool curlSame = curl.get(url, theirs) && benchcheck::sameBytes(theirs.data(), theirs.size(), served.data(),
                                                                         served.size());
    if (!benchcheck::check(s, firstBodyIsServed(c, url), "our body differs from the served file") ||
        !benchcheck::check(s, curlSame, "libcurl's body differs from the served file"))
        return;
    bool ok = true;
    benchcheck::timePaired(
        s,
        [&] {
            // Both sides start from an empty body in every turn, so each pays for its own growth
            // and its own freeing; the buffers used in the check above are not reused.
            DataBuffer body;
            // Ours does not look at the status here, as any other answer than the file would have
            // to be of exactly its size to pass.
            ok = c.get(url, body) && body.getSize() == kBigFile && ok;
        },
        [&] {
            Body body;
            ok = curl.get(url, body) && body.size() == kBigFile && ok;
        });
    benchcheck::check(s, ok, "a timed download failed");
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kBigFile));
}

static void BM_Paired_DownloadBigToMemory(benchmark::State &s) { pairedDownloadToMemory<std::string>(s); }
static void BM_Paired_DownloadBigToGrowingBuffer(benchmark::State &s) { pairedDownloadToMemory<GrowingBuffer>(s); }

static void BM_Paired_DownloadBigToFile(benchmark::State &s)
{
    Client c;
    const std::string url = nginx().url("/big.bin"), ours = nginx().dir + "/ours.bin",
                      theirs = nginx().dir + "/curl.bin", curl = "curl -s -o " + theirs + " " + url;
    // Both files are compared in full once; in the turns below only their size is checked, which
    // costs next to nothing beside 256 MiB of transfer. Each side writes to its own file,
    // overwritten in every turn.
    if (!benchcheck::check(s, c.download(url, ours) && sameAsServed(ours), "our file differs from the served one") ||
        !benchcheck::check(s, run(curl) && sameAsServed(theirs), "curl's file differs from the served one"))
        return;
    bool ok = true;
    benchcheck::timePaired(
        s, [&] { ok = c.download(url, ours) && benchcheck::fileHasSize(ours, kBigFile) && ok; },
        [&] { ok = run(curl) && benchcheck::fileHasSize(theirs, kBigFile) && ok; });
    benchcheck::check(s, ok, "a timed download failed");
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kBigFile));
}

BENCHMARK(BM_Paired_DownloadBigToMemory)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_DownloadBigToGrowingBuffer)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paired_DownloadBigToFile)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- HTTP client object against nginx on loopback, beside curl: 1 GiB PUT
// streamed from a file, and the SHA-256 of a 1 GiB download. Each pair
// checks its output (the stored file, the digest) before the timed runs.

#include "core/strings/XString.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"

namespace {

constexpr uint64_t kGiB = 1ull << 30;

// The command's standard output. Its exit status is dropped, so callers judge by the text; a
// command that could not be started gives an empty one.
std::string commandOutput(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Cuts at the first space or line end, since sha256sum prints the file name after the digest:
// "AB12  name" becomes "ab12". A bare digest without either is kept whole.
std::string lowerHex(std::string text)
{
    text = text.substr(0, text.find_first_of(" \n"));
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A 1 GiB random file served as /gib.bin, and its SHA-256.
struct GibFile {
    // Calling nginx() in the initializer makes the server and its htdocs folder exist before the
    // file is written into it. Nothing is removed here: the file goes with the folder when
    // NginxPeer ends.
    std::string path = nginx().dir + "/w/htdocs/gib.bin";
    std::string sha256;
    GibFile()
    {
        std::system(("head -c " + std::to_string(kGiB) + " /dev/urandom > " + path).c_str());
        sha256 = lowerHex(commandOutput("sha256sum " + path));
    }
};

// Made by the first benchmark that asks for it, so a run without the 1 GiB rows neither writes nor
// hashes the file. The rows ask for it ahead of their timed loops.
GibFile &gib()
{
    static GibFile file;
    return file;
}

// The statistic for repeated runs, where the fastest one is the least disturbed by the machine. It
// needs at least one value.
double minOf(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

// A SHA-256 in hex; sha256sum printed nothing when the file could not be made.
bool isDigest(const std::string &hex) { return hex.size() == 64; }

// Where a PUT to /dav/name ends up on disk. The checks read the file there, without a second
// transfer that could fail by itself.
std::string stored(const std::string &name) { return nginx().dir + "/w/htdocs/dav/" + name; }

bool storedMatches(const std::string &name)
{
    // The test of the digest comes first because two failed sha256sum runs would give two empty
    // texts, which are equal.
    return isDigest(gib().sha256) && lowerHex(commandOutput("sha256sum " + stored(name))) == gib().sha256;
}

bool putWithClient(ClsHttp &http, ClsHttpRequest &request)
{
    XString domain("127.0.0.1");
    ClsHttpResponse *r = http.SynchronousRequest(domain, nginx().port, false, request, nullptr);
    // Any 2xx is success, since a PUT may be answered with 201 for a new file and 204 for a
    // replaced one; 201 / 100 and 204 / 100 are both 2.
    const bool ok = r && r->get_StatusCode() / 100 == 2;
    // The response belongs to the caller and is released here on success and on a bad status
    // alike; a request that failed gives null.
    if (r)
        r->release();
    return ok;
}

} // namespace

static void BM_Client_Put1GiBFromFile(benchmark::State &s)
{
    ClsHttp *http = ClsHttp::createNew();
    ClsHttpRequest *request = ClsHttpRequest::createNew();
    XString verb("PUT"), path("/dav/ours.bin"), file(gib().path.c_str());
    request->put_Verb(verb);
    request->put_Path(path);
    // The body is named once and the request used for every PUT below. When the file cannot be
    // set, && keeps anything from being sent.
    const bool ready = request->StreamBodyFromFile(file);
    if (benchcheck::check(s, ready && putWithClient(*http, *request) && storedMatches("ours.bin"),
                          "client PUT stored the file unchanged")) {
        // Each PUT stores to the same name again. Only the size is compared here, since hashing 1
        // GiB inside the loop would count as upload time; the content was checked by the PUT
        // before it.
        for (auto _ : s)
            if (!benchcheck::check(s, putWithClient(*http, *request) && benchcheck::fileHasSize(stored("ours.bin"), kGiB),
                                   "a PUT failed or stored another size"))
                break;
        s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kGiB));
    }
    // Reached on success and failure alike, as the checks above do not return early.
    request->release();
    http->release();
}

static void BM_Curl_Put1GiB(benchmark::State &s)
{
    // curl ends with 0 on a refused PUT too: its write-out must say 2xx.
    const std::string command =
        "curl -s -w '%{http_code}' -o /dev/null -T " + gib().path + " " + nginx().url("/dav/curl.bin");
    // rfind from position 0 tests only the start of the text, so this means "begins with 2" and is
    // false for an empty output. The write-out has no line end here, hence the length of exactly 3
    // asked for below.
    if (benchcheck::check(s, commandOutput(command).rfind('2', 0) == 0 && storedMatches("curl.bin"),
                          "curl -T stored the file unchanged")) {
        timedCommandWhere(s, command, [](const std::string &status) {
            return status.size() == 3 && status[0] == '2' && benchcheck::fileHasSize(stored("curl.bin"), kGiB);
        });
        s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kGiB));
    }
}

static void BM_Client_DownloadHash1GiBSha256(benchmark::State &s)
{
    ClsHttp *http = ClsHttp::createNew();
    // Takes a new text object for each call and overwrites out even on failure, so a digest left
    // from the call before cannot pass for this one. Lower case, as sha256sum prints it.
    auto digest = [&](std::string &out) {
        XString url(nginx().url("/gib.bin").c_str()), alg("sha256"), enc("hex"), text;
        const bool ok = http->DownloadHash(url, alg, enc, text, nullptr);
        out = lowerHex(text.getUtf8());
        return ok;
    };
    std::string first;
    if (benchcheck::check(s, isDigest(gib().sha256) && digest(first) && first == gib().sha256,
                          "DownloadHash equals sha256sum")) {
        // Here every timed result is checked in full, unlike the PUT: comparing 64 characters
        // costs nothing beside hashing 1 GiB.
        for (auto _ : s)
            if (!benchcheck::check(s, digest(first) && first == gib().sha256, "a DownloadHash failed or differs"))
                break;
        s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kGiB));
    }
    http->release();
}

static void BM_Curl_Sha256sumPipe1GiB(benchmark::State &s)
{
    // Reading from the pipe, sha256sum prints a dash where the file name would be; lowerHex cuts
    // it off.
    const std::string command = "curl -s " + nginx().url("/gib.bin") + " | sha256sum";
    if (benchcheck::check(s, isDigest(gib().sha256) && lowerHex(commandOutput(command)) == gib().sha256,
                          "curl | sha256sum digest")) {
        // The pipe's status is sha256sum's: the digest tells whether curl delivered.
        timedCommandWhere(s, command, [](const std::string &out) { return lowerHex(out) == gib().sha256; });
        s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kGiB));
    }
}

// One timed pass per repetition and five repetitions, with "min" reported beside the usual
// statistics. Each repetition calls the function anew, its untimed first transfer and check
// included, so a row moves the gigabyte ten times in all.
BENCHMARK(BM_Client_Put1GiBFromFile)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", minOf)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_Put1GiB)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", minOf)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Client_DownloadHash1GiBSha256)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", minOf)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curl_Sha256sumPipe1GiB)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", minOf)
    ->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHCHECK_MAIN()
