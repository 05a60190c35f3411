// The FAT module beside mtools on the same FAT32 image, both as whole processes:
// this program run as a child reads a 64 MiB file in 4 KiB, 64 KiB and 1 MiB requests
// to its standard output (as mcopy -i img ::file - does) or lists a directory of
// 5,000 long names (as mdir does). The image lies once on disk, in the run's
// scratch folder ($TMPDIR, default /tmp; its rows keep their names, /tmp/...), where our raw reads
// bypass the page cache with O_DIRECT and both sides are also measured with the
// image evicted from the cache before each run, and once on tmpfs (/dev/shm),
// where both sides read memory, and once through a loop device on the disk
// image (when loop devices can be attached), cold as on disk. The image is
// written back to disk before any timed read, and each side's output is
// checked before timing. Both folders go when the program ends, on every road.
#include "bench/BenchCheck.h"
#include "bench/BenchScratch.h"
#include "devvol/fat/Fat.h"
#include "devvol/rawvol/DeviceSectorDriver.h"
#include "devvol/rawvol/RawVolume.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t FileBytes = 64u << 20;
constexpr int ListNames = 5000;

int shell(const std::string &command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 300 MiB FAT32 image with 4 KiB clusters, the big file and the long-name directory.
bool buildImage(const std::string &folder, const std::string &image)
{
    std::string names = folder + "/names";
    std::error_code ec;
    if (!std::filesystem::create_directories(names, ec))
        return false;
    // The number leads so that every name has its own short-name stem: mcopy tries
    // numbered short names one by one, which takes minutes for 5,000 shared stems.
    char name[64];
    for (int i = 0; i < ListNames; ++i) {
        std::snprintf(name, sizeof name, "/%05d a long file name.txt", i);
        std::fclose(std::fopen((names + name).c_str(), "w"));
    }
    return shell("rm -f " + image + " && truncate -s 300M " + image + " && mkfs.fat -F 32 -s 8 " + image +
                 " >/dev/null && head -c " + std::to_string(FileBytes) + " /dev/urandom > " + folder +
                 "/big.bin && MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + folder +
                 "/big.bin ::BIG.BIN && MTOOLS_SKIP_CHECK=1 mcopy -s -i " + image + " " + names +
                 " ::LIST") == 0;
}

char letterE() { return 'E'; }

// Drive E: on the image, the application's driver linked and volume 0 registered.
struct Mounted {
    explicit Mounted(const std::string &image)
    {
        setenv("LINKSCOUT_DRIVES", ("E=/mnt/e:" + image).c_str(), 1);
        raw = std::make_unique<RawVolume>();
        rawVolumeAttach(raw.get());
        rawVolumeSetDriveLetterSource(letterE);
        char path[4];
        fatLinkDriver(&deviceSectorDriver, path);
        std::memset(&volume, 0, sizeof volume);
        fatMount(&volume, u"0:", 1);
    }
    ~Mounted()
    {
        fatMount(nullptr, u"0:", 0);
        fatUnlinkDriver("0:");
        rawVolumeAttach(nullptr);
    }
    FatVolume volume;
    std::unique_ptr<RawVolume> raw;
};

// The child's side: the file in request-sized reads to standard output.
int readToStdout(const std::string &image, uint32_t request)
{
    Mounted mounted(image);
    std::vector<uint8_t> buffer(request);
    FatFile file{};
    if (fatOpen(&file, u"0:/BIG.BIN", FatModeRead) != FatOk)
        return 2;
    uint64_t total = 0;
    uint32_t got = 0;
    do {
        if (fatRead(&file, buffer.data(), request, &got) != FatOk)
            break;
        total += std::fwrite(buffer.data(), 1, got, stdout);
    } while (got == request);
    fatClose(&file);
    return total == FileBytes ? 0 : 3;
}

// The child's side: one long name a line.
int listToStdout(const std::string &image)
{
    Mounted mounted(image);
    FatDir dir{};
    if (fatOpenDir(&dir, u"0:/LIST") != FatOk)
        return 2;
    int count = 0;
    std::string line;
    for (;;) {
        FatFileInfo info{};
        info.longNameCapacity = FatInfoLongNameUnits;
        if (fatReadDir(&dir, &info) != FatOk || !info.shortName[0])
            break;
        if (!info.longName[0])
            continue;
        line.clear();
        for (const char16_t *u = info.longName; *u; ++u)
            line.push_back(char(*u)); // the names are ASCII
        std::fprintf(stdout, "%s\n", line.c_str());
        ++count;
    }
    fatCloseDir(&dir);
    return count == ListNames ? 0 : 3;
}

std::string selfCommand(const std::string &mode, const std::string &image, uint32_t request)
{
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    return "'" + self + "' " + mode + " " + image + " " + std::to_string(request);
}

std::string fileText(const std::string &path)
{
    std::string text;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

// A loop device over the image, or empty when none can be attached.
std::string attachLoop(const std::string &image)
{
    std::string out = benchcheck::scratchPath("loop-device");
    std::string device;
    if (shell("losetup -f --show " + image + " >" + out + " 2>/dev/null") == 0) {
        device = fileText(out);
        while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
            device.pop_back();
    }
    std::remove(out.c_str());
    return device;
}

// Drops the image's pages from the page cache, so that the peer reads the disk as
// our O_DIRECT reads do.
void evictFromCache(const std::string &image)
{
    int fd = ::open(image.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The command's output with "> /dev/null" sent to a file instead.
std::string outputOf(const std::string &command, const std::string &folder)
{
    const std::string devNull = " >/dev/null";
    const std::string out = folder + "/check.out";
    std::string c = command.substr(0, command.size() - devNull.size()) + " >" + out;
    std::string text = shell(c) == 0 ? fileText(out) : std::string("(failed)");
    std::remove(out.c_str());
    return text;
}

int countLinesWith(const std::string &text, const std::string &needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// What one command must have produced.
struct Expect {
    std::string folder;
    std::string bytes; // the whole output, or empty for a listing
    int names = 0;     // lines naming a listed file
};

void runProcess(benchmark::State &state, const std::string &command, int64_t bytes, int64_t items,
                const std::vector<std::string> &coldFiles, const Expect &expect)
{
    const std::string out = outputOf(command, expect.folder);
    const bool ok = expect.names ? countLinesWith(out, " a long file name.txt") == expect.names : out == expect.bytes;
    if (!benchcheck::check(state, ok, "output differs from the expected: " + command))
        return;
    for (auto _ : state) {
        if (!coldFiles.empty()) {
            state.PauseTiming();
            for (const std::string &file : coldFiles)
                evictFromCache(file);
            state.ResumeTiming();
        }
        if (!benchcheck::check(state, shell(command) == 0, "the command failed: " + command))
            break;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--read-child")
        return readToStdout(argv[2], uint32_t(std::strtoul(argv[3], nullptr, 10)));
    if (argc == 4 && std::string(argv[1]) == "--list-child")
        return listToStdout(argv[2]);
    if (!benchcheck::start(argc, argv))
        return 1;
    // The disk folder inside the scratch folder, the tmpfs one beside it under
    // /dev/shm; both removed with everything in them when main returns.
    const zdtest::ScratchFolder shm("zd-bench-fat-", "/dev/shm");
    if (shm.path().empty()) {
        std::fprintf(stderr, "FAILED: cannot make a folder in /dev/shm\n");
        return 1;
    }
    std::vector<std::string> folders;
    std::vector<Expect> expects;
    std::string loopDevice;
    std::string diskImage;
    expects.reserve(6);
    for (const char *where : {"/tmp", "/dev/shm", "loop"}) {
        const bool loop = std::string(where) == "loop";
        const bool onDisk = std::string(where) == "/tmp";
        std::string folder = loop ? folders.front() : onDisk ? benchcheck::scratchPath("disk") : shm.path();
        std::string image = loop ? loopDevice : folder + "/fat32.img";
        if (loop) {
            loopDevice = attachLoop(diskImage);
            if (loopDevice.empty()) {
                std::fprintf(stderr, "loop devices cannot be attached here: no loop-device runs\n");
                break;
            }
            image = loopDevice;
        } else if (!buildImage(folder, image)) {
            std::fprintf(stderr, "FAILED: could not build %s\n", image.c_str());
            return 1;
        }
        // Written back now, so that no timed read pays for the image's dirty pages.
        evictFromCache(image);
        if (!loop)
            folders.push_back(folder);
        if (onDisk)
            diskImage = image;
        expects.push_back({folder, fileText(folder + "/big.bin"), 0});
        const Expect &file = expects.back();
        expects.push_back({folder, std::string(), ListNames});
        const Expect &names = expects.back();
        const bool disk = std::string(where) != "/dev/shm";
        std::vector<std::string> coldFiles{image};
        if (loop)
            coldFiles.push_back(diskImage);
        std::string tag = loop ? std::string("loop/") : std::string(where) + "/";
        std::string mcopy = "MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " ::BIG.BIN - >/dev/null";
        std::string mdir = "MTOOLS_SKIP_CHECK=1 mdir -i " + image + " ::LIST >/dev/null";
        std::string fat4k = selfCommand("--read-child", image, 4096) + " >/dev/null";
        std::string fat64k = selfCommand("--read-child", image, 65536) + " >/dev/null";
        std::string fat1m = selfCommand("--read-child", image, 1u << 20) + " >/dev/null";
        std::string fatList = selfCommand("--list-child", image, 0) + " >/dev/null";
        // Processes and disk waits: wall time counts.
        auto add = [&](const std::string &name, const std::string &command, int64_t bytes, int64_t items,
                       const Expect &expect) {
            for (bool cold : {false, true}) {
                if (cold && !disk)
                    continue;
                benchmark::RegisterBenchmark((tag + name + (cold ? "/cold" : "")).c_str(), runProcess, command,
                                             bytes, items, cold ? coldFiles : std::vector<std::string>(), expect)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        };
        add("Read64MiB/fat/4KiB", fat4k, FileBytes, 0, file);
        add("Read64MiB/fat/64KiB", fat64k, FileBytes, 0, file);
        add("Read64MiB/fat/1MiB", fat1m, FileBytes, 0, file);
        add("Read64MiB/mcopy", mcopy, FileBytes, 0, file);
        add("List5000/fat", fatList, 0, ListNames, names);
        add("List5000/mdir", mdir, 0, ListNames, names);
    }
    const int status = benchcheck::runRegistered();
    if (!loopDevice.empty())
        shell("losetup -d " + loopDevice);
    return status;
}
