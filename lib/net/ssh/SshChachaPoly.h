// chacha20-poly1305@openssh.com: a header ChaCha20 state that hides the
// packet length, a main state that encrypts the body from block 1 on, and
// Poly1305 keyed from the main state's block 0, all per sequence number.
#pragma once

#include <cstdint>

#include "crypto/mac/Poly1305.h"

class SshChacha20State {
public:
    SshChacha20State() = default;
    virtual ~SshChacha20State();

    void setKey(const unsigned char key[32]);
    // Block counter 0; the nonce's halves as big-endian words.
    void setNonce(const unsigned char nonce[8]);
    void setCounter(uint64_t block);
    void nextBlock();
    void xorKeystream(unsigned char *bytes, uint32_t n);
    const unsigned char *keystream() const { return m_keystream; }
    void markUsed() { m_position = 64; }

private:
    uint32_t m_words[16] = {};
    uint32_t m_position = 64;
    unsigned char m_keystream[64] = {};
};

class SshChachaPolyContext {
public:
    static constexpr uint32_t kTagLen = 16;

    SshChachaPolyContext() = default;
    virtual ~SshChachaPolyContext() = default;

    // 64 bytes: 0-31 the main key, 32-63 the header key.
    void setKeys(const unsigned char key64[64]);
    void setSequence(uint32_t seq);
    void cryptLength(unsigned char length[4], uint32_t seq);
    // The body from block 1 of the main state (after cryptLength or a tag set the sequence).
    void cryptBody(unsigned char *bytes, uint32_t n) { m_main.xorKeystream(bytes, n); }
    // Writes the tag of data[0..n) at data + n.
    void computeTag(unsigned char *data, uint32_t n, uint32_t seq);
    // Compares the tag after body[0..n) with the one of the encrypted length and body, in constant time.
    bool verifyTag(const unsigned char encryptedLength[4], const unsigned char *body, uint32_t n, uint32_t seq);
    // Poly1305 input after a reset: the first 4 bytes are the sequence number
    // (most significant first), which keys Poly1305 from block 0 of the main state.
    void macReset();
    void macUpdate(const unsigned char *bytes, uint32_t n);

private:
    void tag(const unsigned char *a, uint32_t na, const unsigned char *b, uint32_t nb, uint32_t seq,
             unsigned char out[kTagLen]);

    SshChacha20State m_header;
    SshChacha20State m_main;
    _zdPoly1305 m_poly;
    unsigned char m_macNonce[8] = {};
    uint32_t m_macCount = 0;
};
