// A logger that writes each line at once, time-stamped and indented, to a log
// file (and to a memory copy when that is on) instead of keeping an entry
// tree. A context's name is written only when something is logged inside it,
// so contexts in which nothing happened leave no trace.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelCritSec.h"

class ZandrelLog : public LogBase, public ZandrelCritSec {
public:
    ZandrelLog();

    bool logError(const char *text) override { return writeLine(text, nullptr); }
    bool logInfo(const char *text) override { return writeLine(text, nullptr); }
    bool logRawText(const char *text) override { return writeLine(text, nullptr); }
    bool logData(const char *tag, const char *value) override { return writeLine(tag, value ? value : ""); }
    // The name waits until a line is logged inside the context.
    bool enterContext(const char *name, bool flag) override;
    bool leaveContext() override;

    bool logDataInt(const char *tag, int32_t value);
    // Another log's text rendering, trimmed, as one line.
    bool logLogText(LogBase &other);

    // An empty path turns the file off.
    void setLogFilePath(const char *path);
    void getLogFilePath(StringBuffer &out);
    void setKeepInMemory(bool keep);
    void getMemoryText(StringBuffer &out);
    // Empties the memory copy and the pending contexts, depth 0, then writes the header (when not blank).
    bool reset(const char *header);
    int32_t depth() const { return m_depth; }

private:
    // The line is the prefix, first, ": " and second when second is given, CR LF.
    bool writeLine(const char *first, const char *second);
    bool appendPrefix(StringBuffer &line) const;
    void writeToFile(const StringBuffer &line) const;

    int32_t m_depth = 0;
    StringBuffer m_memory;
    StringBuffer m_path;
    bool m_fileOn = false;
    ExtPtrArraySb m_pending;
    bool m_keepInMemory = false;
};
