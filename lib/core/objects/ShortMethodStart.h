// The start of a short public method: a cleared log with the method's
// context and the version. The caller takes the object lock itself.
#pragma once

#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"

class ShortMethodStart {
public:
    ShortMethodStart(ClsBase &obj, const char *name) : m_log(obj.log())
    {
        m_log.clearLog();
        m_log.enterContext(name, true);
        obj.logVersion(m_log);
    }
    ~ShortMethodStart() { m_log.leaveContext(); }
    ShortMethodStart(const ShortMethodStart &) = delete;
    ShortMethodStart &operator=(const ShortMethodStart &) = delete;

private:
    LogBase &m_log;
};
