// One node of the object log's tree: a named context with children, or an
// error, information line, raw XML fragment or tagged data item.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class ExtPtrArray;

class LogEntry2 : public ZandrelObject {
public:
    enum Kind : char { Context = 'C', Error = 'E', Info = 'I', RawXml = 'X', Data = 'T' };
    // A context takes no more children than this; further entries are dropped.
    static constexpr int32_t kMaxChildren = 10000;

    LogEntry2() = default;
    ~LogEntry2() override;
    LogEntry2(const LogEntry2 &) = delete;
    LogEntry2 &operator=(const LogEntry2 &) = delete;

    // New entries, not yet stored anywhere; null when memory runs out.
    static LogEntry2 *createContext(const char *name, bool timed);
    static LogEntry2 *createText(Kind kind, const char *text);
    static LogEntry2 *createData(const char *tag, const char *value);

    bool isLive() const;
    bool isContext() const { return m_kind == Context; }
    bool canTakeChild() const;
    int32_t numChildren() const;
    // Stores an entry not yet stored elsewhere as the last child; false otherwise.
    bool addChild(LogEntry2 *child);
    LogEntry2 *lastChild() const;
    // Removes and deletes the last child.
    void deleteLastChild();

    // Ends the timing of an open timed context; returns its milliseconds.
    uint32_t stopTimer(bool timed);

    // Whether a parent or the context stack holds the entry.
    bool isStored() const { return m_ownership == 's'; }
    void markStored() { m_ownership = 's'; }
    void markUnstored() { m_ownership = 'o'; }

    void renderXml(StringBuffer &out, int level) const;
    void renderHtml(StringBuffer &out) const;
    void renderText(StringBuffer &out, int level) const;

private:
    bool checkLive() const;
    bool hasStrings() const;
    // "tag: " before a data item's value in the HTML and text forms.
    void appendDataTag(StringBuffer &out) const;
    uint32_t shownMs() const { return m_timing ? 0 : m_ms; }

    ExtPtrArray *m_children = nullptr;
    // The start tick while a timed context is open, its elapsed time after.
    uint32_t m_ms = 0;
    char m_ownership = 'o';
    char m_marker = 'i';
    char m_kind = Info;
    // Set while a timed context is open, so that no start tick shows as a duration.
    bool m_timing = false;
    StringBuffer *m_name = nullptr;
    StringBuffer *m_text = nullptr;
};
