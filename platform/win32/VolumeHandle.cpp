#include "platform/win32/VolumeHandle.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/LastError.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace win32 {

namespace {

// As large as the FAT module's longest read, so an unaligned buffer costs one request too.
constexpr uint64_t BounceBytes = 1024 * 1024;
constexpr uintptr_t DirectAlignment = 4096;

uint64_t volumeBytes(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return 0;
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        return ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
    }
    return S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

// pread/pwrite until every byte moved; end of file or an error is a failure.
template <typename Transfer>
bool transferAll(Transfer transfer, uint64_t offset, uint64_t bytes)
{
    uint64_t done = 0;
    while (done < bytes) {
        ssize_t n = transfer(done, offset + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            setLastErrorFromErrno();
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace

VolumeHandle::~VolumeHandle()
{
    close();
    std::free(m_bounce);
}

bool VolumeHandle::openDevice(std::string_view devicePath)
{
    close();
    std::optional<std::string> path = toPosixPath(devicePath);
    if (!path || !devicePath.starts_with("\\\\.\\")) {
        SetLastError(ERROR_FILE_NOT_FOUND_CODE);
        return false;
    }
    return openPath(*path);
}

bool VolumeHandle::openPath(const std::string &path)
{
    close();
    m_writeFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_writeFd < 0) {
        setLastErrorFromErrno();
        return false;
    }
    // tmpfs and some FUSE file systems refuse O_DIRECT; reads then use the plain descriptor.
    m_directFd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    m_sectors = volumeBytes(m_writeFd) / SectorSize;
    return true;
}

void VolumeHandle::close()
{
    if (m_directFd >= 0)
        ::close(m_directFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    m_directFd = m_writeFd = -1;
    m_directRefused.store(false, std::memory_order_relaxed);
    m_sectors = 0;
}

bool VolumeHandle::inBounds(uint64_t sector, uint32_t count) const
{
    if (!isOpen() || sector > m_sectors || count > m_sectors - sector) {
        SetLastError(isOpen() ? ERROR_INVALID_PARAMETER_CODE : ERROR_INVALID_HANDLE_CODE);
        return false;
    }
    return true;
}

// The volume's bounce block, or one of the read's own while a read on another
// thread holds it.
class VolumeHandle::BounceLease {
public:
    explicit BounceLease(VolumeHandle &volume)
        : m_volume(volume), m_shared(!volume.m_bounceBusy.exchange(true, std::memory_order_acquire))
    {
        if (m_shared && !volume.m_bounce)
            volume.m_bounce = static_cast<uint8_t *>(std::aligned_alloc(DirectAlignment, BounceBytes));
        m_block = m_shared ? volume.m_bounce : static_cast<uint8_t *>(std::aligned_alloc(DirectAlignment, BounceBytes));
    }
    ~BounceLease()
    {
        if (m_shared)
            m_volume.m_bounceBusy.store(false, std::memory_order_release);
        else
            std::free(m_block);
    }
    BounceLease(const BounceLease &) = delete;
    BounceLease &operator=(const BounceLease &) = delete;
    uint8_t *block() const { return m_block; }

private:
    VolumeHandle &m_volume;
    bool m_shared;
    uint8_t *m_block;
};

bool VolumeHandle::readDirect(uint64_t offset, uint8_t *dest, uint64_t bytes)
{
    int fd = m_directFd;
    if (reinterpret_cast<uintptr_t>(dest) % DirectAlignment == 0)
        return transferAll([&](uint64_t done, uint64_t at, uint64_t left) {
            return ::pread(fd, dest + done, left, static_cast<off_t>(at));
        }, offset, bytes);

    BounceLease lease(*this);
    uint8_t *bounce = lease.block();
    if (!bounce) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY_CODE);
        return false;
    }
    for (uint64_t done = 0; done < bytes;) {
        uint64_t chunk = std::min(bytes - done, BounceBytes);
        if (!transferAll([&](uint64_t part, uint64_t at, uint64_t left) {
                return ::pread(fd, bounce + part, left, static_cast<off_t>(at));
            }, offset + done, chunk))
            return false;
        std::memcpy(dest + done, bounce, chunk);
        done += chunk;
    }
    return true;
}

bool VolumeHandle::readSectors(uint64_t sector, void *buffer, uint32_t count)
{
    if (!inBounds(sector, count))
        return false;
    uint64_t offset = sector * SectorSize;
    uint64_t bytes = uint64_t(count) * SectorSize;
    auto *dest = static_cast<uint8_t *>(buffer);
    if (readsDirect()) {
        if (readDirect(offset, dest, bytes))
            return true;
        if (errno != EINVAL)
            return false;
        // The device wants larger direct blocks than 512 bytes: read through the cache.
        m_directRefused.store(true, std::memory_order_relaxed);
    }
    int fd = m_writeFd;
    return transferAll([&](uint64_t done, uint64_t at, uint64_t left) {
        return ::pread(fd, dest + done, left, static_cast<off_t>(at));
    }, offset, bytes);
}

bool VolumeHandle::writeSectors(uint64_t sector, const void *buffer, uint32_t count)
{
    if (!inBounds(sector, count))
        return false;
    int fd = m_writeFd;
    auto *src = static_cast<const uint8_t *>(buffer);
    return transferAll([&](uint64_t done, uint64_t at, uint64_t left) {
        return ::pwrite(fd, src + done, left, static_cast<off_t>(at));
    }, sector * SectorSize, uint64_t(count) * SectorSize);
}

uint64_t VolumeHandle::sectorCount() const { return m_sectors; }

} // namespace win32
