// The protection state of one direction of the record layer: cipher, keys,
// IVs, MAC secret and the 64-bit sequence number, with the record layer's
// work buffers. A fresh set gives the null protection of a new connection.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "crypto/cipher/CryptContext.h"
#include "crypto/cipher/SymSettings.h"
#include "net/tls/TlsCipherSuite.h"

class _zdCrypt;
class LogBase;
struct TlsDirectionKeys;

class TlsSecurityParams : public ZandrelObject {
public:
    TlsSecurityParams();
    ~TlsSecurityParams() override;
    TlsSecurityParams(const TlsSecurityParams &) = delete;
    TlsSecurityParams &operator=(const TlsSecurityParams &) = delete;

    // A new set, or null when memory runs out.
    static TlsSecurityParams *createNew();
    uint32_t getHeapSize() const override;

    // Installs one direction's keys of the suite and starts its cipher
    // (encrypting for the write direction). False leaves the set inactive.
    bool installKeys(const TlsCipherSuite &suite, const TlsDirectionKeys &keys, bool encrypting, LogBase &log);
    // The sequence number as a count, and its step after each record; false once it would wrap.
    uint64_t seqNum() const;
    bool nextSeqNum();
    void resetSeqNum();

    DataBuffer m_recordOut;
    DataBuffer m_nonce;
    DataBuffer m_fragment;
    DataBuffer m_macInput;
    DataBuffer m_headerIn;
    bool m_cipherActive = false;
    TlsCipherSuite m_suite;
    DataBuffer m_fixedIv;
    unsigned char m_seqNum[8] = {};
    _zdCryptContext m_cryptContext;
    _zdSymSettings m_symSettings;
    _zdCrypt *m_crypt = nullptr;
    DataBuffer m_macSecret;

private:
    void clearKeys();
};
