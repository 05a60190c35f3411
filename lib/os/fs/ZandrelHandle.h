#pragma once
// Holder of one open file: a descriptor that the library opened, or a C stdio
// stream that a caller opened. The descriptor is used when there is one.
#include <cstdint>
#include <cstdio>

class LogBase;
class UnixTime64;
class ZandrelSysTime;

class ZandrelHandle {
public:
    static constexpr uint32_t kReadPiece = 0x10000;
    static constexpr uint64_t kWritePiece = 10000000;

    ZandrelHandle() = default;
    virtual ~ZandrelHandle() { closeHandle(); }
    ZandrelHandle(const ZandrelHandle &) = delete;
    ZandrelHandle &operator=(const ZandrelHandle &) = delete;

    static ZandrelHandle *createNew();

    bool isHandleOpen() const { return m_fd != -1 || m_stream; }
    void closeHandle();
    void closeHandle(LogBase &log);
    void logHandle(LogBase &log) const;
    void takeFrom(ZandrelHandle &other);
    void setOsHandle(int fd);
    void setStdioFile(FILE *stream);
    int osHandle() const { return m_fd; }

    bool seekToEnd(LogBase *log);
    bool seekAbsolute(int64_t position, LogBase *log);
    bool seekRelative(int64_t distance, LogBase *log);
    int64_t currentPosition(LogBase *log);
    int32_t currentPosition32(LogBase *log);
    bool truncateAt(int64_t position, LogBase *log);
    int32_t fileSize32(LogBase *log);
    int64_t fileSize64(LogBase *log);

    bool readBytes(void *buffer, uint32_t count, uint32_t &numRead, bool &eof, LogBase *log);
    bool readChunk(void *buffer, uint32_t count, uint32_t &numRead, bool &eof, LogBase *log);
    bool writeBytes(const void *data, uint64_t count, uint64_t *numWritten, LogBase *log);

    bool getCreateTime(UnixTime64 &out, LogBase *log);
    bool getLastModTime(UnixTime64 &out, LogBase *log);
    bool getLastModSysTime(ZandrelSysTime &out, LogBase *log);
    bool getFileTimes(UnixTime64 &creation, UnixTime64 &lastAccess, UnixTime64 &lastWrite);
    // The instants are stored as given (no daylight-saving shift). Creation time has
    // no POSIX setter and is left as it is.
    bool setFileTime(const UnixTime64 &t, LogBase *log);
    bool setFileTimes(const UnixTime64 &creation, const UnixTime64 &lastAccess, const UnixTime64 &lastWrite,
                      LogBase *log);

    // The same with a log that is always given.
    bool seekToEnd(LogBase &log) { return seekToEnd(&log); }
    bool seekAbsolute(int64_t position, LogBase &log) { return seekAbsolute(position, &log); }
    bool seekRelative(int64_t distance, LogBase &log) { return seekRelative(distance, &log); }
    int64_t currentPosition(LogBase &log) { return currentPosition(&log); }
    bool truncateAt(int64_t position, LogBase &log) { return truncateAt(position, &log); }
    int64_t fileSize64(LogBase &log) { return fileSize64(&log); }
    bool readBytes(void *buffer, uint32_t count, uint32_t &numRead, bool &eof, LogBase &log)
    {
        return readBytes(buffer, count, numRead, eof, &log);
    }
    bool writeBytes(const void *data, uint64_t count, uint64_t *numWritten, LogBase &log)
    {
        return writeBytes(data, count, numWritten, &log);
    }

private:
    bool setTimes(const UnixTime64 *lastAccess, const UnixTime64 *lastWrite, const char *notOpenMessage,
                  LogBase *log);

    FILE *m_stream = nullptr;
    int m_fd = -1;
};
