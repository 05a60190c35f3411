// The keys of a hash map appended to a string table.
#include <cstring>

#include "core/containers/ClsHashtable.h"
#include "core/containers/ZdHashMap.h"
#include "core/objects/ShortMethodStart.h"
#include "text/ClsStringTable.h"
#include "text/ZdStringTable.h"

bool _zdHashMap::appendKeysToTable(_zdStringTable &table) const
{
    if (!isUsable())
        return false;
    bool ok = true;
    forEach([&](const char *key, ZandrelObject *) {
        ok = ok && table.appendBytes(false, key, uint32_t(std::strlen(key)));
    });
    return ok;
}

bool ClsHashtable::GetKeys(ClsStringTable &table)
{
    CritSecExitor lock(this);
    ShortMethodStart start(*this, "GetKeys");
    return m_map && table.appendHashMapKeys(*m_map, log());
}
