// One record over the connection's endpoint: protect and send, read and
// unprotect. The handshakes and the channel build on these.
#pragma once

#include <cstdint>

class LogBase;
class SocketParams;
class TlsEndpoint;
class TlsRawRecord;
class TlsSecurityParams;

namespace TlsRecordIo {

// Protects and sends one record of at most 16,384 bytes. The record's
// sequence number and cipher state are spent once it is sealed: a failed
// send ends the connection and is never retried.
bool sendTlsRecord(TlsSecurityParams &params, const unsigned char *data, uint32_t len, int32_t type, int32_t major,
                   int32_t minor, TlsEndpoint &endpoint, bool noWait, uint32_t timeoutMs, SocketParams &sp,
                   LogBase &log);
// Reads one record and removes its protection into record. On failure alert
// names the alert to send, or 0 when the read itself failed (the SocketParams tell why).
bool readTlsRecord(TlsSecurityParams &params, TlsEndpoint &endpoint, uint32_t timeoutMs, SocketParams &sp,
                   LogBase &log, TlsRawRecord &record, int32_t &alert);

// The rest of an SSL 2.0 ClientHello (readTlsRecord's road for one).
bool readSsl2Hello(TlsSecurityParams &params, TlsEndpoint &endpoint, uint32_t timeoutMs, SocketParams &sp,
                   LogBase &log, TlsRawRecord &record, int32_t &alert);

} // namespace TlsRecordIo
