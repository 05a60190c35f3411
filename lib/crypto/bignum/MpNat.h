// Natural numbers on 64-bit limbs, least significant first: the working form
// of every big-integer operation. Storage is wiped when it is released, since
// the values are often private-key material. Allocation failure throws
// std::bad_alloc, which the ZandrelMp entry points turn into an error result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/platform/ByteOrder.h"

class mp_int;

namespace mpnat {

using u64 = uint64_t;
using u128 = unsigned __int128;

template <class T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(::operator new(n * sizeof(T))); }
    void deallocate(T *p, size_t n)
    {
        zandrel::crypto::secureZero(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <class U> bool operator==(const WipingAllocator<U> &) const { return true; }
};

// A natural number; normalised values have no leading zero limb (zero is empty).
using Nat = std::vector<u64, WipingAllocator<u64>>;

void normalize(Nat &a);
int compare(const Nat &a, const Nat &b);
bool isZero(const Nat &a);
size_t bitLength(const Nat &a);
bool testBit(const Nat &a, size_t i);

// r = a + b; r may alias either.
void add(Nat &r, const Nat &a, const Nat &b);
void addSmall(Nat &r, const Nat &a, u64 b);
// r = a - b for a >= b.
void sub(Nat &r, const Nat &a, const Nat &b);
void mul(Nat &r, const Nat &a, const Nat &b);
void mulSmall(Nat &r, const Nat &a, u64 b);
// q = a / b, rem = a mod b for b != 0 (either output may be null).
void divmod(Nat *q, Nat *rem, const Nat &a, const Nat &b);
// a /= d in place; returns the remainder (d != 0).
u64 divSmall(Nat &a, u64 d);
u64 modSmall(const Nat &a, u64 d);
void shiftLeft(Nat &r, const Nat &a, size_t bits);
void shiftRight(Nat &r, const Nat &a, size_t bits);

// Limb-level kernels on equal lengths (the Montgomery code uses them too).
u64 addN(u64 *r, const u64 *a, const u64 *b, size_t n);
u64 subN(u64 *r, const u64 *a, const u64 *b, size_t n);
// r[0..an+bn) = a * b (r must not alias).
void mulRaw(u64 *r, const u64 *a, size_t an, const u64 *b, size_t bn);
void sqrRaw(u64 *r, const u64 *a, size_t n);

// Conversions at the record's edge.
void fromMp(Nat &r, const mp_int &a);
// Stores the value with the sign (forced to 0 for zero); false when memory runs out.
bool toMp(mp_int &r, const Nat &a, int sign);
void fromBytes(Nat &r, const unsigned char *p, size_t n);
// Exactly len big-endian bytes (the value must fit).
void toBytesPadded(const Nat &a, unsigned char *out, size_t len);

} // namespace mpnat
