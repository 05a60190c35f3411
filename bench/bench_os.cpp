// Operating-system services beside the in-process calls a user would reach for,
// in the same run: copying a 256 MiB file (FileSys::copyFile, copy_file_range),
// scanning a tree of 20,000 files (the file-list scanner, nftw), reading a file
// through a file source (std::ifstream) and parsing RFC 822 dates (strptime).
// Before timing, each side's copy, file count, bytes read or parsed fields are
// checked against the expected ones, and every timed call must succeed.
// The files lie in the run's scratch folder (bench/BenchScratch.h).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileList2.h"
#include "os/fs/FileSys.h"
#include "os/io/FileDataSource.h"
#include "os/io/IoParams.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"

namespace fs = std::filesystem;

namespace {

// Widened before the shift, giving 268,435,456 in 64 bits; the byte totals computed from it stay
// 64-bit as well.
const int64_t kCopySize = int64_t(256) << 20;
// 100 folders of 200 files are 20,000 files, or 20,100 entries once the folders are counted.
const int kTreeDirs = 100;
const int kFilesPerDir = 200;

fs::path scratch() { return benchcheck::scratchDir(); }

// The source of the copies and reads, in the run's scratch folder; empty when
// it could not be written whole.
const std::string &bigFile()
{
    static const std::string path = [] {
        std::string p = (scratch() / "big.bin").string();
        std::vector<char> block(1 << 20);
        // The shifted term changes the pattern every 512 bytes: byte 0 is 0 and byte 512 is 1,
        // where i * 131 alone would give 0 again. Neighbouring 512-byte pieces therefore differ,
        // and one in the wrong place shows.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + (i >> 9));
        std::ofstream f(p, std::ios::binary);
        for (int64_t done = 0; done < kCopySize && f; done += int64_t(block.size()))
            f.write(block.data(), std::streamsize(block.size()));
        // Closed before the stream is tested, because the last buffered bytes are written only now
        // and a failure sets the stream's error state.
        f.close();
        return f ? p : std::string();
    }();
    return path;
}

// Also makes the first call to bigFile, so the file is written before any timing starts.
bool bigFileReady(benchmark::State &state)
{
    return benchcheck::check(state, !bigFile().empty(), "the 256 MiB source file could not be written");
}

// kTreeDirs folders of kFilesPerDir files each; the scans check the count.
const std::string &tree()
{
    static const std::string path = [] {
        fs::path root = scratch() / "tree";
        std::error_code ec;
        // The first folder that cannot be made stops the building, without an exception. The path
        // is returned all the same; an incomplete tree is caught by the count in scanRun.
        for (int d = 0; d < kTreeDirs && !ec; ++d) {
            fs::path dir = root / std::string("d").append(std::to_string(d));
            fs::create_directories(dir, ec);
            for (int f = 0; f < kFilesPerDir && !ec; ++f)
                std::ofstream(dir / std::string("f").append(std::to_string(f)).append(".txt")) << "x";
        }
        return root.string();
    }();
    return path;
}

std::string copyTarget() { return (scratch() / "copy.bin").string(); }

// At most limit bytes of the file. A shorter file ends the read early and gcount tells how much
// came; a file that cannot be opened gives an empty vector.
std::vector<char> fileBytes(const std::string &path, int64_t limit)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes(static_cast<size_t>(limit));
    f.read(bytes.data(), std::streamsize(limit));
    bytes.resize(size_t(f.gcount()));
    return bytes;
}

bool copyMatches(benchmark::State &state)
{
    // Reading one byte more than the expected size exposes a copy that is too long: it would yield
    // 268,435,457 bytes against 268,435,456.
    return benchcheck::check(state, fileBytes(copyTarget(), kCopySize + 1) == fileBytes(bigFile(), kCopySize + 1),
                             "the copy differs from the source");
}

bool ourCopy()
{
    XString src(bigFile().c_str());
    XString dst(copyTarget().c_str());
    return FileSys::copyFile(src, dst, false);
}

