// The object log every implementation object owns: an entry tree under its
// own lock, rendered as XML, HTML or indented text, with an optional debug
// log file that receives each line as it is logged.
#pragma once

#include <cstdint>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "core/objects/ZandrelCritSec.h"

class _zdErrorLog;

class _zdLogger : public LogBase, public ZandrelCritSec {
public:
    _zdLogger();
    ~_zdLogger() override;

    void getXml(StringBuffer &out) override;
    void getHtml(StringBuffer &out) override;
    void getText(StringBuffer &out) override;
    bool saveXml(void *reserved, const char *pathUtf8) override;
    bool logError(const char *text) override;
    bool logInfo(const char *text) override;
    bool logRawText(const char *text) override;
    bool clearLog() override;
    bool enterContext(const char *name, bool flag) override;
    bool leaveContext() override;
    // The tag is trimmed and its blanks become '_'; an empty tag logs nothing (false).
    bool logData(const char *tag, const char *value) override;

    // An empty path ends debug logging.
    void setDebugLogPath(const XString &path);
    // Clears out when there is no debug log file.
    void getDebugLogPath(XString &out);
    // Drops this log's tree and moves the other's here, leaving the other without one.
    void takeEntries(_zdLogger &other);

private:
    bool ensureTree();
    // Empties out, then renders the tree into it in one of its forms, under the lock.
    void renderInto(StringBuffer &out, void (_zdErrorLog::*form)(StringBuffer &) const);
    bool logTextEntry(char kind, const char *text);
    // Appends one line to the debug log file, indented four blanks per depth.
    void writeDebugLine(const char *first, const char *second, const char *suffix);

    _zdErrorLog *m_errLog = nullptr;
    int32_t m_depth = 0;
    XString *m_debugLogPath = nullptr;
    XString m_name;
};
