#include "core/objects/OptThreadSafe.h"

#include "core/objects/ZandrelCritSec.h"

OptThreadSafe::~OptThreadSafe() { delete m_critSec; }

void OptThreadSafe::setThreadSafe()
{
    if (!m_critSec)
        m_critSec = ZandrelCritSec::createNew();
}

void OptThreadSafe::enterCritSec()
{
    if (m_critSec)
        m_critSec->enter();
}

void OptThreadSafe::leaveCritSec()
{
    if (m_critSec)
        m_critSec->leave();
}
