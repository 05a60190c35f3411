// A deferred work item: an interface whose operations answer "done" and "not
// cancelled" until an item overrides them.
#pragma once

class LogBase;

class _zdDeferredWork {
public:
    _zdDeferredWork() = default;
    virtual ~_zdDeferredWork() = default;
    _zdDeferredWork(const _zdDeferredWork &) = delete;
    _zdDeferredWork &operator=(const _zdDeferredWork &) = delete;

    // Runs the work with its context; true when it is done.
    virtual bool doWork(void *context, LogBase &log)
    {
        (void)context;
        (void)log;
        return true;
    }
    // Asks the item to give up; true when it did.
    virtual bool cancelWork(LogBase &log)
    {
        (void)log;
        return false;
    }
};
