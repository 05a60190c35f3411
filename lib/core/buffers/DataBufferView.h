// Received but unconsumed bytes: appended at the end, consumed from the front
// under the view's own lock. The consumed front is dropped only in large
// steps, so reading a big body in small pieces does not move the rest each time.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelCritSec.h"

class DataBufferView : public ZandrelCritSec {
public:
    DataBufferView() = default;
    // Waits for a thread still inside an operation.
    ~DataBufferView() override;

    // The first unread byte, or null. Valid until the next change of the view.
    const unsigned char *getViewData();
    uint32_t getViewSize();
    // Nothing to append succeeds without taking the lock.
    bool append(const void *bytes, uint32_t n);
    bool appendDb(const DataBuffer &db);
    void clear();
    // Consumes n bytes.
    bool addToViewIdx(uint32_t n);
    bool compact();
    // Copy out and consume exactly n unread bytes; nothing is consumed on failure.
    bool readBytes(uint32_t n, void *destination);
    bool readToDb(uint32_t n, DataBuffer &out);
    // Every unread byte a becomes b.
    void replaceByte(unsigned char a, unsigned char b);
    // Takes the other's bytes and position; only this view is locked.
    bool takeView(DataBufferView &other);
    uint32_t getHeapSize() const { return m_buffer.getHeapSize(); }

private:
    void compactLocked();

    DataBuffer m_buffer;
    uint32_t m_readPos = 0;
};
