// The FAT module beside mtools on the same FAT32 image: reading a 64 MiB file in
// 4 KiB and 64 KiB requests (mcopy -i img ::file -) and listing a directory of
// 5,000 long names (mdir). The image lies once on ext4 (/tmp), where our raw reads
// bypass the page cache with O_DIRECT (mcopy is measured there warm and cold), and
// once on tmpfs (/dev/shm), where both sides read memory.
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
    std::filesystem::create_directories(names);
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

void readWithModule(benchmark::State &state, const std::string &image, uint32_t request)
{
    Mounted mounted(image);
    std::vector<uint8_t> buffer(request);
    for (auto _ : state) {
        FatFile file{};
        if (fatOpen(&file, u"0:/BIG.BIN", FatModeRead) != FatOk) {
            state.SkipWithError("open failed");
            return;
        }
        uint64_t total = 0;
        uint32_t got = 0;
        do {
            fatRead(&file, buffer.data(), request, &got);
            total += got;
        } while (got == request);
        fatClose(&file);
        if (total != FileBytes)
            state.SkipWithError("short file");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes);
}

void listWithModule(benchmark::State &state, const std::string &image)
{
    Mounted mounted(image);
    for (auto _ : state) {
        FatDir dir{};
        fatOpenDir(&dir, u"0:/LIST");
        int count = 0;
        for (;;) {
            FatFileInfo info{};
            info.longNameCapacity = FatInfoLongNameUnits;
            if (fatReadDir(&dir, &info) != FatOk || !info.shortName[0])
                break;
            count += info.longName[0] != 0;
        }
        fatCloseDir(&dir);
        if (count != ListNames)
            state.SkipWithError("wrong listing");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ListNames);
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

void runPeer(benchmark::State &state, const std::string &command, int64_t bytes, int64_t items,
             const std::string &coldImage)
{
    for (auto _ : state) {
        if (!coldImage.empty()) {
            state.PauseTiming();
            evictFromCache(coldImage);
            state.ResumeTiming();
        }
        if (shell(command) != 0)
            state.SkipWithError(command.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> folders;
    for (const char *where : {"/tmp", "/dev/shm"}) {
        std::string folder = std::string(where) + "/bench-fat-" + std::to_string(getpid());
        std::string image = folder + "/fat32.img";
        if (!buildImage(folder, image)) {
            std::fprintf(stderr, "could not build %s\n", image.c_str());
            return 1;
        }
        folders.push_back(folder);
        std::string tag = std::string(where) + "/";
        std::string mcopy = "MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " ::BIG.BIN - >/dev/null";
        std::string mdir = "MTOOLS_SKIP_CHECK=1 mdir -i " + image + " ::LIST >/dev/null";
        // Our side and the peers run other processes or wait on the disk: wall time counts.
        auto wall = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); };
        wall(benchmark::RegisterBenchmark((tag + "Read64MiB/fat/4KiB").c_str(), readWithModule, image, 4096u));
        wall(benchmark::RegisterBenchmark((tag + "Read64MiB/fat/64KiB").c_str(), readWithModule, image, 65536u));
        wall(benchmark::RegisterBenchmark((tag + "Read64MiB/mcopy").c_str(), runPeer, mcopy, int64_t(FileBytes),
                                          int64_t(0), std::string()));
        if (std::string(where) == "/tmp")
            wall(benchmark::RegisterBenchmark((tag + "Read64MiB/mcopy/cold").c_str(), runPeer, mcopy,
                                              int64_t(FileBytes), int64_t(0), image));
        wall(benchmark::RegisterBenchmark((tag + "List5000/fat").c_str(), listWithModule, image));
        wall(benchmark::RegisterBenchmark((tag + "List5000/mdir").c_str(), runPeer, mdir, int64_t(0),
                                          int64_t(ListNames), std::string()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string &folder : folders)
        std::filesystem::remove_all(folder);
    return 0;
}
