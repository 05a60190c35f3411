/*
 * Passes storage requests to the driver linked to a drive number and answers for drives that have
 * none. Linking fills a free place in a small table, and every dispatch function looks its driver
 * up there. The read-ahead reads through the same table from its own threads, so writing and
 * unlinking first drop what it holds, and initialising and control requests first let it settle.
 */
#include "devvol/fat/FatDriver.h"

#include "devvol/fat/FatReadAhead.h"

uint32_t fatLastReadSector = 0;

namespace {

constexpr uint8_t MaxDrives = 2;

struct DriveLink {
    uint8_t initialised;
    const FatSectorDriver *driver;
    uint8_t lun;
};

// A place is free when its driver is null; g_linkCount has to agree with the number of places in
// use.
DriveLink g_links[MaxDrives];

uint8_t g_linkCount = 0;

const DriveLink *linkOf(uint8_t drive)
{
    return drive < MaxDrives && g_links[drive].driver ? &g_links[drive] : nullptr;
}

} // namespace

int fatLinkDriver(const FatSectorDriver *driver, char path[4])
{
    return fatLinkDriverLun(driver, path, 0);
}

int fatLinkDriverLun(const FatSectorDriver *driver, char path[4], uint8_t lun)
{
    if (g_linkCount >= MaxDrives || !driver)
        return 1;
    // The first free position: the link count itself unless a lower drive was unlinked.
    uint8_t drive = 0;
    // The count check above guarantees a free place, so the search stays inside the table. With
    // drive 0 unlinked and drive 1 in use, it stops at 0.
    while (g_links[drive].driver)
        ++drive;
    // The flag starts at 0, so a reused drive number is initialised again for its new driver.
    g_links[drive] = {0, driver, lun};
    ++g_linkCount;
    path[0] = static_cast<char>('0' + drive);
    path[1] = ':';
    path[2] = '/';
    path[3] = 0;
    return 0;
}

int fatUnlinkDriver(const char *path) { return fatUnlinkDriverLun(path, 0); }

int fatUnlinkDriverLun(const char *path, uint8_t)
{
    if (g_linkCount == 0 || !path)
        return 1;
    int drive = path[0] - '0';
    if (drive < 0 || drive >= MaxDrives || !g_links[drive].driver)
        return 1;
    // Done while the link is still in place, because reads under way go through this driver.
    fatReadAheadDrop(nullptr);
    g_links[drive].driver = nullptr;
    g_links[drive].lun = 0;
    --g_linkCount;
    return 0;
}

uint8_t fatLinkedDriverCount() { return g_linkCount; }

uint8_t fatDriveInitialize(uint8_t drive)
{
    const DriveLink *link = linkOf(drive);
    if (!link)
        return DriveNotInitialized;
    if (link->initialised)
        return 0;
    fatReadAheadSettle();
    // Only a successful initialisation marks the drive ready, so a failed one is retried.
    uint8_t status = link->driver->initialize(link->lun);
    // Other status bits, such as write protection, do not keep the drive from being ready.
    if (!(status & DriveNotInitialized))
        g_links[drive].initialised = 1;
    return status;
}

uint8_t fatDriveStatus(uint8_t drive)
{
    const DriveLink *link = linkOf(drive);
    return link ? link->driver->status(link->lun) : uint8_t(DriveNotInitialized);
}

DriveResult fatDriveRead(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count)
{
    fatLastReadSector = sector;
    return fatDriveReadUnrecorded(drive, buffer, sector, count);
}

DriveResult fatDriveReadUnrecorded(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count)
{
    // Runs on several threads at once, so it only looks at the link table and changes nothing
    // shared.
    const DriveLink *link = linkOf(drive);
    return link ? link->driver->readSectors(link->lun, buffer, sector, count) : DriveNotReady;
}

// What was read ahead may lie under the sectors written.
DriveResult fatDriveWrite(uint8_t drive, const uint8_t *buffer, uint32_t sector, uint32_t count)
{
    fatReadAheadDrop(nullptr);
    const DriveLink *link = linkOf(drive);
    return link ? link->driver->writeSectors(link->lun, buffer, sector, count) : DriveNotReady;
}

DriveResult fatDriveControl(uint8_t drive, uint8_t command, void *buffer)
{
    fatReadAheadSettle();
    const DriveLink *link = linkOf(drive);
    return link ? link->driver->control(link->lun, command, buffer) : DriveNotReady;
}
