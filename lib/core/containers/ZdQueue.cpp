#include "core/containers/ZdQueue.h"

#include <new>

#include "core/objects/ZandrelObject.h"

namespace {
// The bytes a node counts for itself.
const uint32_t kNodeSize = 12;
}

QueuedObject *QueuedObject::createNew(ZandrelObject *obj) { return new (std::nothrow) QueuedObject(obj); }

uint32_t QueuedObject::heapSize() const { return kNodeSize + (m_obj ? m_obj->getHeapSize() : 0); }

_zdQueue::~_zdQueue()
{
    enterCritSec();
    while (QueuedObject *node = m_head) {
        m_head = node->getNext();
        delete node;
    }
    m_tail = nullptr;
    leaveCritSec();
}

bool _zdQueue::push(ZandrelObject *obj)
{
    QueuedObject *node = QueuedObject::createNew(obj);
    if (!node)
        return false;
    enterCritSec();
    if (m_tail)
        m_tail->setNext(node);
    else
        m_head = node;
    m_tail = node;
    leaveCritSec();
    return true;
}

ZandrelObject *_zdQueue::pop()
{
    enterCritSec();
    QueuedObject *node = m_head;
    if (node) {
        m_head = node->getNext();
        if (!m_head)
            m_tail = nullptr;
    }
    leaveCritSec();
    if (!node)
        return nullptr;
    ZandrelObject *obj = node->getObject();
    delete node;
    return obj;
}

ZandrelObject *_zdQueue::peek()
{
    enterCritSec();
    ZandrelObject *obj = m_head ? m_head->getObject() : nullptr;
    leaveCritSec();
    return obj;
}

uint32_t _zdQueue::count()
{
    enterCritSec();
    uint32_t n = 0;
    for (QueuedObject *node = m_head; node; node = node->getNext())
        ++n;
    leaveCritSec();
    return n;
}

uint32_t _zdQueue::heapSize()
{
    enterCritSec();
    uint32_t total = 0;
    for (QueuedObject *node = m_head; node; node = node->getNext())
        total += node->heapSize();
    leaveCritSec();
    return total;
}
