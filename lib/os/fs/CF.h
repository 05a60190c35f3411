#pragma once
// The two opening primitives: CreateFileW's POSIX twin, which yields a new
// ZandrelHandle, and a stdio open of a UTF-8 path.
//
// Share modes: POSIX has none, so an advisory flock gives them their meaning
// between our own opens (in this process and in others): an open that shares
// nothing takes an exclusive lock, any sharing open a shared lock; a conflict is
// a sharing violation (32), retried as Windows callers expect.
#include <cstdint>
#include <cstdio>

class LogBase;
class ZandrelHandle;

enum : uint32_t {
    ZD_GENERIC_READ = 0x80000000u,
    ZD_GENERIC_WRITE = 0x40000000u,
    ZD_FILE_SHARE_READ = 1,
    ZD_FILE_SHARE_WRITE = 2,
    ZD_FILE_SHARE_DELETE = 4,
    ZD_CREATE_NEW = 1,
    ZD_CREATE_ALWAYS = 2,
    ZD_OPEN_EXISTING = 3,
    ZD_OPEN_ALWAYS = 4,
    ZD_TRUNCATE_EXISTING = 5,
    ZD_FILE_ATTRIBUTE_HIDDEN = 0x2,
    ZD_FILE_ATTRIBUTE_NORMAL = 0x80,
    ZD_FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u,
    // Our own: refuse a symbolic link in the last component.
    ZD_FILE_FLAG_NO_FOLLOW = 0x00200000u,
};

class CF {
public:
    virtual ~CF() = default;

    // path is UTF-8 text in the library's Windows form. Null on failure with the
    // Win32 error in osError (and the thread's last error).
    static ZandrelHandle *createFileHandle(const char *path, uint32_t access, uint32_t share, const void *security,
                                           uint32_t disposition, uint32_t flags, const void *templ,
                                           uint32_t &osError, LogBase *log);
    static FILE *openStdioFile(const char *path, const char *mode, LogBase *log);
    static void closeStdioFile(FILE *stream);
    static void closeFileHandle(ZandrelHandle *handle, LogBase *log);
};
