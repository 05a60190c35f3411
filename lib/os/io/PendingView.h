#pragma once
// Received but unconsumed bytes: appended at the end, consumed from the front,
// the consumed front dropped in large steps. It has the operations of the
// runtime's DataBufferView that the read-until-match family uses, and stands in
// for it until that type is built.
#include <cstdint>

#include "core/DataBuffer.h"
#include "core/ZandrelCritSec.h"

class _zdPendingView : public ZandrelCritSec {
public:
    const unsigned char *getViewData();
    uint32_t getViewSize();
    bool append(const void *bytes, uint32_t n);
    bool appendDb(const DataBuffer &db) { return append(db.getData(), db.getSize()); }
    void clear();
    bool addToViewIdx(uint32_t n);
    // Copies n unread bytes out and consumes them; false when fewer are unread.
    bool takeBytes(uint32_t n, void *dest);

private:
    void compact();

    DataBuffer m_buffer;
    uint32_t m_readPos = 0;
};
