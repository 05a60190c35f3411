#include "core/objects/RefCountedObject.h"

#include <new>

#include "core/platform/Psdk.h"

RefCountedObject::~RefCountedObject()
{
    if (m_rcTag != kRcTag || m_refCount.load(std::memory_order_relaxed) != 0) {
        Psdk::corruptObjectHook(0);
        return;
    }
    m_rcTag = 0;
}

RefCountedObject *RefCountedObject::addRef()
{
    if (m_rcTag != kRcTag) {
        Psdk::corruptObjectHook(0);
        return this;
    }
    m_refCount.fetch_add(1, std::memory_order_relaxed);
    return this;
}

int32_t RefCountedObject::releaseN(uint32_t n)
{
    if (n == 0)
        return refCount();
    if (n > kMaxRelease) {
        Psdk::corruptObjectHook(0);
        return refCount();
    }
    if (m_rcTag != kRcTag) {
        Psdk::corruptObjectHook(0);
        return 0;
    }
    int32_t count = m_refCount.load(std::memory_order_relaxed);
    int32_t left;
    do {
        if (count < 1) {
            Psdk::corruptObjectHook(0);
            return 0;
        }
        left = count > int32_t(n) ? count - int32_t(n) : 0;
    } while (!m_refCount.compare_exchange_weak(count, left, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    // Only the thread whose exchange reached 0 gets here with left == 0.
    if (left == 0)
        delete this;
    return left;
}

RefCountedObjectOwner::RefCountedObjectOwner(RefCountedObject *obj) : m_obj(obj)
{
    if (m_obj)
        m_obj->addRef();
}

RefCountedObjectOwner::~RefCountedObjectOwner()
{
    if (m_obj)
        m_obj->release();
}

RefCountedObjectOwner *RefCountedObjectOwner::createNew(RefCountedObject *obj)
{
    RefCountedObjectOwner *owner = new (std::nothrow) RefCountedObjectOwner();
    if (owner)
        owner->m_obj = obj;
    return owner;
}
