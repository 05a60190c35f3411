// The receiving side of the binary packet layer, in two steps so that the
// caller does the reading: the first block gives the packet's length, the
// rest is authenticated, checked and decompressed into the payload.
#pragma once

#include "net/ssh/SshPacketDirection.h"

// DISCONNECT reason codes the opener's failures call for.
enum : uint32_t { kSshDisconnectProtocolError = 2, kSshDisconnectMacError = 5 };

class SshPacketOpener : public SshPacketDirection {
public:
    SshPacketOpener() : SshPacketDirection(false) {}

    // Bytes to read first: the cipher's block, at least 4.
    uint32_t firstBlockSize() const;
    // remaining receives the bytes still to read (rest of the packet and its MAC).
    bool openFirstBlock(const unsigned char *bytes, uint32_t n, uint32_t &remaining, LogBase &log);
    // The remaining bytes; payload receives the message. The sequence number
    // counts every packet whose MAC verified.
    bool finish(const unsigned char *bytes, uint32_t n, DataBuffer &payload, LogBase &log);
    // Stand-alone forms over a whole received packet. packetBody starts at the
    // padding-length byte; its payload is inflated when compression is on.
    bool decompressPacketPayload(const DataBuffer &packetBody, DataBuffer &payload, LogBase &log);
    // Inflated bytes appended to payload; the first compressed payload opens the stream.
    bool decompressPayload(const unsigned char *bytes, uint32_t n, DataBuffer &payload, LogBase &log);
    // Keeps the bytes of the first block after the length field and decrypts
    // the rest, continuing the cipher's running state.
    bool decryptPacketRemainder(const DataBuffer &received, DataBuffer &out, LogBase &log);
    // After a failure: the DISCONNECT reason to send, 0 when none is called for.
    uint32_t failureReason() const { return m_failureReason; }

private:
    bool fail(uint32_t reason, const char *text, LogBase &log);
    bool authenticate(const unsigned char *bytes, uint32_t body, LogBase &log);

    DataBuffer m_packet;
    unsigned char m_encryptedLength[4] = {};
    uint32_t m_packetLength = 0;
    uint32_t m_remaining = 0;
    uint32_t m_failureReason = 0;
};
