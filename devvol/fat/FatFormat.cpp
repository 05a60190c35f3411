#include "devvol/fat/FatFormat.h"

#include "devvol/fat/FatDriver.h"
#include "devvol/fat/FatMemory.h"

namespace {

constexpr uint32_t MinFormatSectors = 128;
constexpr uint32_t PartitionStart = 63;

// Cluster bytes by volume size / 2000 sectors (about megabytes).
struct AutoCluster {
    uint32_t atLeast, bytes;
};
constexpr AutoCluster kAutoClusters[] = {
    {1024, 32768}, {512, 16384}, {256, 8192}, {128, 4096}, {64, 2048}, {32, 16384},
    {16, 8192}, {8, 4096}, {4, 2048}, {2, 1024}, {0, 512},
};

struct Layout {
    uint8_t type;
    uint32_t volumeStart, volumeSize;
    uint32_t sectorsPerCluster, clusters;
    uint32_t reserved, sectorsPerFat, rootSectors;
    uint32_t fatStart() const { return volumeStart + reserved; }
    uint32_t rootStart() const { return fatStart() + sectorsPerFat; }
    uint32_t dataStart() const { return rootStart() + rootSectors; }
};

uint32_t sectorsPerCluster(uint32_t unit, uint32_t volumeSize)
{
    if (unit & (unit - 1))
        unit = 0;
    if (unit == 0) {
        uint32_t v = volumeSize / 2000;
        for (const AutoCluster &row : kAutoClusters)
            if (v >= row.atLeast) {
                unit = row.bytes;
                break;
            }
    }
    if (unit >= FatSectorSize)
        unit /= FatSectorSize;
    return unit < 1 ? 1 : unit > 128 ? 128 : unit;
}

uint8_t fatTypeOf(uint32_t clusters)
{
    return clusters <= 4085 ? Fat12 : clusters <= 65525 ? Fat16 : Fat32;
}

FatResult planLayout(Layout &l, uint32_t blockSize)
{
    l.clusters = l.volumeSize / l.sectorsPerCluster;
    l.type = fatTypeOf(l.clusters);
    if (l.type == Fat32) {
        l.sectorsPerFat = uint32_t((uint64_t(l.clusters) * 4 + 8 + 511) / 512);
        l.reserved = 32;
        l.rootSectors = 0;
    } else {
        uint64_t bytes = l.type == Fat12 ? (uint64_t(l.clusters) * 3 + 1) / 2 + 3 : uint64_t(l.clusters) * 2 + 4;
        l.sectorsPerFat = uint32_t((bytes + 511) / 512);
        l.reserved = 1;
        l.rootSectors = 32;
    }
    if (uint64_t(l.volumeSize) < uint64_t(l.dataStart()) + l.sectorsPerCluster - l.volumeStart)
        return FatFormatFailed;

    // Align the data area to the erase block.
    uint64_t data = l.dataStart();
    uint64_t shift = (data + blockSize - 1) / blockSize * blockSize - data;
    if (l.type == Fat32)
        l.reserved += uint32_t(shift);
    else
        l.sectorsPerFat += uint32_t(shift);

    uint64_t system = uint64_t(l.reserved) + l.sectorsPerFat + l.rootSectors;
    if (system >= l.volumeSize)
        return FatFormatFailed;
    l.clusters = uint32_t((l.volumeSize - system) / l.sectorsPerCluster);
    if (l.clusters == 0 || (l.type == Fat16 && l.clusters <= 4085) || (l.type == Fat32 && l.clusters <= 65525))
        return FatFormatFailed;
    return FatOk;
}

uint8_t partitionType(const Layout &l)
{
    if (l.type == Fat32)
        return 0x0C;
    if (l.type == Fat12 && l.volumeSize < 0x10000)
        return 0x01;
    return l.volumeSize < 0x10000 ? 0x04 : 0x06;
}

bool writeSector(FatVolume *volume, uint32_t sector)
{
    return fatDriveWrite(volume->drive, volume->window, sector, 1) == DriveOk;
}

FatResult writePartitionTable(FatVolume *volume, const Layout &l)
{
    uint8_t *w = volume->window;
    fatFillMemory(w, 0, FatSectorSize);
    uint8_t *entry = w + 446;
    uint32_t cylinder = (l.volumeStart + l.volumeSize) / 63 / 255;
    entry[1] = 1;
    entry[2] = 1;
    entry[3] = 0;
    entry[4] = partitionType(l);
    entry[5] = 254;
    entry[6] = uint8_t((cylinder >> 2) | 63);
    entry[7] = uint8_t(cylinder);
    fatStore32(entry + 8, PartitionStart);
    fatStore32(entry + 12, l.volumeSize);
    fatStore16(w + 510, 0xAA55);
    return writeSector(volume, 0) ? FatOk : FatDeviceError;
}

FatResult writeBootRecord(FatVolume *volume, const Layout &l, uint8_t media)
{
    uint8_t *w = volume->window;
    fatFillMemory(w, 0, FatSectorSize);
    fatCopyMemory(w, "\xEB\xFE\x90" "MSDOS5.0", 11);
    fatStore16(w + 11, FatSectorSize);
    w[13] = uint8_t(l.sectorsPerCluster);
    fatStore16(w + 14, uint16_t(l.reserved));
    w[16] = 1;
    fatStore16(w + 17, l.type == Fat32 ? 0 : 512);
    if (l.volumeSize < 0x10000)
        fatStore16(w + 19, uint16_t(l.volumeSize));
    else
        fatStore32(w + 32, l.volumeSize);
    w[21] = media;
    fatStore16(w + 24, 63);
    fatStore16(w + 26, 255);
    fatStore32(w + 28, l.volumeStart);
    if (l.type == Fat32) {
        fatStore32(w + 67, fatCurrentTimestamp());
        fatStore32(w + 36, l.sectorsPerFat);
        fatStore32(w + 44, 2);
        fatStore16(w + 48, 1);
        fatStore16(w + 50, 6);
        w[64] = 0x80;
        w[66] = 0x29;
        fatCopyMemory(w + 71, "NO NAME    FAT32   ", 19);
    } else {
        fatStore32(w + 39, 0);
        fatStore16(w + 22, uint16_t(l.sectorsPerFat));
        w[36] = 0x80;
        w[38] = 0x29;
        fatCopyMemory(w + 43, "NO NAME    FAT     ", 19);
    }
    fatStore16(w + 510, 0xAA55);
    if (!writeSector(volume, l.volumeStart))
        return FatDeviceError;
    if (l.type == Fat32)
        writeSector(volume, l.volumeStart + 6);
    return FatOk;
}

FatResult writeZeroedSectors(FatVolume *volume, uint32_t first, uint32_t count)
{
    fatFillMemory(volume->window, 0, FatSectorSize);
    for (uint32_t n = 0; n < count; ++n)
        if (!writeSector(volume, first + n))
            return FatDeviceError;
    return FatOk;
}

FatResult writeFatAndRoot(FatVolume *volume, const Layout &l, uint8_t media)
{
    uint8_t *w = volume->window;
    fatFillMemory(w, 0, FatSectorSize);
    w[0] = media;
    w[1] = w[2] = 0xFF;
    if (l.type != Fat12)
        w[3] = 0xFF;
    if (l.type == Fat32) {
        fatStore32(w + 4, 0xFFFFFFFF);
        fatStore32(w + 8, 0x0FFFFFFF); // cluster 2: the root directory
    }
    if (!writeSector(volume, l.fatStart()))
        return FatDeviceError;
    FatResult result = writeZeroedSectors(volume, l.fatStart() + 1, l.sectorsPerFat - 1);
    if (result != FatOk)
        return result;
    return writeZeroedSectors(volume, l.rootStart(), l.type == Fat32 ? l.sectorsPerCluster : l.rootSectors);
}

void writeFsInfo(FatVolume *volume, const Layout &l)
{
    uint8_t *w = volume->window;
    fatFillMemory(w, 0, FatSectorSize);
    fatStore32(w, 0x41615252);
    fatStore32(w + 484, 0x61417272);
    fatStore32(w + 488, l.clusters - 1);
    fatStore32(w + 492, 2);
    fatStore16(w + 510, 0xAA55);
    writeSector(volume, l.volumeStart + 1);
    writeSector(volume, l.volumeStart + 7);
}

} // namespace

