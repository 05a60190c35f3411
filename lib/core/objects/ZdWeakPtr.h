// A shared, non-owning pointer to an object whose owner clears it on the way
// out; holders call the target only between lockTarget and unlockTarget.
#pragma once

#include "core/objects/RefCountedObject.h"

class _zdWeakPtr : public RefCountedObject {
public:
    // A new weak pointer with the creator's reference (count 1); null when memory runs out.
    static _zdWeakPtr *createNew(void *target);
    ~_zdWeakPtr() override;

    // The target with the lock held (call unlockTarget when done), or null with the lock free.
    void *lockTarget();
    void unlockTarget() { leave(); }
    // Waits for a holder that has the target locked.
    void setTarget(void *target);

private:
    _zdWeakPtr() : m_target(nullptr) {}
    void *m_target;
};
