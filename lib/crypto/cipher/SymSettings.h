// The settings of one symmetric encryption: mode, padding, key, IV and the
// inputs and outputs of the AEAD modes.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"

// Cipher modes of m_cipherMode.
enum : int32_t {
    kModeCbc = 0,
    kModeEcb = 1,
    kModeCfb = 2,
    kModeCtr = 3,
    kModeCtrReserved = 4,
    kModeOfb = 5,
    kModeGcm = 6,
    kModeChaChaPoly = 7,
};

class _zdSymSettings {
public:
    _zdSymSettings();
    virtual ~_zdSymSettings();
    _zdSymSettings(const _zdSymSettings &) = delete;
    _zdSymSettings &operator=(const _zdSymSettings &) = delete;

    // Stores the bits snapped to what the algorithm takes and returns them.
    int setKeyLength(int bits, int algorithmId);
    // CBC with PKCS#7 padding, the key length for the algorithm and RC2's
    // effective bits equal to it: what PKCS#7 and PKCS#12 encrypt with.
    void setCbcPadded(int bits, int algorithmId);
    // The key becomes the 32 bytes derived from the pass phrase.
    void setKeyFromPassPhrase(const char *passPhrase);
    // Keeps the whole IV (zero-padded to 16 bytes when shorter) and records its length.
    void setIv(const DataBuffer &iv);
    void setIv(const unsigned char *bytes, uint32_t n);
    // The IV padded to n bytes; an empty IV is not extended (zeros are returned).
    // Null for n below 2.
    const unsigned char *getIvPadded(uint32_t n);
    // The IV as given: m_ivLen bytes when recorded, else every byte held.
    uint32_t ivLength() const;
    bool isCfbOrOfb() const { return m_cipherMode == kModeCfb || m_cipherMode == kModeOfb; }
    bool isAeadMode() const { return m_cipherMode == kModeGcm || m_cipherMode == kModeChaChaPoly; }
    // Copies key length, mode, padding, RC2 effective length, key and IV.
    void copySettings(const _zdSymSettings &other);

    int32_t m_cipherMode;
    int32_t m_paddingScheme;
    int32_t m_keyLength;
    DataBuffer m_secretKey;
    uint32_t m_ivLen;
    DataBuffer m_iv;
    DataBuffer m_aad;
    DataBuffer m_authTag;
    uint32_t m_initialCount;
    int32_t m_rc2EffectiveKeyLen;
    bool m_arc4Drop1536;
};
