#include "json/ZdJsonBase.h"

#include <cstdlib>
#include <mutex>

#include "core/objects/ZdWeakPtr.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonNodeList.h"
#include "json/ZdJsonPool.h"
#include "json/ZdJsonSelfRefs.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

const char *jsonTypeName(int32_t code)
{
    switch (code) {
    case kJsonString: return "string";
    case kJsonNumber: return "number";
    case kJsonObject: return "object";
    case kJsonArray: return "array";
    case kJsonBool: return "bool";
    case kJsonNull: return "null";
    default: return "unknown";
    }
}

_zdWeakPtr *_zdJsonBase::getDocRootRef() const
{
    _zdJsonDoc *doc = m_nodeType == kDocNode ? static_cast<_zdJsonDoc *>(const_cast<_zdJsonBase *>(this)) : this->doc();
    if (!doc || !doc->topObject())
        return nullptr;
    return doc->topObject()->getWeakRef();
}

_zdWeakPtr *_zdJsonBase::nodeWeakRef(_zdJsonBase *node)
{
    if (!node)
        return nullptr;
    if (node->nodeType() == kObjectNode)
        return static_cast<_zdJsonObject *>(node)->getWeakRef();
    if (node->nodeType() == kValueNode)
        return static_cast<_zdJsonValue *>(node)->getWeakRef();
    return nullptr;
}

// Each node class moves the nodes it owns onto the stack and is left
// without children, so that a subtree is deleted one node at a time.
static void detachChildren(_zdJsonBase *node, JsonStack<_zdJsonBase *> &out)
{
    switch (node->nodeType()) {
    case _zdJsonBase::kObjectNode: static_cast<_zdJsonObject *>(node)->detachChildren(out); break;
    case _zdJsonBase::kMemberNode: static_cast<_zdJsonMember *>(node)->detachChildren(out); break;
    case _zdJsonBase::kValueNode: static_cast<_zdJsonValue *>(node)->detachChildren(out); break;
    // A document goes last of all: its nodes live in its pool.
    default: break;
    }
}

void deleteJsonTree(_zdJsonBase *node)
{
    if (!node)
        return;
    JsonStack<_zdJsonBase *> pending;
    _zdJsonBase *current = node;
    for (;;) {
        // Children that find no room on the stack stay with their parent,
        // whose destructor then deletes them through this function again.
        detachChildren(current, pending);
        ZandrelObject::deleteObject(current);
        if (pending.empty())
            return;
        current = pending.pop();
    }
}

void deleteJsonNodeList(_zdJsonNodeList &list, _zdJsonPool *pool)
{
    for (int32_t i = list.getSize() - 1; i >= 0; --i)
        deleteJsonTree(list.removeAt(i));
    list.release(pool);
}

bool detachJsonNodeList(_zdJsonNodeList &list, _zdJsonPool *pool, JsonStack<_zdJsonBase *> &out)
{
    for (int32_t i = list.getSize() - 1; i >= 0; --i) {
        if (!out.push(list.elementAt(i))) {
            list.truncate(i + 1);
            return false;
        }
    }
    list.release(pool);
    return true;
}

// A node of a document lives in the document's pool, any other on the heap;
// the destructor leaves the pool here for the operator delete that follows.
static thread_local _zdJsonPool *t_releasePool = nullptr;

_zdJsonBase::~_zdJsonBase() { t_releasePool = nodePool(); }

void *_zdJsonBase::operator new(size_t size, _zdJsonPool *pool, const std::nothrow_t &) noexcept
{
    return pool ? pool->allocate(size) : std::malloc(size);
}

void _zdJsonBase::operator delete(void *node, size_t size) noexcept
{
    _zdJsonPool *pool = t_releasePool;
    t_releasePool = nullptr;
    if (pool)
        pool->release(node, size);
    else
        std::free(node);
}

void _zdJsonBase::operator delete(void *node, _zdJsonPool *pool, const std::nothrow_t &) noexcept
{
    // Only reached when a constructor throws, which none does; a pool block
    // then stays with the pool until the document goes.
    if (!pool)
        std::free(node);
}

_zdJsonPool *_zdJsonBase::nodePool() const
{
    _zdJsonDoc *owner = doc();
    return owner ? owner->pool() : nullptr;
}

namespace {

// Nodes outside any document keep their references here.
std::mutex g_looseRefsLock;
_zdJsonSelfRefs g_looseRefs;

class SelfRefsScope {
public:
    explicit SelfRefsScope(const _zdJsonBase *node)
        : m_doc(node->doc()), m_refs(m_doc ? m_doc->selfRefs() : g_looseRefs)
    {
        if (!m_doc)
            g_looseRefsLock.lock();
    }
    ~SelfRefsScope()
    {
        if (!m_doc)
            g_looseRefsLock.unlock();
    }
    SelfRefsScope(const SelfRefsScope &) = delete;
    SelfRefsScope &operator=(const SelfRefsScope &) = delete;
    _zdJsonSelfRefs &refs() { return m_refs; }

private:
    _zdJsonDoc *m_doc;
    _zdJsonSelfRefs &m_refs;
};

} // namespace

_zdWeakPtr *_zdJsonBase::sharedSelfRef()
{
    SelfRefsScope scope(this);
    _zdWeakPtr *self = (m_nodeBits & kSelfRefBit) ? scope.refs().find(this) : nullptr;
    if (!self) {
        self = _zdWeakPtr::createNew(this);
        if (!self)
            return nullptr;
        if (!scope.refs().insert(this, self)) {
            self->release();
            return nullptr;
        }
        m_nodeBits |= kSelfRefBit;
    }
    self->addRef();
    return self;
}

void _zdJsonBase::dropSelfRef()
{
    if (!(m_nodeBits & kSelfRefBit))
        return;
    m_nodeBits &= uint8_t(~kSelfRefBit);
    _zdWeakPtr *self;
    {
        SelfRefsScope scope(this);
        self = scope.refs().remove(this);
    }
    if (!self)
        return;
    self->setTarget(nullptr);
    self->release();
}
