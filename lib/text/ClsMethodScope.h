// The scope of a public method of the text classes: it holds the object lock
// and runs in its own log context, which starts with the build version.
#pragma once

#include "core/objects/ClsBase.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"

class ClsMethodScope {
public:
    ClsMethodScope(ClsBase &obj, const char *name) : m_lock(&obj), m_context(obj, name) { obj.logVersion(obj.log()); }
    ClsMethodScope(const ClsMethodScope &) = delete;
    ClsMethodScope &operator=(const ClsMethodScope &) = delete;

private:
    CritSecExitor m_lock;
    LogContextExitor m_context;
};
