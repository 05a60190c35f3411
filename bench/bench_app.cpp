// The Download button beside a shell loop of curl: 60 course files, 64 MiB in
// all, fetched from the tests' update server onto the same fusefat mount of a
// device image. The Download button renames each finished file into place, and
// fusefat 0.1a goes wrong after about 64 renames in one mount (the first file's
// data is overwritten; after 127 no file can be created), so the device is
// mounted anew before each run and a run stays below that. The program's side reports the download loop (from its
// first pump to its count message) as the benchmark's time and the whole
// click, with the update list, the FAT link and the contiguity check, as the
// counter "whole_run_ms". Each side's files are checked byte for byte before
// it is timed.
#include "bench/BenchCheck.h"
#include "tests/support/ScratchFolder.h"

#include "app/DeviceState.h"
#include "app/LinkscoutManagerDlg.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/MessagePump.h"
#include "tests/app/DeviceImage.h"
#include "tests/app/DialogReadout.h"
#include "tests/app/SimulatedFirmware.h"
#include "tests/app/UpdateServerPeer.h"
#include "tests/support/Command.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>
#include <sys/mount.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 60;
constexpr size_t kTotalBytes = 64u << 20;
constexpr const char *kCourseFolder = "Linkscou/DB/KOR";

std::vector<apptest::ServedFile> courseFiles()
{
    std::mt19937 generator(26);
    std::vector<apptest::ServedFile> files;
    for (int i = 0; i < kFiles; ++i) {
        char course[8];
        std::snprintf(course, sizeof course, "C%03d", i);
        size_t size = kTotalBytes / kFiles + (i == kFiles - 1 ? kTotalBytes % kFiles : 0);
        std::string content(size, '\0');
        for (char &c : content)
            c = static_cast<char>(generator());
        files.push_back({"KOR", course, "L", "", "/DBfiles/KOR/", "2", "", "KOR" + std::string(course) + "_L.002",
                         std::move(content)});
    }
    return files;
}

// The device, its firmware, the server and the dialog, made once for both sides.
class Bench {
public:
    Bench()
        : m_files(courseFiles()), m_server("bench-app"), m_device("bench-app", "Linkscou", 100, 256 * 1024),
          m_registry(benchcheck::scratchPath("registry"))
    {
        m_server.describe({{"Korea", "KOR"}}, {{"KOR", m_files}});
        if (!m_device.mount() || !m_server.start(3600)) {
            m_why = "no fusefat mount or update server: " + m_device.why() + m_server.why();
            return;
        }
        m_firmware = std::make_unique<apptest::SimulatedFirmware>(
            m_device.image(), m_device.mailboxOffset(), apptest::SimulatedFirmware::Mode::GoodReply, 1, std::array<uint8_t, 3>{117, 8, 30});
        std::error_code ec;
        std::filesystem::create_directories(m_registry, ec);
        setenv("LINKSCOUT_DRIVES", m_device.driveEntry('E').c_str(), 1);
        setenv("LINKSCOUT_SERVER", m_server.hostPort().c_str(), 1);
        setenv("ZANDREL_REGISTRY_DIR", m_registry.c_str(), 1);
        std::filesystem::create_directories(folder(), ec);
        writeCurlLoop();
        m_dialog = std::make_unique<CLinkscoutManagerDlg>();
        m_dialog->Create(IDD_LINKSCOUTMANAGER_DIALOG);
    }

    ~Bench()
    {
        m_dialog.reset();
        m_firmware.reset();
        m_device.unmount();
        m_server.stop();
    }

    const std::string &why() const { return m_why; }
    std::filesystem::path folder() const { return m_device.mountPoint() / kCourseFolder; }

    // The course files removed, and a fresh mount for the next run.
    bool clear()
    {
        std::error_code ec;
        for (const auto &f : m_files)
            std::filesystem::remove(folder() / f.name, ec);
        m_device.unmount();
        return m_device.mount();
    }

    // Every course file on the mount, byte for byte as served.
    bool complete() const
    {
        for (const auto &f : m_files) {
            std::ifstream in(folder() / f.name, std::ios::binary);
            std::string stored((std::istreambuf_iterator<char>(in)), {});
            if (stored != f.content) {
                std::fprintf(stderr, "%s: %zu bytes stored of %zu\n", f.name.c_str(), stored.size(), f.content.size());
                return false;
            }
        }
        return true;
    }

