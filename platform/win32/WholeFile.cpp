#include "platform/win32/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "platform/win32/LastError.h"

namespace win32::wholefile {

bool readAll(int fd, std::string &out)
{
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        out.append(buf, size_t(n));
    }
}

bool readWholeFile(const std::string &path, std::string &out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = readAll(fd, out);
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

namespace {

// One serial per try across threads: two threads replacing the same file must
// not write into one temporary file.
std::atomic<uint64_t> g_serial{0};

// Names a killed writer left are skipped, not removed: pids repeat (in
// containers sharing a folder too), so such a file may be a live writer's.
constexpr int kNameTries = 64;

int openTemporary(const std::string &path, unsigned mode, std::string &tmp)
{
    for (int i = 0; i < kNameTries; ++i) {
        tmp = temporaryPath(path, ++g_serial);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::string temporaryPath(const std::string &path, uint64_t serial)
{
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial);
}

uint64_t lastTemporarySerial() { return g_serial.load(); }

int32_t replaceFile(const std::string &path, std::string_view data, unsigned mode)
{
    std::string tmp;
    const int fd = openTemporary(path, mode, tmp);
    if (fd < 0)
        return int32_t(errnoToWin32(errno));
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    int32_t status = ok ? 0 : int32_t(errnoToWin32(errno));
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        status = int32_t(errnoToWin32(errno));
        ok = false;
    }
    if (!ok)
        ::unlink(tmp.c_str());
    return status;
}

} // namespace win32::wholefile
