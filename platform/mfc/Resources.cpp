#include "platform/mfc/Resources.h"

namespace {

const AfxResourceTable *g_resources = nullptr;

template <typename T>
const T *findById(std::span<const T> items, UINT id)
{
    for (const T &item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

} // namespace

void AfxSetResourceTable(const AfxResourceTable *table) { g_resources = table; }

const AfxDialogResource *AfxFindDialogResource(UINT id)
{
    return g_resources ? findById(g_resources->dialogs, id) : nullptr;
}

const wchar_t *AfxFindStringResource(UINT id)
{
    const AfxStringResource *found = g_resources ? findById(g_resources->strings, id) : nullptr;
    return found ? found->text : nullptr;
}

const AfxIconResource *AfxFindIconResource(UINT id)
{
    return g_resources ? findById(g_resources->icons, id) : nullptr;
}