bool peerCopy()
{
    int in = ::open(bigFile().c_str(), O_RDONLY);
    int out = ::open(copyTarget().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = in >= 0 && out >= 0;
    ssize_t n = 0;
    // Null offsets make the kernel use and advance the two file positions, so each call goes on
    // where the last one stopped. A call may copy less than asked; 0 means the end of the file and
    // -1 an error.
    while (ok && (n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0)) > 0) {
    }
    // n is also 0 when the loop never ran, so ok from the opens has to stay in the test.
    ok = ok && n == 0;
    if (out >= 0)
        ::close(out);
    if (in >= 0)
        ::close(in);
    return ok;
}

// The copier is a template argument, so both sides get the same preparation and checks. The
// content is compared once, before timing; the timed copies only have to report success.
template <bool (*Copy)()> void copyRun(benchmark::State &state)
{
    if (!bigFileReady(state))
        return;
    std::error_code ec;
    // The checked copy starts without a target, so a file left by the other side cannot pass for
    // its result. The timed copies then write over an existing file.
    fs::remove(copyTarget(), ec);
    if (!benchcheck::check(state, Copy(), "copy failed") || !copyMatches(state))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, Copy(), "a timed copy failed"))
            break;
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopySize);
}

void FileSysCopyFile(benchmark::State &state) { copyRun<ourCopy>(state); }
void CopyFileRange(benchmark::State &state) { copyRun<peerCopy>(state); }

int ourScan()
{
    LogNull log;
    _zdFileList2 list;
    XString base(tree().c_str());
    list.setBaseDir(base);
    list.setPatternUtf8("*");
    list.setRecurse(true);
    // The result is not used; a scan that failed midway is noticed by its count.
    list.addFiles(nullptr, nullptr, nullptr, nullptr, log);
    return list.getCount();
}

// nftw passes no user pointer to its callback, so the count has to live outside it. peerScan
// resets it before each walk.
int g_nftwCount = 0;
// Files and folders below the root, as the scanner lists them.
int countEntry(const char *, const struct stat *, int type, struct FTW *where)
{
    // The root is reported at level 0 and left out, so the tree gives 20,000 files plus 100
    // folders.
    g_nftwCount += type == FTW_F || (type == FTW_D && where->level > 0);
    // Any other value would stop the walk.
    return 0;
}

int peerScan()
{
    g_nftwCount = 0;
    ::nftw(tree().c_str(), countEntry, 64, FTW_PHYS);
    return g_nftwCount;
}

template <int (*Scan)()> void scanRun(benchmark::State &state)
{
    // This untimed scan also builds the tree if nothing has used it yet.
    const int found = Scan();
    // Each folder counts for itself and its files: 100 * 201 = 20,100.
    if (!benchcheck::check(state, found == kTreeDirs * (kFilesPerDir + 1),
                           "found " + std::to_string(found) + " entries"))
        return;
    int count = 0;
    for (auto _ : state) {
        count = Scan();
        if (count != found) {
            benchcheck::check(state, false, "a timed scan found " + std::to_string(count) + " entries");
            break;
        }
    }
    state.counters["entries"] = count;
}

void FileList2ScanTree(benchmark::State &state) { scanRun<ourScan>(state); }
void NftwScanTree(benchmark::State &state) { scanRun<peerScan>(state); }

// 1,024 reads of 64 KiB. It must stay a multiple of the buffer size, or the totals would overshoot
// and fail the equality test in readRun, and it must not exceed kCopySize.
const int64_t kReadSize = int64_t(64) << 20;

// The first kReadSize bytes of the big file in 64 KiB reads, kept when keep is set.
int64_t ourRead(std::vector<char> *keep)
{
    std::vector<unsigned char> buf(65536);
    LogNull log;
    FileDataSource src;
    src.openFileUtf8(bigFile().c_str(), log);
    _zdIoParams params;
    int64_t total = 0;
    while (total < kReadSize) {
        uint32_t n = 0;
        bool eos = false;
        // An error or an empty read ends the loop, and the short total tells the caller.
        if (!src.readChunk(buf.data(), uint32_t(buf.size()), n, eos, params, 0, log) || n == 0)
            break;
        if (keep)
            keep->insert(keep->end(), buf.begin(), buf.begin() + n);
        total += n;
    }
    return total;
}

