// DataBuffer: loading and saving files whole, in chunks, or as a header-plus-body file.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "os/fs/ZandrelHandle.h"

namespace {

bool openForRead(ZandrelHandle &file, const char *path, LogBase &log)
{
    XString xpath(path);
    int32_t failKind = 0;
    return FileSys::openForReadIntoHandle(file, xpath, failKind, &log);
}

// Reads exactly n bytes; false on a read error or a short read (numRead tells which).
bool readFully(ZandrelHandle &file, void *to, uint32_t n, uint32_t &numRead, LogBase &log)
{
    bool eof = false;
    numRead = 0;
    return file.readBytes(to, n, numRead, eof, &log) && numRead == n;
}

// Opens a header-plus-body file and reads its header into header (emptied
// first). fileSize and headerLen describe the file; false after logging.
bool readHeader(ZandrelHandle &file, const char *path, uint32_t maxHeader, const char *pathTag,
                const char *outOfMemory, DataBuffer &header, uint32_t &fileSize, uint32_t &headerLen, LogBase &log)
{
    if (!openForRead(file, path, log))
        return false;
    // A negative size marks a failure, so the cast to unsigned below loses nothing.
    const int32_t size = file.fileSize32(&log);
    if (size < 0)
        return false;
    fileSize = uint32_t(size);
    if (fileSize < 4) {
        log.logError("File is empty or too small");
        return false;
    }
    unsigned char lengthBytes[4];
    uint32_t numRead = 0;
    if (!readFully(file, lengthBytes, 4, numRead, log))
        return false;
    // The first four bytes hold the length of the whole header, themselves included: a value of 20
    // means that 16 header bytes follow. A value below 5 would leave no header bytes at all, and
    // one above fileSize would make the later body size, fileSize - headerLen, wrap around.
    headerLen = loadUint32(true, lengthBytes);
    if (headerLen < 5 || headerLen > maxHeader || headerLen > fileSize) {
        log.logError("Invalid header size");
        log.logData(pathTag, path);
        return false;
    }
    // The header is read into a scratch buffer first, so a failed read leaves the caller's header
    // as it was.
    DataBuffer scratch;
    unsigned char *room = scratch.getAppendPtr(headerLen - 4);
    if (!room) {
        log.logError(outOfMemory);
        return false;
    }
    if (!readFully(file, room, headerLen - 4, numRead, log)) {
        if (numRead != headerLen - 4)
            log.logError("Failed to read the entire header");
        log.logData(pathTag, path);
        return false;
    }
    // The room counts as content only now that every byte of it has been read.
    scratch.addToSize(headerLen - 4);
    header.clearData();
    return header.appendDb(scratch);
}

// Room for a file's n bytes in db's aligned read block, with `zeros` zero
// bytes after them; null without memory. The size is set once they are read.
unsigned char *readRoom(DataBuffer &db, uint32_t n, uint32_t zeros)
{
    // The sum is taken in 64 bits because it could wrap in 32 and pass as a small request: n =
    // 0xFFFFFFF0 with 32 zeros would ask for only 16 bytes.
    if (uint64_t(n) + zeros > UINT32_MAX || !db.ensureAlignedRoom(n + zeros))
        return nullptr;
    unsigned char *block = db.getDataAtCapacity(0);
    if (block)
        std::memset(block + n, 0, zeros);
    return block;
}

} // namespace

bool DataBuffer::saveToFile(const char *path, LogBase *log) const
{
    return FileSys::writeEntireFileUtf8(path, m_data, m_size, log);
}

bool DataBuffer::loadFile(const char *path, LogBase *log)
{
    XString xpath(path);
    LogNull nullLog;
    return loadFileX(xpath, log ? *log : nullLog);
}

