/*
 * Offers whole-file operations on paths: attribute and existence queries, sizes, times, writing,
 * appending and copying. Attribute calls go through filestat, while the others open a
 * ZandrelHandle and work on that. XString queries expand the path with longPath first, whereas the
 * Utf8 attribute calls translate it as given. Failures come back as false, zero or an all-ones
 * attribute value, and where a log is passed the details go there. Range copies run through
 * copyHandleData, which alternates readIntoDataBuffer and writeBuffer.
 */
#include "os/fs/FileSys.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/CF.h"
#include "os/fs/FilePath.h"
#include "os/fs/FileStat.h"
#include "os/fs/OsPath.h"
#include "os/fs/ZandrelHandle.h"
#include "os/io/ProgressBridge.h"
#include "os/time/UnixTime64.h"
#include "platform/win32/LastError.h"

#include <memory>
#include <string>

namespace {

// Attributes of a path given as the OS is asked (translated, no other change).
bool rawAttributes(const char *path, uint32_t &attributes)
{
    std::string osPath;
    // The order matters: a null path stops before translation, and a failed translation before
    // stat.
    return path && toOsPathOrFail(path, osPath) && filestat::attributesOfPath(osPath, attributes);
}

// The caller owns the returned handle, which is null when the open fails.
ZandrelHandle *openForTimes(XString &path)
{
    uint32_t osError = 0;
    // ZD_OPEN_EXISTING keeps a time change from creating a missing file, and the backup-semantics
    // flag is what Win32 requires for opening a directory.
    return CF::createFileHandle(path.getUtf8(), ZD_GENERIC_READ | ZD_GENERIC_WRITE,
                                ZD_FILE_SHARE_READ | ZD_FILE_SHARE_DELETE, nullptr, ZD_OPEN_EXISTING,
                                ZD_FILE_FLAG_BACKUP_SEMANTICS, nullptr, osError, nullptr);
}

} // namespace

bool FileSys::GetAttributes(XString &path, uint32_t &attributes, uint32_t &osError, LogBase *log)
{
    // All ones marks invalid attributes, so a caller that ignores the return value does not
    // mistake them for real bits.
    attributes = 0xFFFFFFFFu;
    osError = 0;
    if (path.isEmpty()) {
        if (log)
            log->logError("GetAttributes: filename is empty");
        return false;
    }
    std::string osPath;
    if (!toOsPathOrFail(_zdFilePath::longPath(path.getUtf8()), osPath)
        || !filestat::attributesOfPath(osPath, attributes)) {
        attributes = 0xFFFFFFFFu;
        // The failing call left its reason in the thread's last error. Read it before any other
        // call that might change it.
        osError = win32::GetLastError();
        return false;
    }
    return true;
}

bool FileSys::isDirectory(XString &path, bool &couldNotCheck, LogBase *log)
{
    couldNotCheck = false;
    uint32_t attributes = 0, osError = 0;
    if (!GetAttributes(path, attributes, osError, log)) {
        // Any failed query lands here, a missing path included, so false means "not a directory"
        // only while couldNotCheck is false.
        couldNotCheck = true;
        return false;
    }
    return attributes & filestat::ATTR_DIRECTORY;
}

// Has three outcomes: true, false, and true with couldNotCheck set when the query failed for a
// reason that does not prove absence. An empty path is simply absent.
bool FileSys::fileExists(XString &path, bool &couldNotCheck, LogBase *log)
{
    couldNotCheck = false;
    if (path.isEmpty())
        return false;
    uint32_t attributes = 0, osError = 0;
    // The log is withheld here because the error is logged below.
    if (GetAttributes(path, attributes, osError, nullptr))
        return true;
    if (log)
        log->logWindowsError(osError);
    if (osError == win32::ERROR_FILE_NOT_FOUND_CODE || osError == win32::ERROR_PATH_NOT_FOUND_CODE
        || osError == win32::ERROR_NOT_READY_CODE)
        return false;
    // An error such as denied access says nothing about absence, so the file is assumed to exist
    // and the doubt is flagged.
    couldNotCheck = true;
    return true;
}

