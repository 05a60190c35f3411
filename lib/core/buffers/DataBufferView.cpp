/*
 * Keeps a queue of bytes: appends go to the end of m_buffer, and reads advance m_readPos instead
 * of moving the content. The unread bytes run from m_readPos to the buffer's size. After a read,
 * compactLocked drops the consumed front when everything is read or the front has grown large, and
 * sets m_readPos back to 0 with it. The methods take the object's lock for their work, and
 * compactLocked relies on its caller holding it.
 */
#include "core/buffers/DataBufferView.h"

#include <cstring>

namespace {

// The consumed front is dropped once it is large for the buffer's size.
bool frontIsLarge(uint32_t size, uint32_t pos)
{
    // Moving the unread rest costs a copy, so it waits for a large front. Buffers up to 20000
    // bytes are never shifted, just emptied once fully read.
    if (size > 2000000)
        return pos > 1990000;
    if (size > 200000)
        return pos > 199000;
    if (size > 20000)
        return pos > 19900;
    return false;
}

} // namespace

DataBufferView::~DataBufferView()
{
    // Waits for a thread still inside a locked method before the members go.
    enter();
    leave();
}

const unsigned char *DataBufferView::getViewData()
{
    CritSecExitor lock(*this);
    // The pointer leads into the buffer's block, so a later append, read or clear can make it
    // stale.
    return m_readPos < m_buffer.getSize() ? m_buffer.getData() + m_readPos : nullptr;
}

uint32_t DataBufferView::getViewSize()
{
    CritSecExitor lock(*this);
    return m_readPos < m_buffer.getSize() ? m_buffer.getSize() - m_readPos : 0;
}

bool DataBufferView::append(const void *bytes, uint32_t n)
{
    if (!bytes || n == 0)
        return true;
    CritSecExitor lock(*this);
    return m_buffer.append(bytes, n);
}

bool DataBufferView::appendDb(const DataBuffer &db)
{
    CritSecExitor lock(*this);
    return m_buffer.appendDb(db);
}

void DataBufferView::clear()
{
    CritSecExitor lock(*this);
    m_buffer.clearData();
    m_readPos = 0;
}

void DataBufferView::compactLocked()
{
    const uint32_t size = m_buffer.getSize();
    // A position past the end counts as everything read.
    if (m_readPos >= size) {
        m_buffer.clearData();
        m_readPos = 0;
    } else if (frontIsLarge(size, m_readPos)) {
        // With size 20500 and position 20000, the last 500 bytes move to the front.
        m_buffer.keepLastN(size - m_readPos);
        m_readPos = 0;
    }
}

bool DataBufferView::addToViewIdx(uint32_t n)
{
    CritSecExitor lock(*this);
    m_readPos += n;
    compactLocked();
    return true;
}

bool DataBufferView::compact()
{
    CritSecExitor lock(*this);
    compactLocked();
    return true;
}

bool DataBufferView::readBytes(uint32_t n, void *destination)
{
    CritSecExitor lock(*this);
    const uint32_t unread = m_readPos < m_buffer.getSize() ? m_buffer.getSize() - m_readPos : 0;
    // All or nothing: a request for more than is unread copies nothing and leaves the position
    // alone.
    if (!destination || unread == 0 || unread < n)
        return false;
    std::memcpy(destination, m_buffer.getData() + m_readPos, n);
    m_readPos += n;
    compactLocked();
    return true;
}

bool DataBufferView::readToDb(uint32_t n, DataBuffer &out)
{
    CritSecExitor lock(*this);
    const uint32_t unread = m_readPos < m_buffer.getSize() ? m_buffer.getSize() - m_readPos : 0;
    // The append comes before the position moves, so when it fails the bytes remain unread.
    if (unread == 0 || unread < n || !out.append(m_buffer.getData() + m_readPos, n))
        return false;
    m_readPos += n;
    compactLocked();
    return true;
}

void DataBufferView::replaceByte(unsigned char a, unsigned char b)
{
    CritSecExitor lock(*this);
    unsigned char *p = m_buffer.getData();
    for (uint32_t i = m_readPos; p && i < m_buffer.getSize(); ++i)
        if (p[i] == a)
            p[i] = b;
}

bool DataBufferView::takeView(DataBufferView &other)
{
    CritSecExitor lock(*this);
    if (!m_buffer.takeDb(other.m_buffer))
        return false;
    // The position belongs to the block just taken; the other view is left with an empty buffer
    // and starts at 0 again.
    m_readPos = other.m_readPos;
    other.m_readPos = 0;
    return true;
}

bool DataBuffer::appendView(DataBufferView &view)
{
    const uint32_t n = view.getViewSize();
    return n == 0 || append(view.getViewData(), n);
}
