// Base of containers that can be made lockable on request.
#pragma once

class ZandrelCritSec;

class OptThreadSafe {
public:
    OptThreadSafe() : m_critSec(nullptr) {}
    virtual ~OptThreadSafe();
    OptThreadSafe(const OptThreadSafe &) = delete;
    OptThreadSafe &operator=(const OptThreadSafe &) = delete;

    // Creates the lock when there is none (stays without one when memory runs out).
    void setThreadSafe();
    bool isThreadSafe() const { return m_critSec != nullptr; }
    // Enter or leave the lock when there is one.
    void enterCritSec();
    void leaveCritSec();

private:
    ZandrelCritSec *m_critSec;
};
