// A lock with a use counter that an endpoint raises while an operation runs,
// and the holder that drops one use when its scope ends.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelCritSec.h"
#include "core/objects/ZandrelObject.h"

class UseCountedObject : public ZandrelCritSec {
public:
    UseCountedObject() : m_useCount(0) {}
    // Reports a count that is not 0 to the corrupt-object hook.
    ~UseCountedObject() override;

    void addUse();
    // Lowers the count unless it is 0.
    void dropUse();
    int32_t useCount();

private:
    int32_t m_useCount;
};

// Holds one use that its filler already took.
class UseCountedObjectOwner : public NonRefCountedObj {
public:
    UseCountedObjectOwner() : m_obj(nullptr) {}
    ~UseCountedObjectOwner() override
    {
        if (m_obj)
            m_obj->dropUse();
    }
    UseCountedObjectOwner(const UseCountedObjectOwner &) = delete;
    UseCountedObjectOwner &operator=(const UseCountedObjectOwner &) = delete;

    void set(UseCountedObject *obj) { m_obj = obj; }
    UseCountedObject *get() const { return m_obj; }

private:
    UseCountedObject *m_obj;
};
