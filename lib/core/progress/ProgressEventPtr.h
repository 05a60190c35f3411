// A sink that forwards every event to another sink through a weak pointer, so
// that the other sink may go away at any time: a cleared target makes every
// event a no-op that answers "go on".
#pragma once

#include "core/progress/ProgressEvent.h"

class _zdWeakPtr;

class ProgressEventPtr : public ProgressEvent {
public:
    ProgressEventPtr() = default;
    // Adds a reference to the weak pointer (whose target is a ProgressEvent).
    explicit ProgressEventPtr(_zdWeakPtr *target);
    ~ProgressEventPtr() override;

    static ProgressEventPtr *createNew(_zdWeakPtr *target);

    void PercentDone(int32_t percent, bool *abort) override;
    void pollAbort(bool *abort) override;
    void reportInfo(const char *name, const char *value) override;
    void taskFinished(ClsTask *task) override;
    void reportText(const char *text) override;
    void reportData(const unsigned char *bytes, uint32_t n) override;
#define ZD_PE_DECLARE_OVERRIDE(name, params, args, abortOut, clears) void name params override;
    ZD_PROGRESS_BYTE_EVENTS(ZD_PE_DECLARE_OVERRIDE)
    ZD_PROGRESS_EVENTS_10_17(ZD_PE_DECLARE_OVERRIDE)
    ZD_PROGRESS_HTTP_EVENTS(ZD_PE_DECLARE_OVERRIDE)
    ZD_PROGRESS_EVENTS_24_25(ZD_PE_DECLARE_OVERRIDE)
    ZD_PROGRESS_EVENTS_26_39(ZD_PE_DECLARE_OVERRIDE)
#undef ZD_PE_DECLARE_OVERRIDE

private:
    // Calls fn on the target while the weak pointer's lock holds it alive.
    template <typename Fn> void forward(Fn &&fn);

    _zdWeakPtr *m_target = nullptr;
    uint32_t m_ptrTag = kSinkTag;
};
