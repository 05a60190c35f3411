// The hash table's XML load lives with the XML layer it parses through.
#include "core/containers/ClsHashtable.h"
#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/ClsStringBuilder.h"

bool ClsHashtable::AddFromXmlSb(ClsStringBuilder &sb)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "AddFromXmlSb");
    return ensureMap() && m_map->addFromXml(sb.text(), log());
}