int64_t peerRead(std::vector<char> *keep)
{
    std::vector<char> buf(65536);
    std::ifstream f(bigFile(), std::ios::binary);
    int64_t total = 0;
    // A read that cannot fill the buffer makes the stream false, so a partial last block would not
    // be counted. None occurs while kReadSize is a multiple of the buffer and the file is long
    // enough.
    while (total < kReadSize && f.read(buf.data(), std::streamsize(buf.size()))) {
        if (keep)
            keep->insert(keep->end(), buf.begin(), buf.begin() + f.gcount());
        total += f.gcount();
    }
    return total;
}

template <int64_t (*Read)(std::vector<char> *)> void readRun(benchmark::State &state)
{
    if (!bigFileReady(state))
        return;
    std::vector<char> got;
    // One untimed pass keeps its bytes for the comparison. The timed passes get a null pointer, so
    // growing a vector is not measured.
    Read(&got);
    if (!benchcheck::check(state, got == fileBytes(bigFile(), kReadSize), "the bytes read differ from the file"))
        return;
    for (auto _ : state)
        if (!benchcheck::check(state, Read(nullptr) == kReadSize, "a timed read came short"))
            break;
    state.SetBytesProcessed(int64_t(state.iterations()) * kReadSize);
}

void FileDataSourceRead(benchmark::State &state) { readRun<ourRead>(state); }
void IfstreamRead(benchmark::State &state) { readRun<peerRead>(state); }

// The benchmarks pick a date with i++ & 3, which needs exactly four entries here.
const char *const kDates[] = {"Wed, 30 Aug 2017 12:05:09 GMT", "Sun, 06 Nov 1994 08:49:37 GMT",
                              "Mon, 01 Jan 2024 00:00:00 GMT", "Fri, 31 Dec 1999 23:59:59 GMT"};

bool datesAgree(benchmark::State &state)
{
    LogNull log;
    for (const char *date : kDates) {
        ZandrelSysTime t;
        struct tm tm = {};
        DateParser::parseRfc822Date(date, t, log);
        ::strptime(date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        // struct tm counts years from 1900 and months from 0, so August 2017 is held as 117 and 7.
        if (t.year != tm.tm_year + 1900 || t.month != tm.tm_mon + 1 || t.day != tm.tm_mday || t.hour != tm.tm_hour ||
            t.minute != tm.tm_min || t.second != tm.tm_sec)
            return benchcheck::check(state, false, std::string("parsed fields differ for ") + date);
    }
    return true;
}

void DateParserRfc822(benchmark::State &state)
{
    if (!datesAgree(state))
        return;
    LogNull log;
    ZandrelSysTime t;
    size_t i = 0;
    for (auto _ : state) {
        DateParser::parseRfc822Date(kDates[i++ & 3], t, log);
        // Keeps the compiler from dropping a parse whose result is otherwise unused.
        benchmark::DoNotOptimize(t.second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void StrptimeRfc822(benchmark::State &state)
{
    if (!datesAgree(state))
        return;
    size_t i = 0;
    for (auto _ : state) {
        // Cleared on each turn, so no field carries over from the date before.
        struct tm tm = {};
        ::strptime(kDates[i++ & 3], "%a, %d %b %Y %H:%M:%S GMT", &tm);
        // timegm reads the fields as UTC, which fits the GMT dates; mktime would apply the local
        // time zone.
        time_t secs = ::timegm(&tm);
        benchmark::DoNotOptimize(secs);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

// Copies and scans wait on the file system: wall time is the measure.
BENCHMARK(FileSysCopyFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(CopyFileRange)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(FileList2ScanTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NftwScanTree)->Unit(benchmark::kMillisecond)->UseRealTime();
// The reads and the date parsers below keep the default measure, CPU time.
BENCHMARK(FileDataSourceRead)->Unit(benchmark::kMillisecond);
BENCHMARK(IfstreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DateParserRfc822);
BENCHMARK(StrptimeRfc822);

BENCHCHECK_MAIN()
