// An SSL 2.0 ClientHello (the form old clients open with) turned into the
// TLS ClientHello it stands for, every length checked against the message.
#pragma once

#include <cstdint>

class DataBuffer;
class LogBase;

namespace TlsSsl2Hello {

// Whether a record's first bytes start an SSL 2.0 ClientHello: the top bit
// of the first byte set and message type 1.
inline bool isSsl2Hello(const unsigned char *h) { return (h[0] & 0x80) != 0 && h[2] == 1; }
// The message length from the 2-byte SSL 2.0 header.
inline uint32_t messageLength(const unsigned char *h) { return (uint32_t(h[0] & 0x7F) << 8) | h[1]; }
// msg is the whole message after the 2-byte header (type, version, three
// lengths, cipher specs, session id, challenge). Appends the TLS ClientHello
// handshake message; on a malformed message alert names the alert to send.
bool toClientHello(const unsigned char *msg, uint32_t len, DataBuffer &out, int32_t &alert, LogBase &log);

} // namespace TlsSsl2Hello
