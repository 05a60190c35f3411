#include "core/containers/ExtPtrArrayRc.h"

#include <new>

#include "core/objects/RefCountedObject.h"

namespace {

// Scoped hold of the array's optional lock.
class OptLock {
public:
    explicit OptLock(OptThreadSafe &ts) : m_ts(ts) { m_ts.enterCritSec(); }
    ~OptLock() { m_ts.leaveCritSec(); }
    OptLock(const OptLock &) = delete;
    OptLock &operator=(const OptLock &) = delete;

private:
    OptThreadSafe &m_ts;
};

RefCountedObjectOwner *ownerOf(ZandrelObject *item)
{
    return static_cast<RefCountedObjectOwner *>(item);
}

// Takes the object out of its owner for the caller: the extra reference taken
// here is the one that the owner's deletion gives back.
RefCountedObject *takeOutOf(RefCountedObjectOwner *owner)
{
    if (!owner)
        return nullptr;
    RefCountedObject *obj = owner->get();
    if (obj)
        obj->addRef();
    ZandrelObject::deleteObject(owner);
    return obj;
}

} // namespace

ExtPtrArrayRc::ExtPtrArrayRc()
{
    m_items.setOwnsItems(true);
}

ExtPtrArrayRc::~ExtPtrArrayRc()
{
    removeAllRefs();
}

ExtPtrArrayRc *ExtPtrArrayRc::createNew()
{
    return new (std::nothrow) ExtPtrArrayRc();
}

RefCountedObject *ExtPtrArrayRc::refAt(int32_t index)
{
    OptLock lock(*this);
    RefCountedObjectOwner *owner = ownerOf(m_items.elementAt(index));
    return owner ? owner->get() : nullptr;
}

bool ExtPtrArrayRc::appendRef(RefCountedObject *obj)
{
    if (!obj)
        return false;
    RefCountedObjectOwner *owner = RefCountedObjectOwner::createNew(obj);
    if (!owner)
        return false;
    OptLock lock(*this);
    if (m_items.appendObject(owner))
        return true;
    // The caller keeps its reference when the append fails.
    obj->addRef();
    ZandrelObject::deleteObject(owner);
    return false;
}

RefCountedObject *ExtPtrArrayRc::removeRefAt(int32_t index)
{
    RefCountedObjectOwner *owner;
    {
        OptLock lock(*this);
        owner = ownerOf(m_items.removeAt(index));
    }
    return takeOutOf(owner);
}

RefCountedObject *ExtPtrArrayRc::replaceRefAt(int32_t index, RefCountedObject *obj)
{
    RefCountedObjectOwner *fresh = RefCountedObjectOwner::createNew(obj);
    if (!fresh)
        return nullptr;
    RefCountedObjectOwner *old;
    {
        OptLock lock(*this);
        old = ownerOf(m_items.elementAt(index));
        if (!m_items.setAt(index, fresh)) {
            if (obj)
                obj->addRef();
            old = nullptr;
            ZandrelObject::deleteObject(fresh);
        }
    }
    return takeOutOf(old);
}

bool ExtPtrArrayRc::moveAllTo(ExtPtrArrayRc &other)
{
    OptLock lock(*this);
    const int32_t before = other.m_items.getSize();
    if (other.m_items.transferFrom(m_items))
        return true;
    // A part-way failure must not leave an owner in both arrays.
    while (other.m_items.getSize() > before)
        other.m_items.pop();
    return false;
}

void ExtPtrArrayRc::removeAllRefs()
{
    ExtPtrArray doomed;
    doomed.setOwnsItems(true);
    {
        OptLock lock(*this);
        if (!doomed.transferFrom(m_items)) {
            // Out of memory: release in place rather than hold an owner twice.
            doomed.removeAllNoDelete();
            m_items.removeAllObjects();
        }
    }
}
