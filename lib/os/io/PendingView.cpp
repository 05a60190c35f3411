#include "os/io/PendingView.h"

#include <cstring>

const unsigned char *_zdPendingView::getViewData()
{
    CritSecExitor lock(this);
    return m_readPos < m_buffer.getSize() ? m_buffer.getData() + m_readPos : nullptr;
}

uint32_t _zdPendingView::getViewSize()
{
    CritSecExitor lock(this);
    return m_readPos < m_buffer.getSize() ? m_buffer.getSize() - m_readPos : 0;
}

bool _zdPendingView::append(const void *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return true;
    CritSecExitor lock(this);
    return m_buffer.append(bytes, n);
}

void _zdPendingView::clear()
{
    CritSecExitor lock(this);
    m_buffer.clearData();
    m_readPos = 0;
}

bool _zdPendingView::addToViewIdx(uint32_t n)
{
    CritSecExitor lock(this);
    m_readPos += n;
    compact();
    return true;
}

bool _zdPendingView::takeBytes(uint32_t n, void *dest)
{
    CritSecExitor lock(this);
    if (!dest || getViewSize() < n)
        return false;
    std::memcpy(dest, m_buffer.getData() + m_readPos, n);
    m_readPos += n;
    compact();
    return true;
}

// The front goes only when it is large for the buffer, so a run of small reads copies little.
void _zdPendingView::compact()
{
    const uint32_t s = m_buffer.getSize(), p = m_readPos;
    if (p >= s) {
        m_buffer.clearData();
        m_readPos = 0;
        return;
    }
    const bool large = (s > 2000000 && p > 1990000) || (s > 200000 && s <= 2000000 && p > 199000)
                       || (s > 20000 && s <= 200000 && p > 19900);
    if (!large)
        return;
    m_buffer.removeFront(p);
    m_readPos = 0;
}
