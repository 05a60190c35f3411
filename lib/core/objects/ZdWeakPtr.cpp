#include "core/objects/ZdWeakPtr.h"

#include <new>

_zdWeakPtr *_zdWeakPtr::createNew(void *target)
{
    _zdWeakPtr *ptr = new (std::nothrow) _zdWeakPtr();
    if (!ptr)
        return nullptr;
    ptr->m_target = target;
    ptr->addRef();
    return ptr;
}

_zdWeakPtr::~_zdWeakPtr() { setTarget(nullptr); }

void *_zdWeakPtr::lockTarget()
{
    enter();
    if (m_target)
        return m_target;
    leave();
    return nullptr;
}

void _zdWeakPtr::setTarget(void *target)
{
    CritSecExitor lock(this);
    m_target = target;
}
