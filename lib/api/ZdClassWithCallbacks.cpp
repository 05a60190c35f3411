#include "api/ZdClassWithCallbacks.h"

#include "core/objects/ZdWeakPtr.h"

ZdClassWithCallbacks::~ZdClassWithCallbacks()
{
    if (m_callback)
        m_callback->release();
    m_callback = nullptr;
}

void ZdClassWithCallbacks::setEventCallbackRef(_zdWeakPtr *weak, int32_t kind)
{
    if (weak == m_callback)
        return;
    if (m_callback)
        m_callback->release();
    m_callback = weak;
    m_kind = kind;
}
