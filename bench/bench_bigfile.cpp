// The public big-file reader beside dd, over the same 1 GiB file with the
// page cache warm: ZdBigFileAccess::readChunk in 1 MiB chunks from offset 0
// to the end against dd bs=1M of=/dev/null. Both sides read every byte; ours
// checks the last chunk against the file. "ratio" (paired, in turns) is our
// time over dd's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "api/ZdBigFileAccess.h"
#include "api/ZdByteData.h"
#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "bench/PairedTiming.h"

namespace {

constexpr int64_t kFileSize = int64_t(1) << 30;
constexpr int kChunk = 1 << 20;

bool run(const std::string &command) { return std::system(command.c_str()) == 0; }

// The 1 GiB file in the run's scratch folder (removed with it), read once so
// the page cache holds it.
class BigFile {
public:
    BigFile()
        : m_path(benchcheck::scratchPath("big.bin")),
          m_ok(run("head -c " + std::to_string(kFileSize) + " /dev/urandom > " + m_path) &&
               run("dd if=" + m_path + " of=/dev/null bs=1M status=none"))
    {
    }
    BigFile(const BigFile &) = delete;
    BigFile &operator=(const BigFile &) = delete;

    bool ok() const { return m_ok; }
    const std::string &path() const { return m_path; }
    std::string lastChunk() const
    {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(kFileSize - kChunk);
        std::string out(kChunk, '\0');
        in.read(out.data(), kChunk);
        return out;
    }

private:
    const std::string m_path;
    const bool m_ok;
};

BigFile &bigFile()
{
    static BigFile file;
    return file;
}

// Reads the whole file in chunks into one reused byte data; the last chunk
// is left in out.
bool readAll(ZdByteData &out)
{
    ZdBigFileAccess big;
    if (!big.openFile(bigFile().path().c_str()) || big.getFileSize() != kFileSize)
        return false;
    for (int64_t offset = 0; offset < kFileSize; offset += kChunk) {
        out.clear();
        if (!big.readChunk(offset, kChunk, out))
            return false;
    }
    return true;
}

} // namespace

static void BM_Paired_ZdBigFileAccessRead1GiB(benchmark::State &s)
{
    if (!benchcheck::check(s, bigFile().ok(), "the 1 GiB file could not be made"))
        return;
    ZdByteData chunk;
    const bool same = readAll(chunk) && chunk.getSize() == uint32_t(kChunk) &&
                      std::memcmp(chunk.getData(), bigFile().lastChunk().data(), kChunk) == 0;
    if (!benchcheck::check(s, same, "the chunks read differ from the file"))
        return;
    const std::string dd = "dd if=" + bigFile().path() + " of=/dev/null bs=1M status=none";
    bool ok = true;
    benchcheck::timePaired(
        s, [&] { ok = readAll(chunk) && ok; }, [&] { ok = run(dd) && ok; });
    benchcheck::check(s, ok, "a timed read failed");
    s.SetBytesProcessed(int64_t(s.iterations()) * kFileSize);
}

BENCHMARK(BM_Paired_ZdBigFileAccessRead1GiB)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHCHECK_MAIN();
