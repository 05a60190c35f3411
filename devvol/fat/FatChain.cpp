/*
 * Grows and frees cluster chains by reading and writing FAT entries, and reads or stores the start
 * cluster kept in a directory entry. Extending first looks at the given cluster's link and
 * searches for a free cluster only at the end of the chain, while freeing follows the links. Both
 * keep the volume's free count in step unless it is unknown.
 */
#include "devvol/fat/FatChain.h"

#include "devvol/fat/FatMemory.h"

namespace {

// Next free cluster after start, wrapping to cluster 2; 0 when none is free.
uint32_t findFreeCluster(FatVolume *volume, uint32_t start)
{
    // A start of 1 scans from cluster 2 to the last entry and stops there. A start of 10 scans 11
    // to the end, then 2 to 10, so start itself is tested last.
    uint32_t cluster = start;
    for (;;) {
        ++cluster;
        if (cluster >= volume->fatEntryCount) {
            cluster = 2;
            if (start < 2)
                return FatChainFull;
        }
        uint32_t value = fatReadFatEntry(volume, cluster);
        if (value == 0)
            return cluster;
        if (value == FatChainBroken || value == FatChainDeviceError)
            return value;
        if (cluster == start)
            return FatChainFull;
    }
}

} // namespace

uint32_t fatExtendChain(FatVolume *volume, uint32_t cluster)
{
    uint32_t start;
    if (cluster == 0) {
        start = volume->lastAllocatedCluster;
        if (start == 0 || start >= volume->fatEntryCount)
            start = 1;
    } else {
        uint32_t next = fatReadFatEntry(volume, cluster);
        if (next < 2)
            return FatChainBroken;
        if (next == FatChainDeviceError || next < volume->fatEntryCount)
            return next;
        start = cluster;
    }

    uint32_t found = findFreeCluster(volume, start);
    if (found < 2 || found == FatChainDeviceError)
        return found;

    // The new cluster is marked as the end before the old tail points to it, so a failure here
    // leaves the existing chain unchanged.
    FatResult result = fatWriteFatEntry(volume, found, FatEndOfChain);
    if (result == FatOk && cluster != 0)
        result = fatWriteFatEntry(volume, cluster, found);
    if (result != FatOk)
        return result == FatDeviceError ? FatChainDeviceError : FatChainBroken;

    volume->lastAllocatedCluster = found;
    if (volume->freeClusterCount != FatUnknownCount) {
        --volume->freeClusterCount;
        volume->fsInfoFlags |= FatFsInfoChanged;
    }
    return found;
}

FatResult fatFreeChain(FatVolume *volume, uint32_t cluster)
{
    if (cluster < 2 || cluster >= volume->fatEntryCount)
        return FatStructureError;
    while (cluster < volume->fatEntryCount) {
        // The link must be read before the entry is cleared, or the rest of the chain could not be
        // reached.
        uint32_t next = fatReadFatEntry(volume, cluster);
        if (next == 0)
            break;
        if (next == FatChainBroken || next == FatChainDeviceError)
            return fatChainError(next);
        FatResult result = fatWriteFatEntry(volume, cluster, 0);
        if (result != FatOk)
            return result;
        if (volume->freeClusterCount != FatUnknownCount) {
            ++volume->freeClusterCount;
            volume->fsInfoFlags |= FatFsInfoChanged;
        }
        cluster = next;
    }
    return FatOk;
}

uint32_t fatEntryCluster(const FatVolume *volume, const uint8_t *entry)
{
    uint32_t cluster = fatLoad16(entry + 26);
    if (volume->fatType == Fat32)
        cluster |= uint32_t(fatLoad16(entry + 20)) << 16;
    return cluster;
}

void fatSetEntryCluster(uint8_t *entry, uint32_t cluster)
{
    // Cluster 0x12345 puts 0x2345 at offset 26 and 1 at offset 20.
    fatStore16(entry + 26, uint16_t(cluster));
    fatStore16(entry + 20, uint16_t(cluster >> 16));
}
