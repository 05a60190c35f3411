// The sending side of the binary packet layer: a payload becomes one
// compressed, padded, encrypted and authenticated packet.
#pragma once

#include "net/ssh/SshPacketDirection.h"

class SshPacketSealer : public SshPacketDirection {
public:
    SshPacketSealer() : SshPacketDirection(true) {}

    // wire receives the packet to send; the sequence number then counts it.
    bool seal(const DataBuffer &payload, DataBuffer &wire, LogBase &log);
    uint32_t storeCountdown() const { return m_storeCountdown; }

private:
    bool compress(const DataBuffer &payload, LogBase &log);
    bool protect(DataBuffer &wire, uint32_t total, LogBase &log);

    uint32_t m_storeCountdown = 0;
    DataBuffer m_compressed;
    DataBuffer m_encrypted;
};
