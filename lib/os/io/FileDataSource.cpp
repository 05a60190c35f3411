#include "os/io/FileDataSource.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "os/fs/ZandrelHandle.h"
#include "os/time/UnixTime64.h"

#include <cstring>
#include <memory>
#include <new>

FileDataSource::~FileDataSource()
{
    closeFile();
    delete[] m_chunkBuffer;
}

bool FileDataSource::readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &eos, _zdIoParams &,
                               uint32_t, LogBase &log)
{
    CritSecExitor lock(this);
    numRead = 0;
    eos = false;
    if (!dest || maxCount == 0 || !m_handle)
        return false;
    const bool ok = m_handle->readBytes(dest, maxCount, numRead, eos, &log);
    m_eof = ok ? eos : true;
    return ok;
}

bool FileDataSource::_readSourceDb(DataBuffer &out, bool &eos, _zdIoParams &, uint32_t chunkHint, uint32_t,
                                   LogBase &log)
{
    CritSecExitor lock(this);
    eos = false;
    if (!m_handle)
        return false;
    uint32_t chunk = chunkHint == 0 ? 1 : (chunkHint > kChunkSize ? kChunkSize : chunkHint);
    if (!m_chunkBuffer) {
        m_chunkBuffer = new (std::nothrow) unsigned char[kChunkSize];
        if (!m_chunkBuffer)
            return false;
    }
    uint32_t n = 0;
    bool fileEof = false;
    if (!m_handle->readBytes(m_chunkBuffer, chunk, n, fileEof, &log)) {
        m_eof = true;
        return false;
    }
    m_eof = fileEof;
    eos = fileEof;
    return n == 0 || out.append(m_chunkBuffer, n);
}

bool FileDataSource::endOfStream()
{
    CritSecExitor lock(this);
    return !m_handle || m_eof;
}

bool FileDataSource::seekAbsolute(int64_t position, LogBase &log)
{
    CritSecExitor lock(this);
    if (!m_handle || !m_handle->seekAbsolute(position, &log))
        return false;
    m_eof = false;
    return true;
}

// A backward move reopens the file, so that a read after it starts on a fresh handle.
bool FileDataSource::seekRelative(int64_t offset, LogBase &log)
{
    CritSecExitor lock(this);
    if (!m_handle) {
        log.logError("Cannot fseek relative, file already closed.");
        return false;
    }
    if (!m_handle->seekRelative(offset, &log)) {
        log.logError("Failed to seek to relative offset in file");
        return false;
    }
    const int64_t pos = m_handle->currentPosition(&log);
    if (pos == -1)
        return false;
    if (offset < 0 && !m_path.isEmpty()) {
        delete m_handle;
        m_handle = nullptr;
        zandrel::StringBuffer path(m_path.getString());
        if (!openPathUnlocked(path.getString(), &log))
            return false;
        if (!m_handle->seekAbsolute(pos, &log))
            return false;
    }
    m_eof = false;
    return true;
}

int64_t FileDataSource::getPosition()
{
    CritSecExitor lock(this);
    return m_handle ? m_handle->currentPosition(nullptr) : -1;
}

void FileDataSource::rewindSource()
{
    CritSecExitor lock(this);
    LogNull nullLog;
    seekAbsolute(0, nullLog);
    m_eof = false;
}

bool FileDataSource::skipPastUint32(uint32_t value, LogBase &log)
{
    CritSecExitor lock(this);
    if (!m_handle)
        return false;
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[kCopyChunk]);
    if (!buf)
        return false;
    uint32_t have = 0;
    bool eof = false;
    if (!m_handle->readBytes(buf.get(), kCopyChunk, have, eof, &log) || have < 4)
        return false;
    for (;;) {
        for (uint32_t i = 0; i + 4 <= have; ++i) {
            const uint32_t w = uint32_t(buf[i]) | uint32_t(buf[i + 1]) << 8 | uint32_t(buf[i + 2]) << 16
                               | uint32_t(buf[i + 3]) << 24;
            if (w == value)
                return m_handle->seekRelative(-int64_t(have - (i + 4)), &log);
        }
        // The last three bytes may start a match that the next read completes.
        std::memmove(buf.get(), buf.get() + have - 3, 3);
        uint32_t got = 0;
        if (!m_handle->readBytes(buf.get() + 3, kCopyChunk - 3, got, eof, &log) || got == 0)
            return false;
        have = got + 3;
    }
}

bool FileDataSource::discardBytes(uint64_t count, _zdIoParams &, LogBase &log) { return seekRelative(int64_t(count), log); }

bool FileDataSource::openPathUnlocked(const char *pathUtf8, LogBase *log)
{
    XString path(pathUtf8);
    int32_t kind = 0;
    m_handle = FileSys::openForReadWin32(path, true, kind, log);
    return m_handle != nullptr;
}

bool FileDataSource::openFile(XString &path, LogBase &log)
{
    CritSecExitor lock(this);
    closeFile();
    if (!openPathUnlocked(path.getUtf8(), &log)) {
        log.logError("Failed to open file data source.");
        return false;
    }
    m_path.setString(path.getUtf8());
    return true;
}

bool FileDataSource::openFileUtf8(const char *path, LogBase &log)
{
    XString p(path ? path : "");
    return openFile(p, log);
}

void FileDataSource::closeFile()
{
    CritSecExitor lock(this);
    m_path.clear();
    delete m_handle;
    m_handle = nullptr;
}

int64_t FileDataSource::getFileSize64(LogBase &log)
{
    CritSecExitor lock(this);
    return m_handle ? m_handle->fileSize64(&log) : -1;
}

bool FileDataSource::getUnixPermissions(uint32_t &mode, LogBase &)
{
    CritSecExitor lock(this);
    const uint32_t attr = FileSys::getAttributesUtf8(m_path.getString());
    mode = (attr & 0x1) ? 0444 : 0644;
    return true;
}

bool FileDataSource::getLastModTime(ZandrelSysTime &out, LogBase &log)
{
    CritSecExitor lock(this);
    return m_handle && m_handle->getLastModSysTime(out, &log);
}

bool FileDataSource::getFileTimes(UnixTime64 &creation, UnixTime64 &lastAccess, UnixTime64 &lastWrite)
{
    CritSecExitor lock(this);
    return m_handle && m_handle->getFileTimes(creation, lastAccess, lastWrite);
}

int64_t FileDataSource::currentPositionUnlocked(LogBase &log) { return m_handle ? m_handle->currentPosition(&log) : -1; }

bool FileDataSource::seekAbsoluteUnlocked(int64_t position, LogBase &log)
{
    return m_handle && m_handle->seekAbsolute(position, &log);
}
