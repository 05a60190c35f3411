// The per-operation state of a symmetric cipher: chaining block, held-back
// bytes, the stream ciphers' state, the CTR counter and the GCM state.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "crypto/kernels/GhashKernel.h"

class _zdSymSettings;

class CtrModeContext {
public:
    CtrModeContext() { reset(); }
    virtual ~CtrModeContext() = default;
    void reset();
    // Copies min(count, 32) IV bytes to the start of the counter and restarts the key stream.
    void init(const unsigned char *iv, uint32_t count, uint32_t blockSize);

    unsigned char m_counter[32];
    unsigned char m_keyStream[32];
    int32_t m_pos;
};

class _zdArc4Context {
public:
    _zdArc4Context() { reset(); }
    virtual ~_zdArc4Context() = default;
    void reset();

    uint32_t m_S[256];
    uint32_t m_i;
    uint32_t m_j;
};

struct _zdGcmState {
    unsigned char m_H[16];
    unsigned char m_X[16];
    unsigned char m_Y[16];
    unsigned char m_Y0[16];
    unsigned char m_buf[16];
    uint32_t m_ivMode;
    uint32_t m_phase;
    uint32_t m_bufLen;
    uint64_t m_aadBits;
    uint64_t m_textBits;
    // With PCLMULQDQ the powers of H replace the table, which is then not built.
    bool m_carryLess;
    alignas(16) unsigned char m_hPowers[16][16]; // H^1..H^16 for the carry-less GHASH
    zandrel::crypto::GhashTable m_table;
};

class _zdCryptContext {
public:
    _zdCryptContext();
    virtual ~_zdCryptContext();
    _zdCryptContext(const _zdCryptContext &) = delete;
    _zdCryptContext &operator=(const _zdCryptContext &) = delete;

    // Copies the padded IV into the chaining block (block size 8 or 16).
    void loadIv(uint32_t blockSize, _zdSymSettings &settings);
    void reset();

    unsigned char m_chainBlock[16];
    DataBuffer m_pending;
    _zdArc4Context m_arc4;
    uint32_t m_chachaState[16];
    CtrModeContext m_ctr;
    _zdGcmState m_gcm;
};