    // Every course file on the mount with its size: cheap enough after each timed run.
    bool sized() const
    {
        for (const auto &f : m_files)
            if (!benchcheck::fileHasSize((folder() / f.name).string(), f.content.size()))
                return false;
        return true;
    }

    // The country chosen anew, so that the list shows every file as missing.
    void chooseKorea() { apptest::chooseCountry(*m_dialog, 1); }

    struct Run {
        double loopSeconds = 0, wholeSeconds = 0;
        std::wstring message;
    };

    Run clickDownload()
    {
        Run run;
        Clock::time_point loopStart, loopEnd;
        AfxMessageBoxHook previous = AfxSetMessageBoxHook([&](const CString &text, UINT) {
            loopEnd = Clock::now();
            run.message = text.str();
            return IDOK;
        });
        AfxPostTask([&] { loopStart = Clock::now(); });
        auto start = Clock::now();
        m_dialog->GetDlgItem(IDC_BUTTON_DOWNLOAD)->SendMessage(BM_CLICK);
        run.wholeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.loopSeconds = std::chrono::duration<double>(loopEnd - loopStart).count();
        AfxSetMessageBoxHook(std::move(previous));
        return run;
    }

    bool curlLoop() const { return zdtest::runCommand("sh " + zdtest::shellQuote(m_curlLoop.string())).ok(); }

private:
    void writeCurlLoop()
    {
        m_curlLoop = m_registry / "curl-loop.sh";
        std::ofstream script(m_curlLoop);
        script << "set -e\n";
        for (const auto &f : m_files)
            script << "curl -s -o " << zdtest::shellQuote((folder() / f.name).string()) << " "
                   << zdtest::shellQuote(m_server.url(f.filepath + f.name)) << "\n";
    }

    std::vector<apptest::ServedFile> m_files;
    apptest::UpdateServerPeer m_server;
    apptest::DeviceImage m_device;
    std::filesystem::path m_registry, m_curlLoop;
    std::unique_ptr<apptest::SimulatedFirmware> m_firmware;
    std::unique_ptr<CLinkscoutManagerDlg> m_dialog;
    std::string m_why;
};

std::unique_ptr<Bench> g_bench;

Bench *bench(benchmark::State &state)
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return benchcheck::check(state, g_bench->why().empty(), g_bench->why()) ? g_bench.get() : nullptr;
}

void BM_DownloadButton(benchmark::State &state)
{
    Bench *b = bench(state);
    if (!b)
        return;
    if (!benchcheck::check(state, b->clear(), "the device could not be mounted again"))
        return;
    b->chooseKorea();
    Bench::Run checked = b->clickDownload();
    std::string said(checked.message.begin(), checked.message.end());
    if (!benchcheck::check(state, checked.message == L"Downloaded 60 files." && b->complete(),
                           "the Download button did not store the 60 files; it said: " + said))
        return;
    double whole = 0;
    for (auto _ : state) {
        if (!benchcheck::check(state, b->clear(), "the device could not be mounted again"))
            break;
        b->chooseKorea();
        Bench::Run run = b->clickDownload();
        state.SetIterationTime(run.loopSeconds);
        whole += run.wholeSeconds;
        if (!benchcheck::check(state, run.message == checked.message && b->sized(),
                               "a timed Download did not store the 60 files"))
            break;
    }
    state.counters["whole_run_ms"] = benchmark::Counter(whole * 1000 / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

void BM_CurlLoop(benchmark::State &state)
{
    Bench *b = bench(state);
    if (!b)
        return;
    if (!benchcheck::check(state, b->clear(), "the device could not be mounted again"))
        return;
    if (!benchcheck::check(state, b->curlLoop() && b->complete(), "the curl loop did not store the 60 files"))
        return;
    for (auto _ : state) {
        if (!benchcheck::check(state, b->clear(), "the device could not be mounted again"))
            break;
        auto start = Clock::now();
        const bool ok = b->curlLoop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!benchcheck::check(state, ok && b->sized(), "a timed curl loop did not store the 60 files"))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
}

BENCHMARK(BM_DownloadButton)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Mounts of other programs would reach the dialog as device changes.
    if (::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit's runtime folder, for want of the caller's, goes with the program.
    const zdtest::ScratchFolder runtime("runtime-bench-app");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 0);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    int status = benchcheck::runAll(argc, argv);
    g_bench.reset();
    return status;
}
