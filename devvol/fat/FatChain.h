#pragma once
// Cluster chains: allocation, release and the start cluster of an entry.
#include "devvol/fat/FatVolume.h"

#include <cstdint>

// Results of fatExtendChain beside a cluster number.
constexpr uint32_t FatChainFull = 0;
constexpr uint32_t FatChainBroken = 1;
constexpr uint32_t FatChainDeviceError = 0xFFFFFFFF;

// With cluster 0 begins a new chain; otherwise returns the next cluster, appending a
// free one at the end of the chain. 0 no free cluster, 1 structure error, 0xFFFFFFFF
// device error.
uint32_t fatExtendChain(FatVolume *volume, uint32_t cluster);
FatResult fatFreeChain(FatVolume *volume, uint32_t firstCluster);

uint32_t fatEntryCluster(const FatVolume *volume, const uint8_t *entry);
void fatSetEntryCluster(uint8_t *entry, uint32_t cluster);

// FatResult of a chain step that gave 1 or 0xFFFFFFFF.
inline FatResult fatChainError(uint32_t value)
{
    return value == FatChainDeviceError ? FatDeviceError : FatStructureError;
}
