// Small helpers for building and reading key structures with Asn1 trees.
#pragma once

#include <initializer_list>

#include "core/buffers/DataBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/Asn1.h"

namespace keyasn {

// Holds one reference for the length of a scope.
struct AsnRef {
    Asn1 *node;
    explicit AsnRef(Asn1 *n) : node(n) {}
    ~AsnRef()
    {
        if (node)
            node->release();
    }
    AsnRef(const AsnRef &) = delete;
    AsnRef &operator=(const AsnRef &) = delete;
};

// A SEQUENCE of the items, or null (every item released) when one is null.
inline Asn1 *newSequenceOf(std::initializer_list<Asn1 *> items)
{
    Asn1 *seq = Asn1::newSequence();
    bool complete = seq != nullptr;
    for (Asn1 *item : items)
        complete = complete && item;
    for (Asn1 *item : items) {
        if (complete)
            seq->appendSubItem(item);
        else if (item)
            item->release();
    }
    if (!complete && seq) {
        seq->release();
        return nullptr;
    }
    return seq;
}

inline Asn1 *newInteger(const mp_int &v)
{
    return ZandrelMp::isZero(v) ? Asn1::newIntegerFromInt(0) : Asn1::newIntegerFromMp(v);
}

// Encodes the tree and releases it.
inline bool encodeTree(Asn1 *tree, DataBuffer &out, LogBase &log)
{
    AsnRef ref(tree);
    return tree && tree->encodeToDer(out, false, log);
}

} // namespace keyasn
