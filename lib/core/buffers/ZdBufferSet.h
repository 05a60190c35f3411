// Up to 256 (pointer, length) pieces that the hash routines digest in index
// order as one message, without joining them. It owns nothing: the pieces
// must outlive the set's use.
#pragma once

#include <cstdint>

class _zdBufferSet {
public:
    static constexpr uint32_t kMaxPieces = 256;

    _zdBufferSet() = default;
    virtual ~_zdBufferSet() { m_count = 0; }

    const unsigned char *m_pointers[kMaxPieces] = {};
    uint32_t m_lengths[kMaxPieces] = {};
    uint32_t m_count = 0;

    // The pieces to read: a count past the table reads no further than it.
    uint32_t pieceCount() const { return m_count < kMaxPieces ? m_count : kMaxPieces; }
};
