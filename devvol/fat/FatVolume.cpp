#include "devvol/fat/FatVolume.h"

#include "devvol/fat/FatDirBlock.h"
#include "devvol/fat/FatDriver.h"
#include "devvol/fat/FatMemory.h"
#include "devvol/fat/FatReadAhead.h"

namespace {

FatVolume *g_volumes[FatVolumeCount];
uint16_t g_mountCounter = 0;

// Cluster counts that decide the FAT type, and the largest count whose cluster
// numbers stay clear of the FAT32 end-of-chain values.
constexpr uint32_t MaxFat12Clusters = 4085;
constexpr uint32_t MaxFat16Clusters = 65525;
constexpr uint32_t MaxFat32Clusters = 0x0FFFFFF5;

constexpr uint32_t FsInfoLeadSignature = 0x41615252;
constexpr uint32_t FsInfoStructSignature = 0x61417272;

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Syncs a mounted volume before its mount is given up, so that a re-registration or
// a new mount does not drop a dirty window or unwritten FSInfo counts.
FatResult retireMount(FatVolume *volume)
{
    FatResult result = FatOk;
    if (volume && volume->fatType != FatNotMounted)
        result = fatSyncVolume(volume);
    if (volume)
        volume->fatType = FatNotMounted;
    return result;
}

// Sector 0, or the first partition whose sector holds a FAT boot record; the
// window then holds that boot record.
FatResult locateBootRecord(FatVolume *volume, uint32_t *volumeStart)
{
    int answer = fatCheckBootRecord(volume, 0);
    *volumeStart = 0;
    if (answer == 1) {
        uint32_t starts[4];
        for (int i = 0; i < 4; ++i) {
            const uint8_t *entry = volume->window + 446 + 16 * i;
            starts[i] = entry[4] ? fatLoad32(entry + 8) : 0;
        }
        for (uint32_t start : starts) {
            answer = start ? fatCheckBootRecord(volume, start) : 2;
            if (answer == 0) {
                *volumeStart = start;
                break;
            }
        }
    }
    if (answer == 0)
        return FatOk;
    return answer == 3 ? FatDeviceError : FatNoValidVolume;
}

// Reads the geometry of the boot record in the window; every field from outside
// is checked so that all later sector arithmetic stays inside 32 bits.
FatResult readGeometry(FatVolume *volume, uint32_t volumeStart)
{
    const uint8_t *w = volume->window;
    uint32_t bytesPerSector = fatLoad16(w + 11);
    uint32_t sectorsPerCluster = w[13];
    uint32_t reserved = fatLoad16(w + 14);
    uint32_t fatCount = w[16];
    uint32_t rootEntries = fatLoad16(w + 17);
    uint64_t total = fatLoad16(w + 19) ? fatLoad16(w + 19) : fatLoad32(w + 32);
    uint64_t fatSize = fatLoad16(w + 22) ? fatLoad16(w + 22) : fatLoad32(w + 36);

    if (bytesPerSector != FatSectorSize || (fatCount != 1 && fatCount != 2) ||
        !isPowerOfTwo(sectorsPerCluster) || rootEntries % 16 != 0 || reserved == 0)
        return FatNoValidVolume;
    uint64_t system = reserved + fatSize * fatCount + rootEntries / 16;
    if (total < system || volumeStart + total > 0xFFFFFFFFull)
        return FatNoValidVolume;
    uint64_t clusters = (total - system) / sectorsPerCluster;
    if (clusters == 0 || clusters > MaxFat32Clusters)
        return FatNoValidVolume;

    uint8_t type = clusters <= MaxFat12Clusters ? Fat12 : clusters <= MaxFat16Clusters ? Fat16 : Fat32;
    uint64_t entries = clusters + 2;
    uint64_t fatBytes;
    if (type == Fat32) {
        if (rootEntries != 0)
            return FatNoValidVolume;
        volume->rootStart = fatLoad32(w + 44);
        fatBytes = entries * 4;
    } else {
        if (rootEntries == 0)
            return FatNoValidVolume;
        volume->rootStart = uint32_t(volumeStart + reserved + fatSize * fatCount);
        fatBytes = type == Fat16 ? entries * 2 : entries * 3 / 2 + (entries & 1);
    }
    if (fatSize < (fatBytes + FatSectorSize - 1) / FatSectorSize)
        return FatNoValidVolume;

    volume->sectorsPerCluster = uint8_t(sectorsPerCluster);
    volume->fatCount = uint8_t(fatCount);
    volume->rootEntryCount = uint16_t(rootEntries);
    volume->fatEntryCount = uint32_t(entries);
    volume->sectorsPerFat = uint32_t(fatSize);
    volume->volumeStart = volumeStart;
    volume->fatStart = volumeStart + reserved;
    volume->dataStart = uint32_t(volumeStart + system);
    volume->fatType = type;
    return FatOk;
}

void readFsInfo(FatVolume *volume, uint16_t fsInfoSector)
{
    volume->lastAllocatedCluster = FatUnknownCount;
    volume->freeClusterCount = FatUnknownCount;
    volume->fsInfoFlags = FatFsInfoUnused;
    if (volume->fatType != Fat32 || fsInfoSector != 1)
        return;
    if (fatLoadWindow(volume, volume->volumeStart + 1) != FatOk)
        return;
    volume->fsInfoFlags = 0;
    const uint8_t *w = volume->window;
    if (fatLoad16(w + 510) != 0xAA55 || fatLoad32(w) != FsInfoLeadSignature ||
        fatLoad32(w + 484) != FsInfoStructSignature)
        return;
    // A free count beyond the cluster count is not believed; it is counted when asked.
    uint32_t free = fatLoad32(w + 488);
    if (free <= volume->fatEntryCount - 2)
        volume->freeClusterCount = free;
    volume->lastAllocatedCluster = fatLoad32(w + 492);
}

FatResult mountVolume(FatVolume *volume, int number, bool writeAccess)
{
    volume->fatType = FatNotMounted;
    volume->drive = uint8_t(number);
    uint8_t status = fatDriveInitialize(volume->drive);
    if (status & DriveNotInitialized)
        return FatDeviceNotReady;
    if (writeAccess && (status & DriveWriteProtected))
        return FatReadOnlyMedium;
    // The read-ahead never asks for sectors past the device's end.
    uint32_t deviceSectors = 0;
    volume->deviceSectors = fatDriveControl(volume->drive, DriveGetSectorCount, &deviceSectors) == DriveOk
                                ? deviceSectors
                                : 0;

    uint32_t volumeStart;
    FatResult result = locateBootRecord(volume, &volumeStart);
    if (result == FatOk)
        result = readGeometry(volume, volumeStart);
    if (result != FatOk) {
        volume->fatType = FatNotMounted;
        return result;
    }
    readFsInfo(volume, fatLoad16(volume->window + 48));
    fatStampMount(volume);
    return FatOk;
}

} // namespace

