#include "core/containers/HashMapRc.h"

#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"

bool HashMapRc::insertRef(const char *key, RefCountedObject *obj)
{
    if (!key)
        return false;
    StringBuffer sb(key);
    return insertRefSb(sb, obj);
}

bool HashMapRc::insertRefSb(const StringBuffer &key, RefCountedObject *obj)
{
    if (!obj)
        return false;
    RefCountedObjectOwner *holder = RefCountedObjectOwner::createNew(obj);
    if (!holder)
        return false;
    if (m_map.insertSb(key, holder))
        return true;
    // Deleting the holder gives up a reference; the caller keeps the one it passed.
    obj->addRef();
    delete holder;
    return false;
}

RefCountedObject *HashMapRc::lookupRef(const StringBuffer &key) const
{
    auto *holder = dynamic_cast<RefCountedObjectOwner *>(m_map.lookupSb(key));
    return holder ? holder->get() : nullptr;
}
