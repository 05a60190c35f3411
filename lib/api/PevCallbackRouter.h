// The event sink that takes library events to the application's callback
// object, reached only through its weak pointer: the weak pointer's lock is
// held for every call into the object, so the object cannot be destroyed
// while it is being called. The callback kind says which interface the object
// implements: 1 to 7 narrow ones (1 ZdBaseProgress itself, 3 the HTTP
// client's ZdHttpProgress), 8 and 9 a record of plain C functions (narrow and
// wide text). The wide (11 to 17) and UTF-16 (21 to 27) interfaces are not
// offered yet; their events do nothing.
#pragma once

#include <cstdint>

#include "core/progress/ProgressEvent.h"

class ZdTask;
class _zdWeakPtr;

// The C-function record of callback kinds 8 and 9; a null function is skipped
// and a non-zero answer means abort. Kind 9 passes its texts as wchar_t strings.
struct ZdProgressFunctions {
    void *context;
    int (*abortCheck)();
    int (*percentDone)(int percent);
    void (*progressInfo)(const void *name, const void *value);
    void (*taskFinished)(ZdTask *task);
    void (*reportText)(const void *text);
    void (*reportData)(const unsigned char *bytes, unsigned int length);
};

class PevCallbackRouter : public ProgressEvent {
public:
    enum Kind : int32_t {
        kNone = 0,
        kBaseProgress = 1,
        kHttpProgress = 3,
        kFunctions = 8,
        kFunctionsWide = 9,
    };

    PevCallbackRouter() = default;
    // Adds a reference to the weak pointer.
    PevCallbackRouter(_zdWeakPtr *weak, int32_t kind);
    ~PevCallbackRouter() override;

    // For asynchronous calls; null when memory runs out.
    static PevCallbackRouter *createNew(_zdWeakPtr *weak, int32_t kind);

    // Whether a callback object was given (it may have died since).
    bool hasTarget() const { return m_weak != nullptr; }

    void pollAbort(bool *abort) override;
    void PercentDone(int32_t percent, bool *abort) override;
    void reportInfo(const char *name, const char *value) override;
    void taskFinished(ClsTask *task) override;
    void reportText(const char *text) override;
    void reportData(const unsigned char *bytes, uint32_t n) override;
    void reportSendBytes(int64_t count, uint32_t bytesPerSec) override;
    void reportRecvBytes(int64_t count, uint32_t bytesPerSec) override;
    void chunkedResponse() override;
    void beginReceive() override;
    void endReceive(bool success) override;
    void beginSend() override;
    void endSend(bool success) override;
    void redirect(const char *fromUrl, const char *toUrl, bool *abort) override;

private:
    // Calls fn(target) with the weak pointer's lock held, when the target lives.
    template <typename Fn> void withTarget(Fn &&fn);
    template <typename Fn> void withNarrow(Fn &&fn);
    template <typename Fn> void withHttp(Fn &&fn);
    template <typename Fn> void withFunctions(Fn &&fn);
    bool isNarrow() const { return m_kind >= 1 && m_kind <= 7; }
    bool isFunctions() const { return m_kind == kFunctions || m_kind == kFunctionsWide; }

    int32_t m_kind = kNone;
    _zdWeakPtr *m_weak = nullptr;
};