FatVolume *fatRegisteredVolume(int number)
{
    return number >= 0 && number < FatVolumeCount ? g_volumes[number] : nullptr;
}

void fatStampMount(FatVolume *volume) { volume->mountId = ++g_mountCounter; }

uint32_t fatCurrentTimestamp() { return 0; }

int fatParseVolume(const char16_t **path)
{
    const char16_t *p = path ? *path : nullptr;
    if (!p)
        return -1;
    size_t i = 0;
    while (p[i] >= 0x20 && p[i] != u':')
        ++i;
    if (p[i] != u':')
        return 0;
    unsigned number = unsigned(p[0]) - u'0';
    if (i != 1 || number >= FatVolumeCount)
        return -1;
    *path = p + 2;
    return int(number);
}

FatResult fatMount(FatVolume *volume, const char16_t *path, uint8_t mountNow)
{
    const char16_t *rest = path;
    int number = fatParseVolume(&rest);
    if (number < 0)
        return FatBadVolumeNumber;
    // A new mount may be another medium.
    fatReadAheadDrop(nullptr);
    FatResult synced = retireMount(g_volumes[number]);
    if (volume && volume != g_volumes[number]) {
        // Only a registered object can hold changes; a new one may be uninitialised memory.
        bool registered = volume == g_volumes[1 - number];
        FatResult own = registered ? retireMount(volume) : FatOk;
        volume->fatType = FatNotMounted;
        if (synced == FatOk)
            synced = own;
    }
    g_volumes[number] = volume;
    if (!volume || mountNow != 1)
        return synced;
    FatVolume *found;
    FatResult result = fatFindVolume(&found, &path, false);
    return synced != FatOk ? synced : result;
}

