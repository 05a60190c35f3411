/*
 * Keeps an API object's two counted references, to a document and to one node in it, and turns
 * them into locked pointers for the length of a call. Locking goes through the weak reference, so
 * null means that there is no reference or that its target is gone. clearJson drops the node
 * before the document, and attach uses it to empty the receiving object before new references go
 * in.
 */
#include "json/ClsJsonMixin.h"

#include "core/objects/ZdWeakPtr.h"
#include "json/ZdJsonDoc.h"

void releaseWeakRef(_zdWeakPtr *ref)
{
    if (ref)
        ref->release();
}

_clsJsonMixin::~_clsJsonMixin() { clearJson(); }

_zdJsonObject *_clsJsonMixin::lockJsonObject()
{
    return m_nodeRef ? static_cast<_zdJsonObject *>(m_nodeRef->lockTarget()) : nullptr;
}

void _clsJsonMixin::unlockJsonObject()
{
    if (m_nodeRef)
        m_nodeRef->unlockTarget();
}

_zdJsonValue *_clsJsonMixin::lockJsonArray()
{
    return m_nodeRef ? static_cast<_zdJsonValue *>(m_nodeRef->lockTarget()) : nullptr;
}

_zdJsonDoc *_clsJsonMixin::lockJsonDoc()
{
    return m_docRef ? static_cast<_zdJsonDoc *>(m_docRef->lockTarget()) : nullptr;
}

void _clsJsonMixin::unlockJsonDoc()
{
    if (m_docRef)
        m_docRef->unlockTarget();
}

void _clsJsonMixin::clearJson()
{
    if (m_nodeRef) {
        m_nodeRef->release();
        m_nodeRef = nullptr;
    }
    if (!m_docRef)
        return;
    _zdWeakPtr *docRef = m_docRef;
    m_docRef = nullptr;
    // Every holder lets go under the reference's lock, so the last-holder test
    // and the release are one step: a count above 1 cannot reach 0 here.
    docRef->enter();
    _zdJsonDoc *doc = static_cast<_zdJsonDoc *>(docRef->lockTarget());
    if (doc)
        docRef->unlockTarget();
    const bool last = docRef->refCount() == 1;
    if (!last) {
        docRef->release();
    } else if (doc) {
        docRef->setTarget(nullptr);
        deleteJsonTree(doc);
    }
    docRef->leave();
    // The last reference goes only after leave, since releasing it earlier would take away the
    // lock still being held.
    if (last)
        docRef->release();
}

void _clsJsonMixin::swapRefs(_clsJsonMixin &other)
{
    if (&other == this)
        return;
    _zdWeakPtr *doc = m_docRef;
    _zdWeakPtr *node = m_nodeRef;
    m_docRef = other.m_docRef;
    m_nodeRef = other.m_nodeRef;
    other.m_docRef = doc;
    other.m_nodeRef = node;
}

void _clsJsonMixin::attach(_zdWeakPtr *docRef, _zdWeakPtr *nodeRef)
{
    clearJson();
    m_docRef = docRef;
    m_nodeRef = nodeRef;
}

void _clsJsonMixin::setNodeRef(_zdWeakPtr *nodeRef)
{
    if (m_nodeRef)
        m_nodeRef->release();
    m_nodeRef = nodeRef;
}

void _clsJsonMixin::shareDocWith(_clsJsonMixin &other, _zdWeakPtr *nodeRef) const
{
    // The count rises before attach clears the other object, so a document both already share
    // cannot lose its last holder there.
    if (m_docRef)
        m_docRef->addRef();
    other.attach(m_docRef, nodeRef);
}
