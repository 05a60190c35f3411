// The JSON-dependent members of the core's log and implementation base: the
// core holds the log's JSON object only as its reference-counted base.
#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "json/ClsJsonObject.h"

ClsJsonObject *LogBase::getJson()
{
    if (!m_json)
        m_json = ClsJsonObject::createNewCls();
    return static_cast<ClsJsonObject *>(m_json);
}

ClsJsonObject *ClsBase::getLogJson()
{
    CritSecExitor lock(this);
    return m_log.getJson();
}
