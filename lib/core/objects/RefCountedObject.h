// Base of the objects that several holders share, and the holder that lets
// one sit in an owning container.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"

class RefCountedObject : public ZandrelCritSec {
public:
    static constexpr uint32_t kRcTag = 0xC64D29EA;
    // The most references one call may release.
    static constexpr uint32_t kMaxRelease = 10000;

    // The count starts at 0; the derived constructor or factory takes the first reference.
    RefCountedObject() : m_refCount(0), m_rcTag(kRcTag) {}
    ~RefCountedObject() override;

    // Count changes are atomic and take no lock.
    RefCountedObject *addRef();
    // Releases up to n references, stopping at 0; the release that reaches 0
    // deletes the object. Returns the count left (0 once deleted). n = 0 or
    // n above 10000 changes nothing; a wrong tag or a count below 1 gives 0.
    int32_t releaseN(uint32_t n);
    int32_t release() { return releaseN(1); }
    int32_t releaseTwo() { return releaseN(2); }
    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_refCount;
    uint32_t m_rcTag;
};

// Holds one reference to a RefCountedObject.
class RefCountedObjectOwner : public NonRefCountedObj {
public:
    RefCountedObjectOwner() : m_obj(nullptr) {}
    // Holds obj and adds a reference (nothing for null).
    explicit RefCountedObjectOwner(RefCountedObject *obj);
    ~RefCountedObjectOwner() override;
    RefCountedObjectOwner(const RefCountedObjectOwner &) = delete;
    RefCountedObjectOwner &operator=(const RefCountedObjectOwner &) = delete;

    // A heap holder that takes over a reference the caller has (none is added);
    // null when memory runs out, the caller then still owning its reference.
    static RefCountedObjectOwner *createNew(RefCountedObject *obj);
    RefCountedObject *get() const { return m_obj; }

private:
    RefCountedObject *m_obj;
};
