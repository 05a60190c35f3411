#include "os/fs/FileSys.h"

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "os/fs/CF.h"
#include "os/fs/FilePath.h"
#include "os/fs/ZandrelHandle.h"
#include "platform/win32/LastError.h"

#include <string>
#include <unistd.h>

namespace {

int32_t failKindOf(uint32_t osError)
{
    switch (osError) {
    case win32::ERROR_ACCESS_DENIED_CODE:
    case win32::ERROR_SHARING_VIOLATION_CODE:
    case 33: return 1;
    case win32::ERROR_PATH_NOT_FOUND_CODE: return 2;
    default: return 3;
    }
}

std::string backslashed(XString &path)
{
    std::string s = path.getUtf8();
    for (char &c : s)
        if (c == '/')
            c = '\\';
    return s;
}

bool intoHandle(ZandrelHandle &h, ZandrelHandle *opened)
{
    if (!opened)
        return false;
    h.takeFrom(*opened);
    delete opened;
    return true;
}

ZandrelHandle *openDir(XString &path, uint32_t access, uint32_t share, int32_t &failKind, LogBase *log,
                       bool logHex)
{
    failKind = 0;
    std::string p = backslashed(path);
    if (p.empty())
        return nullptr;
    if (p.size() >= 260)
        p = _zdFilePath::longPath(p);
    uint32_t osError = 0;
    ZandrelHandle *h = CF::createFileHandle(p.c_str(), access, share, nullptr, ZD_OPEN_EXISTING,
                                            ZD_FILE_FLAG_BACKUP_SEMANTICS, nullptr, osError, log);
    if (!h && log) {
        failKind = failKindOf(osError);
        if (logHex)
            log->logDataHex32("WindowsError", osError);
    }
    return h;
}

} // namespace

ZandrelHandle *FileSys::openFileWin32(XString &path, bool read, bool write, bool exclusive, bool hidden, bool append,
                                      bool sanitize, int32_t &failKind, LogBase &log)
{
    failKind = 0;
    std::string p = backslashed(path);
    if (sanitize)
        p = _zdFilePath::sanitized(p, write, nullptr);
    if (p.empty()) {
        log.logError("openFileWin32: file path is empty.");
        return nullptr;
    }
    const uint32_t access = (read ? uint32_t(ZD_GENERIC_READ) : 0u) | (write ? uint32_t(ZD_GENERIC_WRITE) : 0u);
    const uint32_t share = (read && !exclusive) ? uint32_t(ZD_FILE_SHARE_READ | ZD_FILE_SHARE_WRITE) : 0u;
    const uint32_t disposition = (read && write) ? uint32_t(ZD_OPEN_ALWAYS) : uint32_t(write ? ZD_CREATE_ALWAYS : ZD_OPEN_EXISTING);
    const uint32_t attrs = hidden ? uint32_t(ZD_FILE_ATTRIBUTE_HIDDEN) : uint32_t(ZD_FILE_ATTRIBUTE_NORMAL);
    const std::string longForm = _zdFilePath::longPath(p);
    uint32_t osError = 0;
    ZandrelHandle *h =
        CF::createFileHandle(longForm.c_str(), access, share, nullptr, disposition, attrs, nullptr, osError, &log);
    if (!h) {
        // A read-only file that blocks the open loses its read-only attribute.
        XString plain;
        plain.setFromUtf8(p.c_str());
        uint32_t attributes = 0, attrError = 0;
        if (GetAttributes(plain, attributes, attrError, &log) && attributes != 0xFFFFFFFFu && (attributes & 0x1)
            && setAttributes(plain, attributes & ~uint32_t(0x1)))
            h = CF::createFileHandle(longForm.c_str(), access, share, nullptr, disposition, attrs, nullptr, osError,
                                     &log);
    }
    if (!h) {
        failKind = failKindOf(osError);
        log.logData("localWindowsFilePath", p.c_str());
        return nullptr;
    }
    if (append)
        h->seekToEnd(nullptr);
    return h;
}

#define ZD_LOG_OR_NULL(log) \
    LogNull nullLog;        \
    LogBase &useLog = log ? *log : nullLog

ZandrelHandle *FileSys::openForReadWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log)
{
    ZD_LOG_OR_NULL(log);
    return openFileWin32(path, true, false, false, false, false, sanitize, failKind, useLog);
}

ZandrelHandle *FileSys::openForWriteWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log)
{
    ZD_LOG_OR_NULL(log);
    return openFileWin32(path, false, true, true, false, false, sanitize, failKind, useLog);
}

ZandrelHandle *FileSys::openHiddenForWriteWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log)
{
    ZD_LOG_OR_NULL(log);
    return openFileWin32(path, false, true, true, true, false, sanitize, failKind, useLog);
}

ZandrelHandle *FileSys::openForReadWriteWin32(XString &path, bool exclusive, bool sanitize, int32_t &failKind,
                                              LogBase *log)
{
    ZD_LOG_OR_NULL(log);
    useLog.enterContext("openForReadWriteWin32", true);
    ZandrelHandle *h = openFileWin32(path, true, true, exclusive, false, false, sanitize, failKind, useLog);
    if (!h && failKind == 1) {
        PsdkWin32::sleepMs(25);
        useLog.logInfo("Retry after access was denied...");
        h = openFileWin32(path, true, true, exclusive, false, false, sanitize, failKind, useLog);
    }
    useLog.leaveContext();
    return h;
}

ZandrelHandle *FileSys::openForAppendWin32(XString &path, bool sanitize, int32_t &failKind, LogBase *log)
{
    ZD_LOG_OR_NULL(log);
    return openFileWin32(path, true, true, false, false, true, sanitize, failKind, useLog);
}

#undef ZD_LOG_OR_NULL

ZandrelHandle *FileSys::openDirForReadWin32(XString &path, int32_t &failKind, LogBase *log)
{
    return openDir(path, ZD_GENERIC_READ, ZD_FILE_SHARE_READ, failKind, log, true);
}

ZandrelHandle *FileSys::openDirForReadWriteWin32(XString &path, int32_t &failKind, LogBase *log)
{
    return openDir(path, ZD_GENERIC_READ | ZD_GENERIC_WRITE, ZD_FILE_SHARE_READ | ZD_FILE_SHARE_DELETE, failKind,
                   log, false);
}

bool FileSys::openForReadIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log)
{
    return intoHandle(h, openForReadWin32(path, true, failKind, log));
}

bool FileSys::openForWriteIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log)
{
    return intoHandle(h, openForWriteWin32(path, true, failKind, log));
}

bool FileSys::openHiddenForWriteIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log)
{
    return intoHandle(h, openHiddenForWriteWin32(path, true, failKind, log));
}

bool FileSys::openForReadWriteIntoHandle(ZandrelHandle &h, XString &path, bool exclusive, int32_t &failKind,
                                         LogBase *log)
{
    return intoHandle(h, openForReadWriteWin32(path, exclusive, true, failKind, log));
}

bool FileSys::openForAppendIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log)
{
    return intoHandle(h, openForAppendWin32(path, true, failKind, log));
}

bool FileSys::openDirForReadIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log)
{
    return intoHandle(h, openDirForReadWin32(path, failKind, log));
}

bool FileSys::openDirForReadWriteIntoHandle(ZandrelHandle &h, XString &path, int32_t &failKind, LogBase *log)
{
    return intoHandle(h, openDirForReadWriteWin32(path, failKind, log));
}