FatResult fatFindVolume(FatVolume **volume, const char16_t **path, bool writeAccess)
{
    *volume = nullptr;
    // Each path operation reads directories afresh: another writer (the
    // system's own mount of the device) may have changed them since.
    fatDirBlockDrop();
    int number = fatParseVolume(path);
    if (number < 0)
        return FatBadVolumeNumber;
    FatVolume *found = g_volumes[number];
    if (!found)
        return FatNoVolumeObject;
    *volume = found;

    if (found->fatType != FatNotMounted) {
        uint8_t status = fatDriveStatus(found->drive);
        if (!(status & DriveNotInitialized))
            return writeAccess && (status & DriveWriteProtected) ? FatReadOnlyMedium : FatOk;
        retireMount(found);
    }
    return mountVolume(found, number, writeAccess);
}

int fatCheckBootRecord(FatVolume *volume, uint32_t sector)
{
    volume->windowDirty = 0;
    volume->windowSector = FatNoSector;
    if (fatLoadWindow(volume, sector) != FatOk)
        return 3;
    const uint8_t *w = volume->window;
    if (fatLoad16(w + 510) != 0xAA55)
        return 2;
    if (fatCompareMemory(w + 54, "FAT", 3) == 0 || fatCompareMemory(w + 82, "FAT", 3) == 0)
        return 0;
    return 1;
}

FatResult fatFlushWindow(FatVolume *volume)
{
    if (!volume->windowDirty)
        return FatOk;
    uint32_t sector = volume->windowSector;
    if (fatDriveWrite(volume->drive, volume->window, sector, 1) != DriveOk)
        return FatDeviceError;
    volume->windowDirty = 0;
    if (sector - volume->fatStart < volume->sectorsPerFat)
        for (uint8_t copy = 1; copy < volume->fatCount; ++copy)
            fatDriveWrite(volume->drive, volume->window, sector + copy * volume->sectorsPerFat, 1);
    return FatOk;
}

FatResult fatLoadWindow(FatVolume *volume, uint32_t sector)
{
    if (volume->windowSector == sector)
        return FatOk;
    FatResult result = fatFlushWindow(volume);
    if (result != FatOk)
        return result;
    if (!fatReadAheadFatSector(volume, sector, volume->window) &&
        fatDriveRead(volume->drive, volume->window, sector, 1) != DriveOk) {
        volume->windowSector = FatNoSector;
        return FatDeviceError;
    }
    volume->windowSector = sector;
    return FatOk;
}

namespace {

bool hasFatType(const FatVolume *volume)
{
    return volume->fatType == Fat12 || volume->fatType == Fat16 || volume->fatType == Fat32;
}

// Where a cluster's entry begins in the FAT; FAT12's odd entries begin mid-byte.
uint32_t fatEntryOffset(const FatVolume *volume, uint32_t cluster)
{
    switch (volume->fatType) {
    case Fat12: return cluster + cluster / 2;
    case Fat16: return cluster * 2;
    default: return cluster * 4;
    }
}

uint32_t fatEntryBytes(const FatVolume *volume) { return volume->fatType == Fat32 ? 4 : 2; }

// The entry's value from its bytes.
uint32_t fatEntryValue(const FatVolume *volume, uint32_t cluster, const uint8_t *p)
{
    switch (volume->fatType) {
    case Fat12: {
        const uint32_t value = fatLoad16(p);
        return (cluster & 1) ? value >> 4 : value & 0xFFF;
    }
    case Fat16: return fatLoad16(p);
    default: return fatLoad32(p) & 0x0FFFFFFF;
    }
}

} // namespace

uint32_t fatReadFatEntry(FatVolume *volume, uint32_t cluster)
{
    if (cluster < 2 || cluster >= volume->fatEntryCount || !hasFatType(volume))
        return 1;
    const uint32_t at = fatEntryOffset(volume, cluster);
    const uint32_t sector = volume->fatStart + at / FatSectorSize;
    const uint32_t offset = at % FatSectorSize;
    if (fatLoadWindow(volume, sector) != FatOk)
        return 0xFFFFFFFF;
    if (offset + fatEntryBytes(volume) <= FatSectorSize)
        return fatEntryValue(volume, cluster, volume->window + offset);
    // A FAT12 entry across two sectors; the buffer holds as much as any entry
    // type reads, so no decoder can run past it.
    uint8_t bytes[4] = {volume->window[offset], 0, 0, 0};
    if (fatLoadWindow(volume, sector + 1) != FatOk)
        return 0xFFFFFFFF;
    bytes[1] = volume->window[0];
    return fatEntryValue(volume, cluster, bytes);
}