// The couldNotCheck flag is dropped, so true can also mean that the check failed.
bool FileSys::fileExistsUtf8(const char *path, LogBase *log)
{
    XString p(path ? path : "");
    bool couldNotCheck = false;
    return fileExists(p, couldNotCheck, log);
}

bool FileSys::setAttributes(XString &path, uint32_t attributes)
{
    std::string osPath;
    // The path is cleaned first, reserved names included, so "con.txt" addresses "_con.txt".
    // setAttributesUtf8 uses the path as given.
    std::string p = _zdFilePath::sanitized(path.getUtf8(), true, nullptr);
    return toOsPathOrFail(_zdFilePath::longPath(p), osPath) && filestat::setAttributesOfPath(osPath, attributes);
}

bool FileSys::setAttributesUtf8(const char *path, uint32_t attributes)
{
    std::string osPath;
    return path && toOsPathOrFail(path, osPath) && filestat::setAttributesOfPath(osPath, attributes);
}

// Returns all ones on failure; callers must test for that before testing bits, since every bit
// would appear set.
uint32_t FileSys::getAttributesUtf8(const char *path)
{
    uint32_t attributes = 0;
    return rawAttributes(path, attributes) ? attributes : 0xFFFFFFFFu;
}

// Builds a mode from the attribute bits instead of reading the real one: a file with mode 0600 is
// reported as 0644. On failure success is false and the value is a plain 0644.
uint32_t FileSys::getUnixPermissions(XString &path, bool &success)
{
    const uint32_t attr = getAttributesUtf8(path.getUtf8());
    success = attr != 0xFFFFFFFFu;
    if (!success)
        return 0644;
    const bool ro = attr & filestat::ATTR_READONLY;
    if (attr & filestat::ATTR_DIRECTORY)
        return ro ? 0555 : 0755;
    return ro ? 0444 : 0644;
}

bool FileSys::setPermissionsUtf8(const char *path, uint32_t mode)
{
    const uint32_t attr = getAttributesUtf8(path);
    if (attr == 0xFFFFFFFFu)
        return false;
    // Only the owner's write bit, 0x80 or octal 0200, is considered: 0644 clears read-only, 0444
    // sets it, and the rest of the mode has no effect.
    const uint32_t wanted = (mode & 0x80) ? (attr & ~uint32_t(filestat::ATTR_READONLY)) : (attr | filestat::ATTR_READONLY);
    // When the read-only state already matches, nothing is written.
    return wanted == attr || setAttributesUtf8(path, wanted);
}

// Answers by actually opening the file, so permissions and sharing are tested as a real read would
// meet them.
bool FileSys::canOpenForRead(XString &path, LogBase *log)
{
    ZandrelHandle h;
    int32_t kind = 0;
    return openForReadIntoHandle(h, path, kind, log);
}

uint32_t FileSys::fileSize32(XString &path, LogBase *log, bool &success)
{
    int64_t size = fileSize64(path, log, success);
    return success ? uint32_t(size) : 0;
}

uint32_t FileSys::fileSize32Utf8(const char *path, LogBase *log, bool &success)
{
    XString p(path ? path : "");
    return fileSize32(p, log, success);
}

// An empty file and a failure both return 0, and only success tells them apart. The size comes
// from an open handle, so the file must be readable.
int64_t FileSys::fileSize64(XString &path, LogBase *log, bool &success)
{
    success = false;
    int32_t kind = 0;
    std::unique_ptr<ZandrelHandle> h(openForReadWin32(path, true, kind, log));
    if (!h)
        return 0;
    const int64_t size = h->fileSize64(log);
    if (size < 0)
        return 0;
    success = true;
    return size;
}

int64_t FileSys::fileSizeUtf8(const char *path, LogBase *log, bool &success)
{
    XString p(path ? path : "");
    return fileSize64(p, log, success);
}

