// Socket sets for waits. The bookkeeping keeps room for 512 descriptors as the
// Winsock fd_set did, but the waits are poll() calls, so descriptors of 1024
// and above work.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

class ExtIntArray;
class LogBase;
class ProgressMonitor;

struct ZdSocketList {
    static constexpr uint32_t kCapacity = 512;
    uint32_t count = 0;
    int handles[kCapacity] = {};

    bool contains(int h) const;
    // False when full or already present.
    bool append(int h);
};

// The single-socket set each wait builds on its stack, between two guard words.
class zdFdSet : public NonRefCountedObj {
public:
    static constexpr uint32_t kGuard = 0x3004BC8D;

    zdFdSet() = default;
    ~zdFdSet() override { m_frontGuard = m_backGuard = 0; }
    void clear();
    bool add(int handle, LogBase &log);
    const ZdSocketList &list() const { return m_list; }

private:
    uint32_t m_frontGuard = kGuard;
    ZdSocketList m_list;
    unsigned char m_margin[64] = {};
    uint32_t m_backGuard = kGuard;
};

// A set over many sockets, each with a caller id, waited on in heartbeat slices.
class ZandrelFdSet {
public:
    ZandrelFdSet() = default;
    virtual ~ZandrelFdSet();
    ZandrelFdSet(const ZandrelFdSet &) = delete;
    ZandrelFdSet &operator=(const ZandrelFdSet &) = delete;
    static ZandrelFdSet *createNew();

    const ZdSocketList &getFdSet() const { return m_live; }
    uint32_t getCount() const { return m_live.count; }
    void clear();
    bool addSocket(int handle, int32_t id);
    bool isSet(int handle) const;
    int socketAt(int32_t index) const;
    int32_t idAt(int32_t index) const;
    bool selectOnce(uint32_t ms, bool read, LogBase &log, int32_t &ready);
    bool fdSetSelect(uint32_t heartbeatMs, uint32_t timeoutMs, bool read, LogBase &log, int32_t &ready,
                     ProgressMonitor *pm);

private:
    ExtIntArray *m_ids = nullptr;
    ZdSocketList m_live;
    ZdSocketList m_saved;
};
