// A first-in-first-out queue of object pointers it does not own, with an
// optional lock (OptThreadSafe::setThreadSafe).
#pragma once

#include <cstdint>

#include "core/objects/OptThreadSafe.h"

class ZandrelObject;

class QueuedObject {
public:
    explicit QueuedObject(ZandrelObject *obj) : m_obj(obj), m_next(nullptr) {}
    // Deletes nothing.
    virtual ~QueuedObject()
    {
        m_obj = nullptr;
        m_next = nullptr;
    }
    QueuedObject(const QueuedObject &) = delete;
    QueuedObject &operator=(const QueuedObject &) = delete;

    static QueuedObject *createNew(ZandrelObject *obj);
    ZandrelObject *getObject() const { return m_obj; }
    void setObject(ZandrelObject *obj) { m_obj = obj; }
    QueuedObject *getNext() const { return m_next; }
    void setNext(QueuedObject *node) { m_next = node; }
    // 12 bytes for the node plus the object's heap size.
    uint32_t heapSize() const;

private:
    ZandrelObject *m_obj;
    QueuedObject *m_next;
};

class _zdQueue : public OptThreadSafe {
public:
    _zdQueue() : m_head(nullptr), m_tail(nullptr) {}
    // Drops the nodes; the objects stay the caller's.
    ~_zdQueue() override;

    bool push(ZandrelObject *obj);
    // The oldest object, or null when empty.
    ZandrelObject *pop();
    ZandrelObject *peek();
    // Reads without the lock.
    bool hasObjects() const { return m_head != nullptr; }
    uint32_t count();
    uint32_t heapSize();

private:
    QueuedObject *m_head;
    QueuedObject *m_tail;
};
