// Protection of single TLS records with one direction's parameters:
// MAC-then-encrypt for CBC and stream suites (the SSL 3.0 MAC or HMAC, an
// explicit IV from TLS 1.1), AES-GCM and ChaCha20-Poly1305, and the null
// protection of a fresh connection. Both ends use the same MAC.
#pragma once

#include <cstdint>

class DataBuffer;
class LogBase;
class TlsSecurityParams;

// Record content types and the alerts the record layer answers with.
enum : int32_t {
    kTlsRecordChangeCipherSpec = 20,
    kTlsRecordAlert = 21,
    kTlsRecordHandshake = 22,
    kTlsRecordApplicationData = 23,
};
enum : int32_t {
    kTlsAlertNone = 0,
    kTlsAlertCloseNotify = 0,
    kTlsAlertUnexpectedMessage = 10,
    kTlsAlertBadRecordMac = 20,
    kTlsAlertRecordOverflow = 22,
    kTlsAlertHandshakeFailure = 40,
    kTlsAlertBadCertificate = 42,
    kTlsAlertUnsupportedCertificate = 43,
    kTlsAlertCertificateUnknown = 46,
    kTlsAlertIllegalParameter = 47,
    kTlsAlertDecodeError = 50,
    kTlsAlertProtocolVersion = 70,
    kTlsAlertInsufficientSecurity = 71,
    kTlsAlertInternalError = 80,
    kTlsAlertNoRenegotiation = 100,
    kTlsAlertUnsupportedExtension = 110,
};
enum : int32_t {
    kTlsAlertLevelWarning = 1,
    kTlsAlertLevelFatal = 2,
};
// The text of an alert description, or null for a value without one.
const char *tlsAlertText(int32_t description);

constexpr uint32_t kTlsRecordHeaderLen = 5;
constexpr uint32_t kTlsMaxFragment = 16384;
// RFC 5246 §6.2.3: a protected fragment adds at most 2,048 bytes.
constexpr uint32_t kTlsMaxCiphertext = kTlsMaxFragment + 2048;

struct TlsRecordHeader {
    int32_t type;
    int32_t major;
    int32_t minor;
    uint32_t length;
};

namespace TlsRecordProtection {

// The 5-byte header; a length above kTlsMaxCiphertext is refused with record_overflow.
bool parseHeader(const unsigned char *bytes, TlsRecordHeader &header, int32_t &alert, LogBase &log);
// The MAC of one record's data (up to 48 bytes into out); its length, or 0
// when the suite's MAC hash has no MAC in this version.
uint32_t computeRecordMac(TlsSecurityParams &params, int32_t type, int32_t major, int32_t minor,
                          const unsigned char *data, uint32_t len, unsigned char *out);
// Appends the protected fragment of the data to out; len becomes the number of bytes appended.
bool encryptFragment(TlsSecurityParams &params, int32_t type, int32_t major, int32_t minor,
                     const unsigned char *data, uint32_t &len, DataBuffer &out, LogBase &log);
// Header and protected fragment of one record of at most kTlsMaxFragment
// bytes in params.m_recordOut; advances the sequence number.
bool sealRecord(TlsSecurityParams &params, int32_t type, int32_t major, int32_t minor, const unsigned char *data,
                uint32_t len, LogBase &log);
// Replaces a received fragment by its content and advances the sequence
// number. On failure alert names the alert to send: bad_record_mac for any
// failed decryption, padding or MAC (one path, the same work whatever the
// padding says), record_overflow for content above kTlsMaxFragment.
bool openFragment(TlsSecurityParams &params, const TlsRecordHeader &header, DataBuffer &fragment, int32_t &alert,
                  LogBase &log);

// The AEAD additional data: sequence number, type, version and content length.
void setAeadData(TlsSecurityParams &params, int32_t type, int32_t major, int32_t minor, uint32_t len);
// The ChaCha20-Poly1305 nonce of the current record: (0⁴ ‖ sequence number) XOR the fixed IV, set as the IV.
bool makeChaChaNonce(TlsSecurityParams &params, LogBase &log);

} // namespace TlsRecordProtection
