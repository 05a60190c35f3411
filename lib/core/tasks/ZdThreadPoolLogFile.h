// The log of the thread pool's manager and of each worker. It keeps nothing in
// memory: while the process-wide thread-pool log path is set, each message is
// appended to that file as one line ("Thread N: ..." or "ThreadPool: ...").
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"

class _zdThreadPoolLogFile : public LogBase, public ZandrelCritSec {
public:
    bool logError(const char *text) override;
    bool logInfo(const char *text) override;
    bool logRawText(const char *text) override;
    bool logData(const char *tag, const char *value) override;

    // Index 0 writes a "ThreadPool:" line.
    void logLine(int32_t index, const char *text);
    void logNameValue(int32_t index, const char *name, const char *value);
    void logNameInt(int32_t index, const char *name, int32_t value);

    // The process-wide path; null or "" turns the file off.
    static void setLogFilePath(const char *pathUtf8);
    static void clearLogFilePath() { setLogFilePath(nullptr); }
};
