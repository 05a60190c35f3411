#pragma once
// The sink that writes a file: opened fresh, at its end, or for appending; a
// reset recreates it; file times can be set afterwards.
#include <cstdio>

#include "core/strings/XString.h"
#include "core/objects/ZandrelCritSec.h"
#include "os/fs/ZandrelHandle.h"
#include "os/io/Output.h"

class UnixTime64;

class OutputFile : public _zdOutput, public ZandrelCritSec {
public:
    OutputFile();
    explicit OutputFile(const char *pathUtf8);
    // mode 1: a new file (an old one is removed); 2: created or kept, written at its
    // end; other: opened for appending.
    OutputFile(const char *pathUtf8, int32_t mode, bool &success, int32_t &failKind, LogBase &log);
    OutputFile(const char *pathUtf8, FILE *stream);
    OutputFile(const char *pathUtf8, ZandrelHandle &handle);
    ~OutputFile() override;

    static OutputFile *newOutputFile();
    static OutputFile *createNewFile(const char *pathUtf8, LogBase &log);
    static OutputFile *openForAppend(const char *pathUtf8, LogBase &log);
    static OutputFile *openAtEnd(const char *pathUtf8, LogBase &log);
    static OutputFile *createForWrite(const char *pathUtf8, bool hidden, int32_t &failKind, LogBase &log);

    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override;
    bool seekToEnd(LogBase &log) override { return m_handle.seekToEnd(&log); }
    bool seekAbsolute(int64_t position, LogBase &log) override { return m_handle.seekAbsolute(position, &log); }
    int64_t getPosition() override { return m_handle.currentPosition(nullptr); }
    bool resetOutput(LogBase &log) override;

    bool reopenNew(const char *pathUtf8, LogBase &log);
    void closeFile();
    bool truncateAt(int64_t size, LogBase &log);
    int64_t getFileSize64(LogBase &log);
    bool isOpen();
    bool setFileTime(const UnixTime64 &t, LogBase *log);
    bool setFileTimes(const UnixTime64 &creation, const UnixTime64 &lastAccess, const UnixTime64 &lastWrite,
                      LogBase *log);

private:
    bool createFresh(LogBase *log);

    ZandrelHandle m_handle;
    XString m_path;
    uint64_t m_bytesWritten = 0;
};
