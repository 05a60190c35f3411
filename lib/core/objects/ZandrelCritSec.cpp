#include "core/objects/ZandrelCritSec.h"

#include <new>

#include "core/platform/Psdk.h"

ZandrelCritSec::ZandrelCritSec() : m_csTag(kTag) {}

ZandrelCritSec::~ZandrelCritSec()
{
    if (m_csTag != kTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    m_mutex.lock();
    m_csTag = 0;
    m_mutex.unlock();
}

ZandrelCritSec *ZandrelCritSec::createNew() { return new (std::nothrow) ZandrelCritSec(); }

bool ZandrelCritSec::enter()
{
    if (m_csTag != kTag) {
        Psdk::corruptObjectHook(0);
        return false;
    }
    m_mutex.lock();
    return true;
}

void ZandrelCritSec::leave()
{
    if (m_csTag != kTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    m_mutex.unlock();
}

CritSecExitor::CritSecExitor(ZandrelCritSec *cs) : m_tag(kTag), m_cs(nullptr)
{
    // Only a lock actually entered is left again.
    if (cs && cs->enter())
        m_cs = cs;
}

CritSecExitor::~CritSecExitor()
{
    if (m_tag != kTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    if (m_cs)
        m_cs->leave();
    m_cs = nullptr;
    m_tag = 0;
}
