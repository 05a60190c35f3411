// chacha20-poly1305@openssh.com over the library's ChaCha20 block function.
#include "net/ssh/SshChachaPoly.h"

#include <cstring>

#include "core/platform/ByteOrder.h"
#include "crypto/kernels/ChaCha20Kernel.h"

using zandrel::crypto::load32be;
using zandrel::crypto::load32le;

// Encrypts packet lengths and bodies with two ChaCha20 states and authenticates them with
// Poly1305. Each packet starts from its sequence number: cryptLength sets the nonce of both states
// and leaves the main one at block 1, ready for cryptBody. The tag path keys Poly1305 from block 0
// of the main state and then puts that state back at block 1. The setters in SshChacha20State mark
// the buffered key stream as used, so old bytes never mix with a new key, nonce or counter.
SshChacha20State::~SshChacha20State()
{
    zandrel::crypto::secureZero(m_words, sizeof m_words);
    zandrel::crypto::secureZero(m_keystream, sizeof m_keystream);
}

// Words 0-3 take the constant and 4-11 the key; the counter (12-13) and nonce (14-15) keep their
// values until their own setters run.
void SshChacha20State::setKey(const unsigned char key[32])
{
    static const unsigned char kSigma[] = "expand 32-byte k";
    for (int i = 0; i < 4; ++i)
        m_words[i] = load32le(kSigma + 4 * i);
    for (int i = 0; i < 8; ++i)
        m_words[4 + i] = load32le(key + 4 * i);
    m_position = 64;
}

void SshChacha20State::setNonce(const unsigned char nonce[8])
{
    // A new nonce restarts the counter, so a setCounter call must come after setNonce, not before.
    m_words[12] = m_words[13] = 0;
    m_words[14] = load32be(nonce);
    m_words[15] = load32be(nonce + 4);
    m_position = 64;
}

void SshChacha20State::setCounter(uint64_t block)
{
    m_words[12] = static_cast<uint32_t>(block);
    m_words[13] = static_cast<uint32_t>(block >> 32);
    m_position = 64;
}

void SshChacha20State::nextBlock()
{
    zandrel::crypto::chacha20Blocks(m_words, nullptr, m_keystream, 1);
    m_position = 0;
}

// Starts with what is left of the buffered block. For 100 bytes with nothing buffered, 64 go
// through the kernel and 36 use a new block; the next call begins with that block's remaining 28
// bytes. This relies on the kernel advancing the counter in m_words.
void SshChacha20State::xorKeystream(unsigned char *bytes, uint32_t n)
{
    while (n && m_position < 64) {
        *bytes++ ^= m_keystream[m_position++];
        --n;
    }
    // Whole blocks go through the wide kernel in place.
    const uint32_t whole = n / 64;
    if (whole) {
        zandrel::crypto::chacha20Blocks(m_words, bytes, bytes, whole);
        bytes += whole * 64;
        n -= whole * 64;
    }
    if (n) {
        nextBlock();
        for (uint32_t i = 0; i < n; ++i)
            bytes[i] ^= m_keystream[m_position++];
    }
}

void SshChachaPolyContext::setKeys(const unsigned char key64[64])
{
    m_main.setKey(key64);
    m_header.setKey(key64 + 32);
}

// The state's nonce words hold the 64-bit big-endian sequence number as
// little-endian words; setNonce reads big-endian, hence the lowest byte first.
void SshChachaPolyContext::setSequence(uint32_t seq)
{
    unsigned char nonce[8] = {0, 0, 0, 0};
    // Sequence 1 gives nonce bytes 0 0 0 0 1 0 0 0, which setNonce loads as words 0 and
    // 0x01000000.
    zandrel::crypto::store32le(nonce + 4, seq);
    m_header.setNonce(nonce);
    m_main.setNonce(nonce);
    m_main.setCounter(1);
}

// XOR is its own inverse, so the same call encrypts or decrypts the length.
void SshChachaPolyContext::cryptLength(unsigned char length[4], uint32_t seq)
{
    setSequence(seq);
    m_header.xorKeystream(length, 4);
}

void SshChachaPolyContext::macReset()
{
    m_macCount = 0;
    std::memset(m_macNonce, 0, sizeof m_macNonce);
}

// The sequence bytes fill nonce bytes 7, 6, 5, 4; Poly1305 then takes its key
// from block 0 of the main state, whose body runs from block 1.
void SshChachaPolyContext::macUpdate(const unsigned char *bytes, uint32_t n)
{
    for (; n && m_macCount < 4; ++bytes, --n) {
        // Storing from index 7 down gives the same nonce as setSequence: the last sequence byte,
        // the lowest, lands at index 4.
        m_macNonce[7 - m_macCount++] = *bytes;
        if (m_macCount == 4) {
            m_main.setNonce(m_macNonce);
            m_main.nextBlock();
            m_poly.init(m_main.keystream());
            // Drops the rest of block 0, so bytes that came with the Poly1305 key are not used as
            // key stream.
            m_main.markUsed();
        }
    }
    if (n)
        m_poly.update(bytes, n);
}

void SshChachaPolyContext::tag(const unsigned char *a, uint32_t na, const unsigned char *b, uint32_t nb,
                               uint32_t seq, unsigned char out[kTagLen])
{
    unsigned char sequence[4];
    zandrel::crypto::store32be(sequence, seq);
    macReset();
    macUpdate(sequence, 4);
    macUpdate(a, na);
    macUpdate(b, nb);
    m_poly.finish(out);
    // The body's key stream follows block 0.
    m_main.setCounter(1);
}

// The buffer needs kTagLen writable bytes after data[0..n).
void SshChachaPolyContext::computeTag(unsigned char *data, uint32_t n, uint32_t seq)
{
    tag(data, n, nullptr, 0, seq, data + n);
}

bool SshChachaPolyContext::verifyTag(const unsigned char encryptedLength[4], const unsigned char *body, uint32_t n,
                                     uint32_t seq)
{
    unsigned char expected[kTagLen];
    tag(encryptedLength, 4, body, n, seq, expected);
    return zandrel::crypto::constantTimeEqual(expected, body + n, kTagLen);
}
