// The detached worker of a name lookup. The lookup object is shared by the
// waiting caller and the worker; the worker holds its own reference, and
// whichever side releases last deletes the object.
#pragma once

#include <atomic>
#include <thread>

#include "core/objects/RefCountedObject.h"

// Marks the lookup busy and runs body on a detached thread that holds one
// reference of obj. False, with busy cleared and the reference given back,
// when no thread can be started.
template <typename Body> bool startLookupWorker(RefCountedObject &obj, std::atomic<bool> &busy, Body body)
{
    busy.store(true, std::memory_order_release);
    obj.addRef();
    try {
        std::thread(body).detach();
        return true;
    } catch (...) {
        busy.store(false, std::memory_order_release);
        obj.release();
        return false;
    }
}
