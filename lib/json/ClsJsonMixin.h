// What ties a JSON API object to one node of a document without owning the
// node: a weak reference to the document (whose holders own it jointly) and
// the node's own weak reference. A node destroyed while API objects still
// refer to it makes their calls fail; while a call has the node locked, the
// node cannot be destroyed.
#pragma once

class _zdJsonDoc;
class _zdJsonObject;
class _zdJsonValue;
class _zdWeakPtr;

// Drops one reference of a weak reference.
void releaseWeakRef(_zdWeakPtr *ref);

class _clsJsonMixin {
public:
    _clsJsonMixin() = default;
    virtual ~_clsJsonMixin();
    _clsJsonMixin(const _clsJsonMixin &) = delete;
    _clsJsonMixin &operator=(const _clsJsonMixin &) = delete;

    // Each non-null result is paired with its unlock; null is not.
    _zdJsonObject *lockJsonObject();
    void unlockJsonObject();
    _zdJsonValue *lockJsonArray();
    void unlockJsonArray() { unlockJsonObject(); }
    _zdJsonDoc *lockJsonDoc();
    void unlockJsonDoc();

    // Lets go of the node and the document; the last holder deletes the document.
    void clearJson();
    void swapRefs(_clsJsonMixin &other);

    bool hasDocRef() const { return m_docRef != nullptr; }
    bool hasNodeRef() const { return m_nodeRef != nullptr; }
    _zdWeakPtr *docRef() const { return m_docRef; }

    // Takes over a node reference and a document reference (the caller's references).
    void attach(_zdWeakPtr *docRef, _zdWeakPtr *nodeRef);
    // Replaces the node reference (taking over the caller's reference).
    void setNodeRef(_zdWeakPtr *nodeRef);
    // Hands a node of this object's document to another API object: it gets
    // the node reference given (the caller's) and one more document reference.
    void shareDocWith(_clsJsonMixin &other, _zdWeakPtr *nodeRef) const;

private:
    _zdWeakPtr *m_docRef = nullptr;
    _zdWeakPtr *m_nodeRef = nullptr;
};

// Holds a mixin's node lock for a scope; the node is null when it is gone.
template <typename Node, Node *(_clsJsonMixin::*Lock)()>
class JsonNodeLock {
public:
    explicit JsonNodeLock(_clsJsonMixin &mixin) : m_mixin(mixin), m_node((mixin.*Lock)()) {}
    ~JsonNodeLock()
    {
        if (m_node)
            m_mixin.unlockJsonObject();
    }
    JsonNodeLock(const JsonNodeLock &) = delete;
    JsonNodeLock &operator=(const JsonNodeLock &) = delete;

    Node *node() const { return m_node; }
    // Leaves the lock early.
    void unlock()
    {
        if (m_node)
            m_mixin.unlockJsonObject();
        m_node = nullptr;
    }

private:
    _clsJsonMixin &m_mixin;
    Node *m_node;
};

using JsonObjectLock = JsonNodeLock<_zdJsonObject, &_clsJsonMixin::lockJsonObject>;
using JsonArrayLock = JsonNodeLock<_zdJsonValue, &_clsJsonMixin::lockJsonArray>;

// A new API object (ClsJsonObject or ClsJsonArray) on a node of the
// document `from` refers to; it takes over nodeRef, which is released when
// the object cannot be made. Null for a null nodeRef.
template <typename Cls>
Cls *newJsonHandle(const _clsJsonMixin &from, _zdWeakPtr *nodeRef)
{
    if (!nodeRef)
        return nullptr;
    Cls *handle = Cls::createNewCls();
    if (!handle) {
        releaseWeakRef(nodeRef);
        return nullptr;
    }
    from.shareDocWith(*handle, nodeRef);
    return handle;
}
