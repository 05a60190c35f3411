#pragma once
// A byte source over a file opened for shared reading; every operation but the
// two unlocked ones holds the object's lock, so two threads may share it.
#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelCritSec.h"
#include "os/io/DataSource.h"

class UnixTime64;
class XString;
class ZandrelHandle;
class ZandrelSysTime;

class FileDataSource : public DataSource, public ZandrelCritSec {
public:
    static constexpr uint32_t kChunkSize = 65536;

    FileDataSource() = default;
    ~FileDataSource() override;

    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream,
                   _zdIoParams &params, uint32_t waitMs, LogBase &log) override;
    bool _readSourceDb(DataBuffer &out, bool &endOfStream, _zdIoParams &params, uint32_t chunkHint,
                       uint32_t waitMs, LogBase &log) override;
    bool endOfStream() override;
    bool seekAbsolute(int64_t position, LogBase &log) override;
    bool seekRelative(int64_t offset, LogBase &log) override;
    int64_t getPosition() override;
    void rewindSource() override;
    bool skipPastUint32(uint32_t value, LogBase &log) override;
    bool discardBytes(uint64_t count, _zdIoParams &params, LogBase &log) override;

    bool openFile(XString &path, LogBase &log);
    bool openFileUtf8(const char *path, LogBase &log);
    void closeFile();
    int64_t getFileSize64(LogBase &log);
    bool getUnixPermissions(uint32_t &mode, LogBase &log);
    bool getLastModTime(ZandrelSysTime &out, LogBase &log);
    bool getFileTimes(UnixTime64 &creation, UnixTime64 &lastAccess, UnixTime64 &lastWrite);
    int64_t currentPositionUnlocked(LogBase &log);
    bool seekAbsoluteUnlocked(int64_t position, LogBase &log);

private:
    bool openPathUnlocked(const char *pathUtf8, LogBase *log);

    unsigned char *m_chunkBuffer = nullptr;
    bool m_eof = false;
    ZandrelHandle *m_handle = nullptr;
    zandrel::StringBuffer m_path;
};
