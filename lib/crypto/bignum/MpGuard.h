// The edge between the mp_int record and the limb arithmetic: a body that may
// run out of memory is run through guarded(), which turns std::bad_alloc into
// MP_MEM, so nothing throws out of the library.
#pragma once

#include <new>

#include "crypto/bignum/MpNat.h"
#include "crypto/bignum/ZandrelMp.h"

namespace mpnat {

template <class Body> int guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return MP_MEM;
    }
}

inline int store(mp_int &r, const Nat &a, int sign) { return toMp(r, a, sign) ? MP_OKAY : MP_MEM; }

inline Nat load(const mp_int &a)
{
    Nat n;
    fromMp(n, a);
    return n;
}

} // namespace mpnat
