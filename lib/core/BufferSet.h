// A list of byte ranges that digests and HMACs read in order, as one message,
// without copying them together (an SSH packet and its sequence number).
#pragma once

#include <cstdint>

class _zdBufferSet {
public:
    static constexpr uint32_t kMaxPieces = 256;

    _zdBufferSet() = default;

    const unsigned char *m_data[kMaxPieces] = {};
    uint32_t m_lens[kMaxPieces] = {};
    // Pieces in use, at most kMaxPieces (more are not read).
    uint32_t m_count = 0;

    uint32_t pieceCount() const { return m_count < kMaxPieces ? m_count : kMaxPieces; }
};