FatResult fatFormat(const char16_t *path, uint8_t partitionRule, uint32_t allocationUnit)
{
    if (partitionRule > FatFormatWholeDevice)
        return FatBadParameter;
    int number = fatParseVolume(&path);
    if (number < 0)
        return FatBadVolumeNumber;
    FatVolume *volume = fatRegisteredVolume(number);
    if (!volume)
        return FatNoVolumeObject;
    volume->fatType = FatNotMounted;
    volume->drive = uint8_t(number);
    volume->windowDirty = 0;
    volume->windowSector = FatNoSector;

    uint8_t status = fatDriveInitialize(volume->drive);
    if (status & DriveNotInitialized)
        return FatDeviceNotReady;
    if (status & DriveWriteProtected)
        return FatReadOnlyMedium;

    uint32_t sectorCount = 0;
    if (fatDriveControl(volume->drive, DriveGetSectorCount, &sectorCount) != DriveOk ||
        sectorCount < MinFormatSectors)
        return FatDeviceError;
    Layout l{};
    l.volumeStart = partitionRule == FatFormatPartitioned ? PartitionStart : 0;
    l.volumeSize = sectorCount - l.volumeStart;
    l.sectorsPerCluster = sectorsPerCluster(allocationUnit, l.volumeSize);

    uint32_t blockSize = 0;
    if (fatDriveControl(volume->drive, DriveGetBlockSize, &blockSize) != DriveOk || blockSize == 0 ||
        blockSize > 32768)
        blockSize = 1;
    FatResult result = planLayout(l, blockSize);
    if (result != FatOk)
        return result;

    uint8_t media = 0xF0;
    if (partitionRule == FatFormatPartitioned) {
        if ((result = writePartitionTable(volume, l)) != FatOk)
            return result;
        media = 0xF8;
    }
    if ((result = writeBootRecord(volume, l, media)) != FatOk ||
        (result = writeFatAndRoot(volume, l, media)) != FatOk)
        return result;
    if (l.type == Fat32)
        writeFsInfo(volume, l);
    return fatDriveControl(volume->drive, DriveFlush, nullptr) == DriveOk ? FatOk : FatDeviceError;
}

