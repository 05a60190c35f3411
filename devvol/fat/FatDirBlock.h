#pragma once
// The block of a directory being read in order, by a listing or a look-up
// by name: when the cursor steps on past its first sector, the rest of the
// directory's run of sectors that lie one after another on the device (within
// the cluster, and on through the clusters of its chain that follow on, up to
// 64 KiB) comes in one driver request, and the next sectors are served from it. Every write through the driver,
// every mount, every path operation and a rewind or close of a listing drop
// it, so that it never serves what the device no longer holds.
#include "devvol/fat/FatDir.h"

// Loads the cursor's entry as fatDirLoadEntry does: the same results,
// and fatLastReadSector as if each sector had been read alone.
FatResult fatDirLoadListedEntry(FatDir *dir);
void fatDirBlockDrop();
