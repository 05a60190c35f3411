// The object log's entry tree with its stack of open contexts: index 0 is the
// root context, the last item the current one. The root owns the tree.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"

class LogEntry2;

class _zdErrorLog : public ZandrelObject {
public:
    // Starts with the untimed root context "ZandrelLog".
    _zdErrorLog();
    ~_zdErrorLog() override;

    // A new tree, or null when memory runs out.
    static _zdErrorLog *createNew();

    // Replaces the tree with a new untimed root context of that name.
    void reset(const char *name);
    void enterContext(const char *name, bool timed);
    // Closes the current context (never the root); returns its milliseconds.
    uint32_t leaveContext(bool timed);
    void addError(const char *text);
    void addInfo(const char *text);
    void addRawText(const char *text);
    void addData(const char *tag, const char *value);

    void renderXml(StringBuffer &out) const;
    void renderHtml(StringBuffer &out) const;
    void renderText(StringBuffer &out) const;
    // Reports every stacked entry that is not marked stored and live.
    void checkStack() const;

private:
    LogEntry2 *root() const;
    LogEntry2 *current() const;
    void pushRoot(const char *name);
    void deleteRoot();
    void addToCurrent(LogEntry2 *entry);

    ExtPtrArray m_stack;
};
