#pragma once
// The queue of bytes between one producer and one consumer of the stream
// object, possibly on two threads. The consumer can wait with a time-out until
// bytes come or the producer ends the stream; the producer can be held back
// while more than 4 MiB are queued. Reference counted: each user holds one.
#include <atomic>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/RefCountedObject.h"

class LogBase;
class _zdIoParams;
class _zdSemaphore;

class _zdStreamBuf : public RefCountedObject {
public:
    static constexpr uint32_t kHoldLimit = 4194304;

    ~_zdStreamBuf() override;
    // A new buffer with one reference for the caller; null when memory runs out.
    static _zdStreamBuf *createNew();

    bool ensureSemaphore(LogBase &log);
    bool appendBytes(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log);
    bool appendDb(DataBuffer &block, bool move, _zdIoParams &params, LogBase &log);
    void setEnded(LogBase &log);
    // Moves waiting bytes (0 = all) without waiting; the caller holds the lock.
    bool takePending(uint32_t maxCount, DataBuffer &out, LogBase &log);
    bool waitAndTake(uint32_t waitMs, bool &timedOut, uint32_t maxCount, DataBuffer &out, LogBase &log);
    void takeAll(DataBuffer &out, LogBase &log);
    bool isEndOfStream();
    bool hasPending();
    uint32_t pendingCount();
    void setFlowControl(bool on) { m_flowControl.store(on); }
    bool isEnded() const { return m_ended.load(); }
    bool isWriterHeld() const { return m_writerHeld.load(); }

private:
    _zdStreamBuf() = default;
    // Releases only when a consumer waits and no wake-up is outstanding.
    void wakeReader(LogBase &log);
    bool appendLocked(const unsigned char *bytes, uint32_t count, LogBase &log);
    bool holdProducer(_zdIoParams &params, LogBase &log);
    void dropTaken();

    DataBuffer m_pending;
    uint32_t m_readPos = 0;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_readerWaiting{false};
    std::atomic<_zdSemaphore *> m_semaphore{nullptr};
    std::atomic<bool> m_writerHeld{false};
    std::atomic<bool> m_flowControl{false};
};

// A lock-guarded slot holding one reference to a stream buffer.
class _zdStreamBufHolder : public ZandrelCritSec {
public:
    ~_zdStreamBufHolder() override { clearBuf(); }

    _zdStreamBuf *getBuf();
    _zdStreamBuf *createBuf();
    bool setBuf(_zdStreamBuf *buf);
    void clearBuf();
    bool hasBuf();
    static void releaseBuf(_zdStreamBuf *buf);

private:
    _zdStreamBuf *m_buf = nullptr;
};
