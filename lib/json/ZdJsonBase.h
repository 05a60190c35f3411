// The common base of the JSON document nodes, the type codes shared by the
// whole JSON layer, and the deletion of a subtree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/objects/ZandrelObject.h"
#include "json/JsonStack.h"
#include "json/ZdJsonPool.h"

class _zdJsonDoc;
class _zdWeakPtr;
class _zdJsonNodeList;

// Type codes of JSON values.
enum : int32_t {
    kJsonString = 1,
    kJsonNumber = 2,
    kJsonObject = 3,
    kJsonArray = 4,
    kJsonBool = 5,
    kJsonNull = 6,
};

// "string", "number", "object", "array", "bool", "null", else "unknown".
const char *jsonTypeName(int32_t code);

class _zdJsonBase : public ZandrelObject {
public:
    static constexpr uint8_t kObjectNode = 1;
    static constexpr uint8_t kMemberNode = 2;
    static constexpr uint8_t kValueNode = 3;
    static constexpr uint8_t kDocNode = 4;

    uint8_t nodeType() const { return m_nodeType; }
    // A node of a document lives in the document's pool, which tells.
    _zdJsonDoc *doc() const
    {
        return (m_nodeBits & kPooledBit) ? static_cast<_zdJsonDoc *>(_zdJsonPool::ownerOf(this)) : nullptr;
    }

    // The top object's self reference with one reference added; null when
    // there is no document or top object, or the reference cannot be made.
    _zdWeakPtr *getDocRootRef() const;
    // The self reference of an object or array value, one reference added.
    static _zdWeakPtr *nodeWeakRef(_zdJsonBase *node);

    // Nodes live in their document's pool (or on the heap without one).
    static void *operator new(size_t size, _zdJsonPool *pool, const std::nothrow_t &) noexcept;
    static void operator delete(void *node, _zdJsonPool *pool, const std::nothrow_t &) noexcept;
    static void operator delete(void *node, size_t size) noexcept;
    // The pool of the node's document, null without one.
    _zdJsonPool *nodePool() const;

protected:
    // Set in m_nodeBits of an object or value that has a self reference.
    static constexpr uint8_t kSelfRefBit = 0x80;
    // Set in m_nodeBits of a node of a document (made in its pool).
    static constexpr uint8_t kPooledBit = 0x40;

    // The node's self reference, made on first request; the node keeps one
    // reference and the caller gets another (null when memory runs out).
    _zdWeakPtr *sharedSelfRef();
    // Run by a dying node: holders of the reference find no target afterwards.
    void dropSelfRef();

    // The factories make a node of a document in the document's pool.
    _zdJsonBase(uint8_t nodeType, _zdJsonDoc *doc) : m_nodeType(nodeType), m_nodeBits(doc ? kPooledBit : 0) {}
    // Tells operator delete, which runs next, where the node's memory goes.
    ~_zdJsonBase() override;

    uint8_t m_nodeType;
    // A byte of the node class's own, kept in the padding after the
    // validity tag: a member's name form, an object's "has a member list".
    uint8_t m_nodeForm = 0;
    // A second byte in the same padding: whether the node has a document
    // and an object or value a self reference; a member's value held in
    // place (see _zdJsonMember).
    uint8_t m_nodeBits;
};

// Deletes a node and everything below it, whatever the depth.
void deleteJsonTree(_zdJsonBase *node);
// Deletes the nodes of a member or element list with their subtrees and
// frees the list's storage.
void deleteJsonNodeList(_zdJsonNodeList &list, _zdJsonPool *pool);
// Moves the nodes of a list onto the stack and frees its storage; false
// when some found no room on the stack (they stay in the list).
bool detachJsonNodeList(_zdJsonNodeList &list, _zdJsonPool *pool, JsonStack<_zdJsonBase *> &out);

