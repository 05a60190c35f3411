// Operating-system services beside the tools a user would reach for, in the same
// run: copying a 256 MiB file (FileSys::copyFile, cp, copy_file_range), scanning
// a tree of 20,000 files (the file-list scanner, find, nftw), reading a file
// through a file source (std::ifstream) and parsing RFC 822 dates (strptime).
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

const int64_t kCopySize = int64_t(256) << 20;
const int kTreeDirs = 100;
const int kFilesPerDir = 200;

// The scratch folder of this run, removed when the program ends.
struct Scratch {
    Scratch() : root(fs::temp_directory_path() / ("zdbench_os_" + std::to_string(::getpid())))
    {
        fs::create_directories(root);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

Scratch &scratch()
{
    static Scratch s;
    return s;
}

const std::string &bigFile()
{
    static const std::string path = [] {
        std::string p = (scratch().root / "big.bin").string();
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + (i >> 9));
        std::ofstream f(p, std::ios::binary);
        for (int64_t done = 0; done < kCopySize; done += int64_t(block.size()))
            f.write(block.data(), std::streamsize(block.size()));
        return p;
    }();
    return path;
}

const std::string &tree()
{
    static const std::string path = [] {
        fs::path root = scratch().root / "tree";
        for (int d = 0; d < kTreeDirs; ++d) {
            fs::path dir = root / std::string("d").append(std::to_string(d));
            fs::create_directories(dir);
            for (int f = 0; f < kFilesPerDir; ++f)
                std::ofstream(dir / std::string("f").append(std::to_string(f)).append(".txt")) << "x";
        }
        return root.string();
    }();
    return path;
}

std::string copyTarget() { return (scratch().root / "copy.bin").string(); }

void FileSysCopyFile(benchmark::State &state)
{
    XString src(bigFile().c_str());
    XString dst(copyTarget().c_str());
    for (auto _ : state) {
        if (!FileSys::copyFile(src, dst, false))
            state.SkipWithError("copyFile failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopySize);
}

void CpCommand(benchmark::State &state)
{
    const std::string command = "cp '" + bigFile() + "' '" + copyTarget() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopySize);
}

void CopyFileRange(benchmark::State &state)
{
    for (auto _ : state) {
        int in = ::open(bigFile().c_str(), O_RDONLY);
        int out = ::open(copyTarget().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        while (::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0) > 0) {
        }
        ::close(out);
        ::close(in);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kCopySize);
}

void FileList2ScanTree(benchmark::State &state)
{
    XString base(tree().c_str());
    LogNull log;
    int count = 0;
    for (auto _ : state) {
        _zdFileList2 list;
        list.setBaseDir(base);
        list.setPatternUtf8("*");
        list.setRecurse(true);
        list.addFiles(nullptr, nullptr, nullptr, nullptr, log);
        count = list.getCount();
    }
    state.counters["entries"] = count;
}

void FindCommand(benchmark::State &state)
{
    const std::string command = "find '" + tree() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
    }
}

int g_nftwCount = 0;
int countEntry(const char *, const struct stat *, int, struct FTW *)
{
    ++g_nftwCount;
    return 0;
}

void NftwScanTree(benchmark::State &state)
{
    for (auto _ : state) {
        g_nftwCount = 0;
        ::nftw(tree().c_str(), countEntry, 64, FTW_PHYS);
    }
    state.counters["entries"] = g_nftwCount;
}

const int64_t kReadSize = int64_t(64) << 20;

void FileDataSourceRead(benchmark::State &state)
{
    std::vector<unsigned char> buf(65536);
    LogNull log;
    for (auto _ : state) {
        FileDataSource src;
        src.openFileUtf8(bigFile().c_str(), log);
        _zdIoParams params;
        int64_t total = 0;
        while (total < kReadSize) {
            uint32_t n = 0;
            bool eos = false;
            if (!src.readChunk(buf.data(), uint32_t(buf.size()), n, eos, params, 0, log) || n == 0)
                break;
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kReadSize);
}

void IfstreamRead(benchmark::State &state)
{
    std::vector<char> buf(65536);
    for (auto _ : state) {
        std::ifstream f(bigFile(), std::ios::binary);
        int64_t total = 0;
        while (total < kReadSize && f.read(buf.data(), std::streamsize(buf.size())))
            total += f.gcount();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kReadSize);
}

const char *const kDates[] = {"Wed, 30 Aug 2017 12:05:09 GMT", "Sun, 06 Nov 1994 08:49:37 GMT",
                              "Mon, 01 Jan 2024 00:00:00 GMT", "Fri, 31 Dec 1999 23:59:59 GMT"};

void DateParserRfc822(benchmark::State &state)
{
    LogNull log;
    ZandrelSysTime t;
    size_t i = 0;
    for (auto _ : state) {
        DateParser::parseRfc822Date(kDates[i++ & 3], t, log);
        benchmark::DoNotOptimize(t.second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void StrptimeRfc822(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        struct tm tm = {};
        ::strptime(kDates[i++ & 3], "%a, %d %b %Y %H:%M:%S GMT", &tm);
        time_t secs = ::timegm(&tm);
        benchmark::DoNotOptimize(secs);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

// The peers run as child processes, so wall time is the measure.
BENCHMARK(FileSysCopyFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(CpCommand)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(CopyFileRange)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(FileList2ScanTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NftwScanTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FileDataSourceRead)->Unit(benchmark::kMillisecond);
BENCHMARK(IfstreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DateParserRfc822);
BENCHMARK(StrptimeRfc822);

BENCHMARK_MAIN();