// Directories need their own open call. If the directory check itself fails, the file open is
// tried and reports the error to the log. The caller owns the handle.
ZandrelHandle *FileSys::openForTimeQuery(XString &path, LogBase *log)
{
    bool couldNotCheck = false;
    int32_t kind = 0;
    if (isDirectory(path, couldNotCheck, nullptr))
        return openDirForReadWin32(path, kind, log);
    return openForReadWin32(path, true, kind, log);
}

bool FileSys::getCreateTime(XString &path, UnixTime64 &out, LogBase *log)
{
    std::unique_ptr<ZandrelHandle> h(openForTimeQuery(path, log));
    return h && h->getCreateTime(out, log);
}

bool FileSys::getLastModTime(XString &path, UnixTime64 &out, LogBase *log)
{
    std::unique_ptr<ZandrelHandle> h(openForTimeQuery(path, log));
    return h && h->getLastModTime(out, log);
}

uint32_t FileSys::getLastModUnixTime(XString &path, LogBase *log)
{
    UnixTime64 t;
    // Zero stands for failure, so it cannot be told apart from a file dated at the Unix epoch.
    return getLastModTime(path, t, log) ? t.getLow32() : 0;
}

bool FileSys::setFileTime(XString &path, const UnixTime64 &t, LogBase *log)
{
    std::unique_ptr<ZandrelHandle> h(openForTimes(path));
    return h && h->setFileTime(t, log);
}

bool FileSys::setFileTimes(XString &path, const UnixTime64 &creation, const UnixTime64 &lastAccess,
                           const UnixTime64 &lastWrite, LogBase *log)
{
    std::unique_ptr<ZandrelHandle> h(openForTimes(path));
    return h && h->setFileTimes(creation, lastAccess, lastWrite, log);
}

// The file is opened for writing even when there is no data, and that case succeeds with nothing
// written.
bool FileSys::writeEntireFile(XString &path, const void *data, uint32_t size, LogBase *log)
{
    if (path.isEmpty())
        return false;
    ZandrelHandle h;
    int32_t kind = 0;
    if (!openForWriteIntoHandle(h, path, kind, log)) {
        if (log) {
            log->logDataXString("filename", path);
            log->logError("Failed to write complete file (7)");
        }
        return false;
    }
    if (data && size && !h.writeBytes(data, size, nullptr, log)) {
        if (log) {
            log->logDataXString("filename", path);
            log->logError("Failed to write complete file (1)");
        }
        return false;
    }
    return true;
}

bool FileSys::writeEntireFileUtf8(const char *path, const void *data, uint32_t size, LogBase *log)
{
    XString p(path ? path : "");
    return writeEntireFile(p, data, size, log);
}

bool FileSys::writeDataBufferUtf8(const char *path, const DataBuffer &db, LogBase *log)
{
    return writeEntireFileUtf8(path, db.getData(), db.getSize(), log);
}

bool FileSys::appendToFile(XString &path, const void *data, uint32_t size, LogBase *log)
{
    // Returns before the open, so an empty append neither creates nor touches the file.
    if (!data || size == 0)
        return true;
    ZandrelHandle h;
    int32_t kind = 0;
    // The seek must succeed before anything is written, otherwise the new bytes could land on
    // existing content.
    if (!openForReadWriteIntoHandle(h, path, false, kind, log) || !h.seekToEnd(log))
        return false;
    if (!h.writeBytes(data, size, nullptr, log)) {
        if (log) {
            log->logDataXString("filename", path);
            log->logError("Failed to write complete file (2)");
        }
        return false;
    }
    return true;
}

// Header and data go through one handle in sequence, so the data starts right after the header.
// Either part may be null or empty and is then skipped.
bool FileSys::writeFileWithHeader(XString &path, const void *header, uint32_t headerSize, const void *data,
                                  uint32_t dataSize, LogBase *log)
{
    if (path.isEmpty())
        return false;
    ZandrelHandle h;
    int32_t kind = 0;
    if (!openForWriteIntoHandle(h, path, kind, log))
        return false;
    if (header && headerSize && !h.writeBytes(header, headerSize, nullptr, log)) {
        if (log)
            log->logError("Failed to write header");
        return false;
    }
    if (data && dataSize && !h.writeBytes(data, dataSize, nullptr, log)) {
        if (log)
            log->logError("Failed to write file data after header.");
        return false;
    }
    return true;
}

