#include "core/objects/UseCountedObject.h"

#include "core/platform/Psdk.h"

UseCountedObject::~UseCountedObject()
{
    if (m_useCount != 0)
        Psdk::corruptObjectHook(0);
    m_useCount = 0;
}

void UseCountedObject::addUse()
{
    CritSecExitor lock(this);
    ++m_useCount;
}

void UseCountedObject::dropUse()
{
    CritSecExitor lock(this);
    if (m_useCount != 0)
        --m_useCount;
}

int32_t UseCountedObject::useCount()
{
    CritSecExitor lock(this);
    return m_useCount;
}