bool DataBuffer::loadFileX(XString &path, LogBase &log)
{
    LogContextExitor ctx(log, "loadFileX");
    if (!checkMagic())
        return false;
    // The old content is given up before the file is opened, so a failed load does not bring it
    // back.
    releaseBlock();
    ZandrelHandle file;
    int32_t failKind = 0;
    if (!FileSys::openForReadIntoHandle(file, path, failKind, &log)) {
        log.logError("Failed to open for read.");
        return false;
    }
    const int64_t size = file.fileSize64(&log);
    if (size < 0) {
        log.logError("Failed to get file size.");
        return false;
    }
    // An empty file is a success and needs neither room nor a read.
    if (size == 0)
        return true;
    // m_size has 32 bits and 32 zero bytes must fit behind the content, so the largest file
    // accepted has 2^32 - 33 bytes. This also makes the cast below exact.
    if (size >= int64_t(0x100000000LL) - 32) {
        log.logError("Out of memory for data buffer");
        log.logDataInt64("fileSize", size);
        return false;
    }
    const uint32_t n = uint32_t(size);
    // The 32 zero bytes lie behind the content and are not counted in m_size.
    unsigned char *block = readRoom(*this, n, 32);
    if (!block) {
        log.logError("Out of memory");
        log.logDataInt64("fileSize", size);
        return false;
    }
    uint32_t numRead = 0;
    bool eof = false;
    // The working directory is logged with this failure because a relative path is resolved
    // against it.
    if (!file.readBytes(block, n, numRead, eof, &log)) {
        log.logDataXString("path", path);
        char cwd[PATH_MAX];
        log.logData("current_dir", getcwd(cwd, sizeof cwd) ? cwd : "");
        return false;
    }
    // A file that shrinks after its size was taken gives a short read, which fails the load.
    // m_size is set only after this check, so a partly filled block is not taken for content.
    if (numRead != n) {
        log.logDataInt64("fileSize", size);
        log.logDataUint32("numBytesRead", numRead);
        log.logError("Failed to read the entire file (2)");
        return false;
    }
    m_size = n;
    return true;
}

// Replaces the content with up to n bytes from offset. A chunk that reaches past the end of the
// file is cut short and still succeeds, but an offset at or beyond the end fails.
bool DataBuffer::loadFileChunk(const char *path, int64_t offset, uint32_t n, LogBase &log)
{
    LogContextExitor ctx(log, "loadFileChunk");
    if (!path || offset < 0 || n == 0 || !checkMagic())
        return false;
    releaseBlock();
    ZandrelHandle file;
    if (!openForRead(file, path, log))
        return false;
    const int64_t size = file.fileSize64(&log);
    if (size < 0 || offset >= size)
        return false;
    // With size 1000, offset 900 and n 200, count is 100. The comparison is made in 64 bits, so
    // the remainder is narrowed only when it is known to be below n.
    const uint32_t count = size - offset < int64_t(n) ? uint32_t(size - offset) : n;
    // Unlike the whole-file load, a chunk gets no zero bytes behind it.
    unsigned char *block = readRoom(*this, count, 0);
    if (!block)
        return false;
    uint32_t numRead = 0;
    // The seek is left out for offset 0, where a newly opened file already stands.
    if ((offset && !file.seekAbsolute(offset, &log)) || !readFully(file, block, count, numRead, log)) {
        releaseBlock();
        return false;
    }
    m_size = count;
    return true;
}

// Splits a file into header, which receives the header without its four length bytes, and this
// buffer, which receives the rest. header is filled before the body is read, so it holds the new
// header even when the body then fails.
bool DataBuffer::loadFileWithHeader(const char *path, DataBuffer &header, uint32_t maxHeader, LogBase *log)
{
    LogNull nullLog;
    LogBase &lg = log ? *log : nullLog;
    if (!checkMagic())
        return false;
    releaseBlock();
    ZandrelHandle file;
    uint32_t fileSize = 0, headerLen = 0;
    if (!readHeader(file, path, maxHeader, "path", "Out of memory for header.", header, fileSize, headerLen, lg))
        return false;
    // Cannot wrap, as readHeader has checked headerLen against fileSize; 100 bytes with a header
    // length of 20 leave a body of 80.
    const uint32_t body = fileSize - headerLen;
    unsigned char *block = readRoom(*this, body, 4);
    if (!block) {
        lg.logError("Out of memory reading file after header");
        return false;
    }
    uint32_t numRead = 0;
    // readHeader left the file position just behind the header, so the body is read without a
    // seek.
    if (!readFully(file, block, body, numRead, lg)) {
        if (numRead != body)
            lg.logError("Failed to read the entire file (1)");
        lg.logData("path", path);
        return false;
    }
    m_size = body;
    return true;
}

// Appends the header, without its length bytes, to what this buffer already holds; the other
// loaders release the old content first.
bool DataBuffer::loadFileHeader(const char *path, uint32_t maxHeader, LogBase *log)
{
    LogNull nullLog;
    LogBase &lg = log ? *log : nullLog;
    if (!checkMagic())
        return false;
    ZandrelHandle file;
    uint32_t fileSize = 0, headerLen = 0;
    DataBuffer header;
    return readHeader(file, path, maxHeader, "filePath", "Out of memory loading header.", header, fileSize,
                      headerLen, lg) &&
           appendDb(header);
}
