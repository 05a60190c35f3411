// Named pieces of binary data (the bytes of each protocol message, say)
// collected under a lock and rendered on request as hex or as C-style escaped
// text in lines of 80 columns. The renderers and the parser of the escaped
// form are also used on their own. The object is its own lock.
#pragma once

#include <cstdint>

#include "core/containers/ExtIntArray.h"
#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/containers/ZdHashMap.h"

class DataBuffer;
class XString;

class DataLog : public ZandrelCritSec {
public:
    static constexpr uint32_t kRenderWidth = 80;

    DataLog();
    ~DataLog() override;

    // Records a copy of bytes[offset, n) under the name (null as "unnamed");
    // nothing when offset is not below n.
    void addItem(const char *name, const unsigned char *bytes, uint32_t n, uint32_t offset);
    void addItem(const char *name, const DataBuffer &bytes, uint32_t offset);
    void addItem(const char *name, const DataBuffer &bytes) { addItem(name, bytes, 0); }
    void clearItems();
    // Appends every non-empty item: CR LF, its name, ": " and its bytes, as hex
    // for the encoding name "hex" (any case), else escaped; then CR LF.
    void render(const char *encodingName, XString &out);

    // Escaped text with the line break CR LF TAB after a LF and whenever a line reaches the width.
    static void escapeRender(const DataBuffer &bytes, XString &out, uint32_t width);
    // Escaped text without line breaks; printable bytes, blanks, CR, LF and tab as they are.
    static void escapeRaw(const DataBuffer &bytes, XString &out);
    static void hexRender(const DataBuffer &bytes, XString &out, uint32_t width);
    // Appends the bytes an escaped text stands for. CR, LF and blanks are
    // skipped, and so is the tab that continues a rendered line after its break.
    static void parseEscaped(XString &text, DataBuffer &out);

private:
    int32_t idOfName(const char *name);

    int32_t m_nextId = 0;
    _zdHashMap m_idsByName;
    _zdHashMap m_namesById;
    ExtIntArray m_itemIds;
    ExtPtrArray m_itemBuffers;
};
