// The library's lock: a re-entrant critical section with a validity tag, and
// the scoped lock that every public method and logger operation takes.
#pragma once

#include <cstdint>
#include <mutex>

class ZandrelCritSec {
public:
    static constexpr uint32_t kTag = 0xCBCB2903;

    ZandrelCritSec();
    // Waits for any thread that still holds the lock before it goes away.
    virtual ~ZandrelCritSec();
    ZandrelCritSec(const ZandrelCritSec &) = delete;
    ZandrelCritSec &operator=(const ZandrelCritSec &) = delete;

    // A new heap lock, or null when memory runs out.
    static ZandrelCritSec *createNew();

    // Blocks without a time limit; re-entrant for the holding thread, which
    // leaves once per entry. False (nothing entered) for a wrong tag.
    bool enter();
    void leave();
    bool isValidCritSec() const { return m_csTag == kTag; }

protected:
    uint32_t m_csTag;

private:
    std::recursive_mutex m_mutex;
};

// Enters a lock (or nothing for null) for the length of a scope.
class CritSecExitor {
public:
    static constexpr uint32_t kTag = 0x7521A004;

    CritSecExitor() : m_tag(kTag), m_cs(nullptr) {}
    explicit CritSecExitor(ZandrelCritSec *cs);
    explicit CritSecExitor(ZandrelCritSec &cs) : CritSecExitor(&cs) {}
    virtual ~CritSecExitor();
    CritSecExitor(const CritSecExitor &) = delete;
    CritSecExitor &operator=(const CritSecExitor &) = delete;

private:
    uint32_t m_tag;
    ZandrelCritSec *m_cs;
};
