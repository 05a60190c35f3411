// Swapping the one reference a holder keeps: the new object gains its
// reference before the old one loses its own; null or the same object
// changes nothing.
#pragma once

template <class T> void holdReference(T *&slot, T *next)
{
    if (!next || next == slot)
        return;
    next->addRef();
    if (slot)
        slot->release();
    slot = next;
}

// Appends obj to an owning list; obj is deleted when the list refuses it.
template <class List, class T> bool appendOrDelete(List &list, T *obj)
{
    if (!obj)
        return false;
    if (!list.appendObject(obj)) {
        delete obj;
        return false;
    }
    return true;
}
