// A locked list of recorded (name, value) events: a background call records
// on its own thread while the application reads on another.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"

class EventHistory : public ZandrelCritSec {
public:
    EventHistory();
    ~EventHistory() override;

    void add(const char *name, const char *value);
    int32_t count();
    // Out is cleared; nothing more for an index out of range.
    void getName(int32_t index, StringBuffer &out);
    void getValue(int32_t index, StringBuffer &out);
    void clear();

private:
    void copyText(int32_t index, bool name, StringBuffer &out);

    ExtPtrArray m_items;
};
