// An array of references to reference-counted objects behind an optional lock.
// References are released only outside the lock.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/OptThreadSafe.h"

class RefCountedObject;

class ExtPtrArrayRc : public OptThreadSafe {
public:
    ExtPtrArrayRc();
    ~ExtPtrArrayRc() override;

    static ExtPtrArrayRc *createNew();

    int32_t getSize() const { return m_items.getSize(); }
    // The held object (no reference added), or null.
    RefCountedObject *refAt(int32_t index);
    // Takes over the caller's reference; false for null or when memory runs out.
    bool appendRef(RefCountedObject *obj);
    // The array's reference passes to the caller.
    RefCountedObject *removeRefAt(int32_t index);
    // Stores obj (taking over the caller's reference) and hands back the one held before.
    RefCountedObject *replaceRefAt(int32_t index, RefCountedObject *obj);
    bool moveAllTo(ExtPtrArrayRc &other);
    void trimTrailingNulls() { m_items.trimTrailingNulls(); }
    void removeAllRefs();

private:
    ExtPtrArray m_items;
};
