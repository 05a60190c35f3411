/*
 * Finds the handler entry for a message by walking a chain of static tables, starting at the one
 * the virtual GetMessageMap returns and following the base links until the root's null link.
 */
#include "platform/mfc/CmdTarget.h"

namespace {

bool accepts(const AFX_MSGMAP_ENTRY &entry, UINT message, UINT code, UINT id)
{
    if (entry.nMessage != message)
        return false;
    if (message != WM_COMMAND && message != WM_NOTIFY)
        return true;
    // The id range is inclusive, so an entry for a single control has nID equal to nLastID.
    return entry.nCode == code && id >= entry.nID && id <= entry.nLastID;
}

} // namespace

const AFX_MSGMAP *CCmdTarget::GetThisMessageMap()
{
    // The root table holds just the end marker the search stops at.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, {}}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY *CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY *entry = map->lpEntries; entry->nSig != AfxSig_end; ++entry)
            if (accepts(*entry, message, code, id))
                return entry;
    return nullptr;
}
