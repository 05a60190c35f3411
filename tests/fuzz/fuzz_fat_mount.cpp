// Mounts a damaged FAT image and walks it: lists every directory, reads every file,
// counts free space, then creates, renames and deletes entries. The input is the
// start of a 4 MiB device whose remaining sectors are zeros.
#include "devvol/fat/Fat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_device;

uint8_t initialize(uint8_t) { return 0; }
uint8_t status(uint8_t) { return 0; }

bool inDevice(uint32_t sector, uint32_t count)
{
    return uint64_t(sector) + count <= g_device.size() / 512;
}

DriveResult readSectors(uint8_t, uint8_t *buffer, uint32_t sector, uint32_t count)
{
    if (!inDevice(sector, count))
        return DriveError;
    std::memcpy(buffer, g_device.data() + size_t(sector) * 512, size_t(count) * 512);
    return DriveOk;
}

DriveResult writeSectors(uint8_t, const uint8_t *buffer, uint32_t sector, uint32_t count)
{
    if (!inDevice(sector, count))
        return DriveError;
    std::memcpy(g_device.data() + size_t(sector) * 512, buffer, size_t(count) * 512);
    return DriveOk;
}

DriveResult control(uint8_t, uint8_t command, void *buffer)
{
    if (command == DriveFlush)
        return DriveOk;
    if (command == DriveGetSectorCount) {
        uint32_t n = uint32_t(g_device.size() / 512);
        std::memcpy(buffer, &n, 4);
        return DriveOk;
    }
    return DriveBadParameter;
}

const FatSectorDriver kDriver = {initialize, status, readSectors, writeSectors, control};

struct Budget {
    int entries = 3000;
    int files = 64;
};

void readFile(const std::u16string &path, Budget &budget)
{
    if (--budget.files < 0)
        return;
    FatFile file{};
    if (fatOpen(&file, path.c_str(), FatModeRead) != FatOk)
        return;
    static uint8_t buffer[70000];
    uint32_t got = 0;
    fatRead(&file, buffer, sizeof buffer, &got);
    uint32_t table[16] = {16};
    file.seekTable = table;
    if (fatSeek(&file, 0xFFFFFFFF) == FatOk && file.size)
        fatSeek(&file, file.size / 2) == FatOk && fatRead(&file, buffer, 700, &got);
    fatClose(&file);
}

void walk(const std::u16string &path, int depth, Budget &budget)
{
    FatDir dir{};
    if (fatOpenDir(&dir, path.c_str()) != FatOk)
        return;
    std::vector<std::pair<std::u16string, bool>> children;
    while (--budget.entries > 0) {
        FatFileInfo info{};
        info.longNameCapacity = FatInfoLongNameUnits;
        if (fatReadDir(&dir, &info) != FatOk || !info.shortName[0])
            break;
        std::u16string name = info.longName[0] ? info.longName : info.shortName;
        children.emplace_back(path + u"/" + name, info.attributes & FatAttrDirectory);
    }
    fatCloseDir(&dir);
    for (const auto &[child, isDirectory] : children) {
        if (isDirectory && depth < 4)
            walk(child, depth + 1, budget);
        else if (!isDirectory)
            readFile(child, budget);
    }
}

void change()
{
    FatFile file{};
    if (fatOpen(&file, u"0:/Fuzz Created File.txt", FatModeWrite | FatModeCreateAlways) == FatOk) {
        fatPrintf(&file, u"%05d %s\n", -5, u"text");
        fatSeek(&file, 3000);
        fatTruncate(&file);
        fatClose(&file);
    }
    fatMakeDir(u"0:/FUZZDIR");
    fatRename(u"0:/Fuzz Created File.txt", u"FUZZDIR/moved.txt");
    fatRename(u"0:/FUZZDIR", u"0:/FUZZDIR/INSIDE");
    fatDelete(u"0:/FUZZDIR/moved.txt");
    fatDelete(u"0:/FUZZDIR");
    fatSetAttributes(u"0:/FUZZDIR", FatAttrHidden, FatAttrHidden);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (4u << 20))
        return 0;
    g_device.assign(4u << 20, 0);
    std::memcpy(g_device.data(), data, size);

    static bool linked = false;
    char path[4];
    if (!linked)
        linked = fatLinkDriver(&kDriver, path) == 0;
    static FatVolume volume;
    std::memset(&volume, 0, sizeof volume);
    if (fatMount(&volume, u"0:", 1) != FatOk)
        return 0;
    Budget budget;
    walk(u"0:", 0, budget);
    uint32_t freeClusters = 0;
    FatVolume *used = nullptr;
    fatGetFree(u"0:", &freeClusters, &used);
    change();
    walk(u"0:", 0, budget);
    fatMount(nullptr, u"0:", 0);
    return 0;
}
