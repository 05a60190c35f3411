// A reader over DER elements without decoding them: definite lengths only,
// every element bounds-checked against what holds it.
#pragma once

#include <cstdint>

struct DerSlice {
    const unsigned char *p = nullptr;
    uint32_t n = 0;
    bool equals(const DerSlice &o) const;
};

struct Tlv {
    uint32_t tag = 0, headerLen = 0, dataLen = 0;
    uint8_t tagClass = 0;
    bool constructed = false;
};

// A definite-length element that fits in the n bytes at p.
bool readTlv(const unsigned char *p, uint32_t n, Tlv &t);

// A reader over the elements of one constructed content.
struct DerCursor {
    const unsigned char *p;
    uint32_t n;

    bool peek(Tlv &t) const { return readTlv(p, n, t); }
    // The next element whole; the cursor moves past it.
    bool take(DerSlice &whole, Tlv &t);
    // The content of the next element when it has the class and tag wanted.
    bool takeContent(uint8_t cls, uint32_t tag, DerSlice &content);
    // takeContent for an element that must be constructed (a SEQUENCE, a SET, an explicit tag).
    bool takeConstructed(uint8_t cls, uint32_t tag, DerSlice &content);
    // Into the next element when it is constructed with the class and tag wanted.
    bool enter(uint8_t cls, uint32_t tag);
    bool skip();
    // Whether the next element has the class and tag.
    bool at(uint8_t cls, uint32_t tag) const;
};
