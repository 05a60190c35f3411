// The one callback interface through which every library operation talks back
// to whoever started it. Every event has an empty default, so a sink overrides
// only what it needs; an abort out parameter starts false and a sink sets it
// true to ask the operation to stop.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/objects/ZandrelObject.h"

class ClsTask;

// The events no part of this system raises. They exist for the callback
// interfaces of other library components, so their shapes are fixed and the
// forwarding sinks pass them on unchanged. Each row: name, parameters,
// arguments, the abort out parameter (or nullptr), whether the default clears it.
#define ZD_PROGRESS_EVENTS_10_17(X)                                                                            \
    X(extEvent10, (uint32_t a, bool *abort), (a, abort), abort, true)                                          \
    X(extEvent11, (uint32_t a, uint32_t b, uint32_t c), (a, b, c), nullptr, false)                             \
    X(extEvent12, (uint32_t a, bool *abort), (a, abort), abort, true)                                          \
    X(extEvent13, (uint32_t a, bool *abort), (a, abort), abort, true)                                          \
    X(extEvent14, (uint32_t a, uint32_t b, uint32_t c), (a, b, c), nullptr, false)                             \
    X(extEvent15, (uint32_t a, bool *abort), (a, abort), abort, true)                                          \
    X(extEvent16, (uint32_t a, bool *abort), (a, abort), abort, true)                                          \
    X(extEvent17, (uint32_t a, bool *abort), (a, abort), abort, true)

#define ZD_PROGRESS_EVENTS_24_25(X)                                                                            \
    X(extEvent24, (uint32_t a, uint32_t b, uint32_t c, bool d, bool *abort), (a, b, c, d, abort), abort, false) \
    X(extEvent25, (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g),        \
      (a, b, c, d, e, f, g), nullptr, false)

#define ZD_PROGRESS_EVENTS_26_39(X)                                                                            \
    X(extEvent26, (uint32_t a, uint32_t b, uint32_t c, bool *abort), (a, b, c, abort), abort, true)            \
    X(extEvent27, (uint32_t a, bool *abort), (a, abort), abort, true)                                          \
    X(extEvent28, (uint32_t a, uint32_t b, uint32_t c, bool *abort), (a, b, c, abort), abort, true)            \
    X(extEvent29, (uint32_t a, uint32_t b, uint32_t c, bool *abort), (a, b, c, abort), abort, true)            \
    X(extEvent30, (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool *abort),                   \
      (a, b, c, d, e, abort), abort, true)                                                                     \
    X(extEvent31, (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool f, bool *abort),           \
      (a, b, c, d, e, f, abort), abort, true)                                                                  \
    X(extEvent32, (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool f), (a, b, c, d, e, f),    \
      nullptr, false)                                                                                          \
    X(extEvent33, (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool f, bool *abort),           \
      (a, b, c, d, e, f, abort), abort, true)                                                                  \
    X(extEvent34, (), (), nullptr, false)                                                                      \
    X(extEvent35, (), (), nullptr, false)                                                                      \
    X(extEvent36, (), (), nullptr, false)                                                                      \
    X(extEvent37, (), (), nullptr, false)                                                                      \
    X(extEvent38, (), (), nullptr, false)                                                                      \
    X(extEvent39, (), (), nullptr, false)

// The milestones of an HTTP exchange (the engine fires them directly on the sink).
#define ZD_PROGRESS_HTTP_EVENTS(X)                                                                             \
    X(chunkedResponse, (), (), nullptr, false)                                                                 \
    X(beginReceive, (), (), nullptr, false)                                                                    \
    X(endReceive, (bool success), (success), nullptr, false)                                                   \
    X(beginSend, (), (), nullptr, false)                                                                       \
    X(endSend, (bool success), (success), nullptr, false)                                                      \
    X(redirect, (const char *fromUrl, const char *toUrl, bool *abort), (fromUrl, toUrl, abort), abort, true)

#define ZD_PROGRESS_BYTE_EVENTS(X)                                                                             \
    X(reportSendBytes, (int64_t count, uint32_t bytesPerSec), (count, bytesPerSec), nullptr, false)            \
    X(reportRecvBytes, (int64_t count, uint32_t bytesPerSec), (count, bytesPerSec), nullptr, false)

class ProgressEvent : public NonRefCountedObj {
public:
    static constexpr uint32_t kSinkTag = 0x77109ACD;

    ProgressEvent() = default;
    ~ProgressEvent() override { m_sinkTag = 0; }
    ProgressEvent(const ProgressEvent &) = delete;
    ProgressEvent &operator=(const ProgressEvent &) = delete;

    // Percent in units of the call's percent scale.
    virtual void PercentDone(int32_t, bool *abort) { clearAbortOut(abort); }
    virtual void pollAbort(bool *abort) { clearAbortOut(abort); }
    virtual void reportInfo(const char *, const char *) {}
    virtual void taskFinished(ClsTask *) {}
    virtual void reportText(const char *) {}
    virtual void reportData(const unsigned char *, uint32_t) {}

#define ZD_PE_DECLARE_DEFAULT(name, params, args, abortOut, clears)                                           \
    virtual void name params                                                                                   \
    {                                                                                                          \
        ignoreArgs args;                                                                                       \
        if (clears)                                                                                            \
            clearAbortOut(abortOut);                                                                           \
    }
    ZD_PROGRESS_BYTE_EVENTS(ZD_PE_DECLARE_DEFAULT)
    ZD_PROGRESS_EVENTS_10_17(ZD_PE_DECLARE_DEFAULT)
    ZD_PROGRESS_HTTP_EVENTS(ZD_PE_DECLARE_DEFAULT)
    ZD_PROGRESS_EVENTS_24_25(ZD_PE_DECLARE_DEFAULT)
    ZD_PROGRESS_EVENTS_26_39(ZD_PE_DECLARE_DEFAULT)
#undef ZD_PE_DECLARE_DEFAULT

    bool isAsyncSink() const { return m_asyncSink; }
    // The sink's own abort flag: set from other threads (a task's Cancel).
    bool abortFlag() const { return m_abort.load(std::memory_order_acquire); }
    void setAbortFlag(bool abort) { m_abort.store(abort, std::memory_order_release); }

    // reportInfo with the value in decimal.
    void reportInfoUint32(const char *name, uint32_t value);
    void reportInfoInt64(const char *name, int64_t value);

    bool hasValidSinkTag() const { return m_sinkTag == kSinkTag; }
    static bool isValidSink(const ProgressEvent *sink) { return sink && sink->hasValidSinkTag(); }

    // Calls fn(*sink) when the sink is alive; whatever the sink throws is swallowed.
    template <typename Fn> static void fire(ProgressEvent *sink, Fn &&fn)
    {
        if (!isValidSink(sink))
            return;
        try {
            fn(*sink);
        } catch (...) {
        }
    }

    static void clearAbortOut(bool *abort)
    {
        if (abort)
            *abort = false;
    }
    // The defaults of the events read none of their arguments.
    template <typename... Args> static void ignoreArgs(const Args &...) {}

protected:
    bool m_asyncSink = false;

private:
    uint32_t m_sinkTag = kSinkTag;
    std::atomic<bool> m_abort{false};
};
