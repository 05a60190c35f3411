// The compressor's process-wide code tables and its per-symbol tallies,
// shared by the matching routines and the block writer.
#pragma once

#include <cstdint>

#include "compress/ZeeDeflateState.h"

namespace zandrel::compress {

// Process-wide code tables, built once.
struct DeflateTables {
    ZeeDeflateState::TreeNode ltree[288];
    ZeeDeflateState::TreeNode dtree[30];
    uint8_t distCode[512];
    uint8_t lengthCode[256];
    int32_t baseLength[29];
    int32_t baseDist[30];
};
extern DeflateTables g_deflateTables;

// Takes the distance less one. From 256 up each code covers whole steps of 128, so the upper half
// is indexed by dist >> 7: 300 reads entry 256 + 2 = 258, which holds code 16.
inline uint32_t distanceCode(uint32_t dist)
{
    return dist < 256 ? g_deflateTables.distCode[dist] : g_deflateTables.distCode[256 + (dist >> 7)];
}

} // namespace zandrel::compress

inline bool ZeeDeflateState::tallyLiteral(uint8_t c)
{
    // A distance of 0 marks a literal, since a real match has a distance of at least 1;
    // compressBlock tells the two apart by it.
    m_dBuf[m_lastLit] = 0;
    m_lBuf[m_lastLit++] = c;
    ++m_dynLTree[c].fc;
    return m_lastLit == kLitBufSize - 1 || ((m_lastLit & 0xFFF) == 0 && m_level > 2 && blockTooLongForItsGain());
}

inline bool ZeeDeflateState::tallyMatch(uint32_t dist, uint32_t lenMinus3)
{
    // The distance is kept as given; only the code lookup below takes it less one.
    m_dBuf[m_lastLit] = static_cast<uint16_t>(dist);
    m_lBuf[m_lastLit++] = static_cast<uint8_t>(lenMinus3);
    ++m_matches;
    ++m_dynLTree[zandrel::compress::g_deflateTables.lengthCode[lenMinus3] + 257].fc;
    ++m_dynDTree[zandrel::compress::distanceCode(dist - 1)].fc;
    return m_lastLit == kLitBufSize - 1 || ((m_lastLit & 0xFFF) == 0 && m_level > 2 && blockTooLongForItsGain());
}

