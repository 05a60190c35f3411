// Whole-file replacement that readers never see half done, and an advisory
// lock for read-modify-write cycles shared between processes. Paths are in
// the library's Windows form and are translated where the system is called.
#pragma once

#include <cstdint>

class LogBase;

// Writes header and data to a new file beside path and renames it over path.
bool replaceFileContents(const char *path, const void *header, uint32_t headerSize, const void *data,
                         uint32_t dataSize, LogBase &log);

// An exclusive flock on a companion lock file, held for the object's life.
class AdvisoryFileLock {
public:
    AdvisoryFileLock() = default;
    ~AdvisoryFileLock() { release(); }
    AdvisoryFileLock(const AdvisoryFileLock &) = delete;
    AdvisoryFileLock &operator=(const AdvisoryFileLock &) = delete;

    // Waits for the lock on lockPath (created when missing); false when it cannot be opened.
    bool acquire(const char *lockPath, LogBase &log);
    void release();

private:
    int m_fd = -1;
};
