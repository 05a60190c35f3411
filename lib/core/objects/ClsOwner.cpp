#include "core/objects/ClsOwner.h"

#include "core/objects/ClsBase.h"

_clsOwner::~_clsOwner()
{
    if (m_obj)
        ClsBase::releaseIfValid(m_obj);
    m_obj = nullptr;
}