uint32_t fatWindowFatEntry(const FatVolume *volume, uint32_t cluster)
{
    if (cluster < 2 || cluster >= volume->fatEntryCount || !hasFatType(volume))
        return 1;
    const uint32_t at = fatEntryOffset(volume, cluster);
    const uint32_t offset = at % FatSectorSize;
    if (volume->windowSector != volume->fatStart + at / FatSectorSize || offset + fatEntryBytes(volume) > FatSectorSize)
        return FatNoSector;
    return fatEntryValue(volume, cluster, volume->window + offset);
}

FatResult fatWriteFatEntry(FatVolume *volume, uint32_t cluster, uint32_t value)
{
    if (cluster < 2 || cluster >= volume->fatEntryCount)
        return FatStructureError;
    uint8_t *w = volume->window;
    FatResult result;
    switch (volume->fatType) {
    case Fat12: {
        uint32_t b = cluster + cluster / 2;
        bool odd = cluster & 1;
        if ((result = fatLoadWindow(volume, volume->fatStart + b / FatSectorSize)) != FatOk)
            return result;
        uint8_t *p = w + b % FatSectorSize;
        *p = odd ? uint8_t((*p & 0x0F) | (value << 4)) : uint8_t(value);
        volume->windowDirty = 1;
        if ((result = fatLoadWindow(volume, volume->fatStart + (b + 1) / FatSectorSize)) != FatOk)
            return result;
        p = w + (b + 1) % FatSectorSize;
        *p = odd ? uint8_t(value >> 4) : uint8_t((*p & 0xF0) | ((value >> 8) & 0x0F));
        // An entry across two sectors reaches the device whole: the first sector
        // went out when the second was loaded, and the second goes out now.
        if ((b + 1) / FatSectorSize != b / FatSectorSize) {
            volume->windowDirty = 1;
            return fatFlushWindow(volume);
        }
        break;
    }
    case Fat16:
        if ((result = fatLoadWindow(volume, volume->fatStart + cluster / 256)) != FatOk)
            return result;
        fatStore16(w + (cluster * 2) % FatSectorSize, uint16_t(value));
        break;
    case Fat32: {
        if ((result = fatLoadWindow(volume, volume->fatStart + cluster / 128)) != FatOk)
            return result;
        uint8_t *p = w + (cluster * 4) % FatSectorSize;
        fatStore32(p, (fatLoad32(p) & 0xF0000000) | (value & 0x0FFFFFFF));
        break;
    }
    default:
        return FatStructureError;
    }
    volume->windowDirty = 1;
    return FatOk;
}

uint32_t fatClusterToSector(const FatVolume *volume, uint32_t cluster)
{
    uint32_t index = cluster - 2;
    if (volume->fatEntryCount < 2 || index >= volume->fatEntryCount - 2)
        return 0;
    return index * volume->sectorsPerCluster + volume->dataStart;
}

FatResult fatSyncVolume(FatVolume *volume)
{
    FatResult result = fatFlushWindow(volume);
    if (result != FatOk)
        return result;
    if (volume->fatType == Fat32 && volume->fsInfoFlags == FatFsInfoChanged) {
        uint8_t *w = volume->window;
        fatFillMemory(w, 0, FatSectorSize);
        fatStore32(w, FsInfoLeadSignature);
        fatStore32(w + 484, FsInfoStructSignature);
        fatStore32(w + 488, volume->freeClusterCount);
        fatStore32(w + 492, volume->lastAllocatedCluster);
        fatStore16(w + 510, 0xAA55);
        volume->windowSector = volume->volumeStart + 1;
        fatDriveWrite(volume->drive, w, volume->windowSector, 1);
        volume->fsInfoFlags = 0;
    }
    return fatDriveControl(volume->drive, DriveFlush, nullptr) == DriveOk ? FatOk : FatDeviceError;
}