// Null data with a nonzero size is a failure here, whereas writeToOpenHandle treats it as nothing
// to do.
bool FileSys::writeBuffer(ZandrelHandle &h, const void *data, uint32_t size, LogBase *log)
{
    if (size == 0)
        return true;
    return data && h.writeBytes(data, size, nullptr, log);
}

bool FileSys::writeToOpenHandle(ZandrelHandle &h, const void *data, uint32_t size, LogBase *log)
{
    if (!data || size == 0)
        return true;
    if (!h.isHandleOpen()) {
        if (log)
            log->logError("File not open");
        return false;
    }
    return h.writeBytes(data, size, nullptr, log);
}

// A short read still returns true, with the buffer sized to what arrived. Callers that need the
// full amount must compare sizes, as copyHandleData does.
bool FileSys::readIntoDataBuffer(ZandrelHandle &h, uint32_t size, DataBuffer &out, LogBase *log)
{
    out.clearData();
    // The read writes straight into the buffer's storage, so the room must exist beforehand, and
    // the size is set only once the count is known.
    if (!out.ensureAlignedRoom(size)) {
        if (log)
            log->logMemoryFailure(1063, int32_t(size));
        return false;
    }
    uint32_t got = 0;
    bool eof = false;
    if (!h.readBytes(out.getData(), size, got, eof, log))
        return false;
    out.setSize(got);
    return true;
}

// Copies from the current position of each handle, in pieces: a count of 150000 moves 60000, 60000
// and 30000 bytes. A count of zero or less copies nothing and succeeds.
bool FileSys::copyHandleData(ZandrelHandle &src, ZandrelHandle &dst, int64_t count, bool checkAbort,
                             ProgressMonitor *pm, LogBase *log)
{
    if (!src.isHandleOpen() || !dst.isHandleOpen())
        return false;
    // The helpers below need a log object, so a null log is replaced by one that stands in for it.
    LogNull nullLog;
    LogBase &useLog = log ? *log : nullLog;
    DataBuffer buf;
    while (count > 0) {
        // The comparison is made in 64 bits before the cast, so a large count is not truncated.
        const uint32_t chunk = count < 60000 ? uint32_t(count) : 60000u;
        if (!readIntoDataBuffer(src, chunk, buf, &useLog) || !writeBuffer(dst, buf.getData(), buf.getSize(), &useLog))
            return false;
        // A source that ends early is a short copy, not a success.
        if (buf.getSize() < chunk) {
            // The bytes that did arrive have already been written to dst at this point.
            useLog.logError("Source ended before the requested amount was copied.");
            return false;
        }
        // Checked after each piece, so an abort leaves the pieces written so far in dst, and an
        // abort seen after the last piece still returns false.
        if (checkAbort && pm && progressAbortCheck(pm, useLog)) {
            useLog.logError("Copy file data aborted by application.");
            return false;
        }
        count -= chunk;
    }
    return true;
}

// The destination is tested before the source is opened. It stays open afterwards and belongs to
// the caller.
bool FileSys::copyFileRangeToHandle(XString &path, int64_t offset, int64_t count, ZandrelHandle &dst, bool checkAbort,
                                    ProgressMonitor *pm, LogBase *log)
{
    if (!dst.isHandleOpen())
        return false;
    int32_t kind = 0;
    std::unique_ptr<ZandrelHandle> src(openForReadWin32(path, true, kind, log));
    if (!src)
        return false;
    if (offset != 0 && !src->seekAbsolute(offset, log))
        return false;
    const bool ok = copyHandleData(*src, dst, count, checkAbort, pm, log);
    // The result is saved before the close, and passing get() leaves the handle object owned by
    // the unique_ptr.
    CF::closeFileHandle(src.get(), nullptr);
    return ok;
}
