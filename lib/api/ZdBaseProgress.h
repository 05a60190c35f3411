// The base of the application's progress-callback objects. The library never
// holds the object itself, only its weak pointer, which the destructor empties
// (waiting for a callback that is running), so a running call never calls
// into a destroyed object. An abort answer of true asks the call to stop.
#pragma once

#include <cstdint>

#include "api/ZdObject.h"

class ZdTask;
class _zdWeakPtr;

class ZdBaseProgress : public ZdObject {
public:
    ZdBaseProgress();
    ~ZdBaseProgress() override;

    virtual bool pollAbort() { return false; }
    // pollAbort's answer, also stored through abort when it is not null.
    virtual bool pollAbortOut(bool *abort);
    virtual bool percentDone(int percent)
    {
        (void)percent;
        return false;
    }
    virtual bool percentDoneOut(int percent, bool *abort);
    virtual void reportInfo(const char *name, const char *value)
    {
        (void)name;
        (void)value;
    }
    virtual void taskFinished(ZdTask &task) { (void)task; }
    virtual void reportText(const char *text) { (void)text; }
    virtual void reportData(const unsigned char *bytes, unsigned int length)
    {
        (void)bytes;
        (void)length;
    }

    // What a public object registers; null when it could not be made.
    _zdWeakPtr *getWeakPtr() const { return m_weakSelf; }

protected:
    // A derived destructor whose callbacks use its own members calls this
    // first: the base destructor runs only after those members are gone.
    // Waits for a running callback; none runs afterwards.
    void stopCallbacks();

private:
    _zdWeakPtr *m_weakSelf;
};

// The callback class of the HTTP client (callback kind 3): the basic events
// and then the exchange's milestones, redirects and byte counts.
class ZdHttpProgress : public ZdBaseProgress {
public:
    // Not raised by the library.
    virtual void httpReserved() {}
    // A true abort stops the redirect.
    virtual void redirect(const char *fromUrl, const char *toUrl, bool *abort)
    {
        (void)fromUrl;
        (void)toUrl;
        if (abort)
            *abort = false;
    }
    virtual void chunkedResponse() {}
    virtual void beginReceive() {}
    virtual void endReceive(bool success) { (void)success; }
    virtual void beginSend() {}
    virtual void endSend(bool success) { (void)success; }
    virtual void reportRecvBytes(int64_t count, uint32_t bytesPerSec)
    {
        (void)count;
        (void)bytesPerSec;
    }
    virtual void reportSendBytes(int64_t count, uint32_t bytesPerSec)
    {
        (void)count;
        (void)bytesPerSec;
    }
};