FatResult fatGetFree(const char16_t *path, uint32_t *freeClusters, FatVolume **volumeOut)
{
    FatResult result = fatFindVolume(volumeOut, &path, false);
    if (result != FatOk)
        return result;
    FatVolume *volume = *volumeOut;
    if (volume->freeClusterCount <= volume->fatEntryCount - 2) {
        *freeClusters = volume->freeClusterCount;
        return FatOk;
    }

    uint32_t free = 0;
    if (volume->fatType == Fat12) {
        for (uint32_t cluster = 2; cluster < volume->fatEntryCount; ++cluster) {
            uint32_t value = fatReadFatEntry(volume, cluster);
            if (value == 0xFFFFFFFF)
                return FatDeviceError;
            if (value == 1)
                return FatStructureError;
            free += value == 0;
        }
    } else {
        uint32_t entryBytes = volume->fatType == Fat16 ? 2 : 4;
        uint32_t sector = volume->fatStart;
        uint32_t inWindow = 0;
        const uint8_t *p = nullptr;
        for (uint32_t left = volume->fatEntryCount; left; --left) {
            if (inWindow == 0) {
                if ((result = fatLoadWindow(volume, sector++)) != FatOk)
                    return result;
                p = volume->window;
                inWindow = FatSectorSize;
            }
            uint32_t value = entryBytes == 2 ? fatLoad16(p) : fatLoad32(p) & 0x0FFFFFFF;
            free += value == 0;
            p += entryBytes;
            inWindow -= entryBytes;
        }
    }
    volume->freeClusterCount = free;
    volume->fsInfoFlags |= FatFsInfoChanged;
    *freeClusters = free;
    return FatOk;
}
