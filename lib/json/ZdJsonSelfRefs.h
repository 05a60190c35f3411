// The self references of one document's nodes, kept beside the nodes rather
// than in them: few nodes are ever reached through one, and a pointer field
// in each object and array would cost more than the whole table. A node
// marks that it has an entry, so that only those look it up when they die.
#pragma once

#include <cstdint>

class _zdJsonBase;
class _zdWeakPtr;

class _zdJsonSelfRefs {
public:
    _zdJsonSelfRefs() = default;
    ~_zdJsonSelfRefs();
    _zdJsonSelfRefs(const _zdJsonSelfRefs &) = delete;
    _zdJsonSelfRefs &operator=(const _zdJsonSelfRefs &) = delete;

    // Null when the node has none.
    _zdWeakPtr *find(const _zdJsonBase *node) const;
    // False when memory runs out; the node must have no entry yet.
    bool insert(const _zdJsonBase *node, _zdWeakPtr *ref);
    // Takes the node's entry out; null when it had none.
    _zdWeakPtr *remove(const _zdJsonBase *node);

private:
    struct Slot {
        const _zdJsonBase *node;
        _zdWeakPtr *ref;
    };
    uint32_t home(const _zdJsonBase *node) const;
    // The slot holding the node, or the empty slot where it would go.
    uint32_t probe(const _zdJsonBase *node) const;
    bool grow();

    Slot *m_slots = nullptr;
    uint32_t m_mask = 0; // capacity - 1; the capacity is a power of two
    uint32_t m_count = 0;
};
