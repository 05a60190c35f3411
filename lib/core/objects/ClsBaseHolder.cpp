#include "core/objects/ClsBaseHolder.h"

#include <new>

#include "core/objects/ClsBase.h"

_clsBaseHolder::~_clsBaseHolder()
{
    ClsBase::releaseIfValid(m_cls);
    m_cls = nullptr;
}

_clsBaseHolder *_clsBaseHolder::createNew()
{
    return new (std::nothrow) _clsBaseHolder();
}

void _clsBaseHolder::setClsRef(ClsBase *obj)
{
    if (!obj || obj == m_cls)
        return;
    if (m_cls)
        m_cls->release();
    obj->addRef();
    m_cls = obj;
}

void _clsBaseHolder::takeCls(ClsBase *obj)
{
    if (!obj || obj == m_cls)
        return;
    ClsBase::releaseIfValid(m_cls);
    m_cls = obj;
}
