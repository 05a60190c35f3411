// A thread-safe list of byte strings packed into one text with an offset and
// a length per entry. Entries are only appended.
#pragma once

#include <cstdint>

#include "core/containers/ExtIntArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"

class _zdStringTable : public ZandrelObject, public ZandrelCritSec {
public:
    _zdStringTable() = default;
    ~_zdStringTable() override;

    static _zdStringTable *createNew();

    void clear();
    int32_t numStrings() const { return m_count; }
    bool reserve(uint32_t bytes, int32_t growthStep);
    // An empty string is refused unless allowEmpty.
    bool appendString(bool allowEmpty, const StringBuffer &s);
    bool appendBytes(bool allowEmpty, const char *bytes, uint32_t n);
    // Appends entry index to out; false for a bad index.
    bool getStringAt(int32_t index, StringBuffer &out);
    bool findFirstContained(const StringBuffer &text, bool caseSensitive, StringBuffer &out);
    bool appendAllCrlf(StringBuffer &out);
    // One entry per LF-ended line, trailing CR and LF removed.
    bool appendLines(const char *text);
    bool splitAndAppend(const char *text, char separator, bool honourQuotes, bool honourBackslash);
    // Lines longer than maxLineLen - 1 arrive as several entries.
    bool appendFromFile(int32_t maxLineLen, const char *charset, XString &path, LogBase &log);
    bool saveToFile(const char *charset, bool flag, XString &path, LogBase &log);

private:
    int32_t m_count = 0;
    StringBuffer m_text;
    ExtIntArray m_offsets;
    ExtIntArray m_lengths;
};
