// The frame of a logged public method of the HTTP object classes: the object
// lock for the whole call, then the method's log context.
#pragma once

#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/objects/ZandrelCritSec.h"

class ClsPublicMethod {
public:
    ClsPublicMethod(ClsBase &obj, const char *name) : m_lock(&obj), m_context(obj, name) {}
    ClsPublicMethod(const ClsPublicMethod &) = delete;
    ClsPublicMethod &operator=(const ClsPublicMethod &) = delete;

private:
    CritSecExitor m_lock;
    LogContextExitor m_context;
};
