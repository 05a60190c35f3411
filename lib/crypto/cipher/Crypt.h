// The abstract symmetric cipher: the factory by cipher id, the segment
// dispatch over the modes, one-shot, chunked and streamed encryption.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "crypto/CoreTypes.h"
#include "crypto/cipher/CryptContext.h"
#include "crypto/cipher/SymSettings.h"

namespace zandrel::crypto {
struct AesSchedule;
}

// Cipher ids of the factory.
enum : int32_t {
    kCipherAes = 2,
    kCipherOldBlowfish = 3,
    kCipherTwofish = 4,
    kCipherNone = 5,
    kCipherBlowfish = 6,
    kCipherDes = 7,
    kCipherRc2 = 8,
    kCipherArc4 = 9,
    kCipherChaCha = 12,
    kCipherChaChaAlias = 444,
    kCipherDesAlias = 777,
};

class _zdCrypt : public NonRefCountedObj {
public:
    _zdCrypt();
    ~_zdCrypt() override;
    _zdCrypt(const _zdCrypt &) = delete;
    _zdCrypt &operator=(const _zdCrypt &) = delete;

    // --- Operations the ciphers override ---
    virtual bool encryptCbc(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                            LogBase &log);
    // Builds the key schedule and any per-context start state.
    virtual bool initCrypt(bool encrypting, _zdSymSettings &settings, _zdCryptContext *ctx, LogBase &log);
    virtual void encryptBlock(const unsigned char *in, unsigned char *out);
    virtual void decryptBlock(const unsigned char *in, unsigned char *out);
    virtual bool encryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                               LogBase &log);
    virtual bool decryptStream(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out,
                               LogBase &log);
    virtual void emptyHook(void *);
    virtual bool aead_encrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    virtual bool aead_encrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    virtual bool aead_decrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    virtual bool aead_decrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    // The AES key schedule when this cipher is AES, so the modes can use the bulk kernels.
    virtual const zandrel::crypto::AesSchedule *aesSchedule() const { return nullptr; }

    // A new cipher for the id, null for an unknown id or no memory.
    static _zdCrypt *createNewCrypt(int id);

    bool encryptSegment(_zdCryptContext *ctx, _zdSymSettings &settings, const unsigned char *bytes, uint32_t length,
                        DataBuffer &out, LogBase &log);
    bool decryptSegment(_zdCryptContext *ctx, _zdSymSettings &settings, const unsigned char *bytes, uint32_t length,
                        DataBuffer &out, LogBase &log);
    bool usesPadding(const _zdSymSettings &settings) const;

    // One-shot: builds its own context, pads (the padding is appended to in and
    // removed again) or checks and removes padding, runs the AEAD steps.
    bool encryptAll(_zdSymSettings &settings, DataBuffer &in, DataBuffer &out, LogBase &log);
    bool decryptAll(_zdSymSettings &settings, DataBuffer &in, DataBuffer &out, LogBase &log);

    // Chunk steps of the streamed operations.
    bool encryptChunk(_zdCryptContext *ctx, _zdSymSettings &settings, bool final, DataBuffer &in, DataBuffer &out,
                      LogBase &log);
    bool encryptFinalChunk(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                           LogBase &log);
    bool decryptChunk(_zdCryptContext *ctx, _zdSymSettings &settings, bool final, DataBuffer &in, DataBuffer &out,
                      LogBase &log);
    bool decryptFinalChunk(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                           LogBase &log);
    bool encryptSourceToOutput(_zdSymSettings &settings, DataSource &src, _zdOutput &out, ProgressMonitor *pm,
                               LogBase &log);
    bool decryptSourceToOutput(_zdSymSettings &settings, DataSource &src, _zdOutput &out, ProgressMonitor *pm,
                               LogBase &log);

    // --- Block-cipher modes ---
    bool decryptCbc(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool encryptEcb(const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool decryptEcb(const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool encryptCfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool decryptCfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool encryptOfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool decryptOfb(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    bool ctrCrypt(_zdCryptContext *ctx, const unsigned char *bytes, uint32_t length, DataBuffer &out, LogBase &log);
    // Little-endian counter over a caller-held counter and position (nothing calls it in the library).
    void xorCtrLittleEndian(unsigned char *bytes, uint32_t length, unsigned char *counter, uint32_t counterLen,
                            unsigned char keyStream[16], uint32_t *pos);

    // --- GCM (block size 16) ---
    bool gcm_encrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    bool gcm_decrypt_setup(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    bool gcm_process(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings, const unsigned char *bytes,
                     uint32_t length, DataBuffer &out, LogBase &log);
    bool gcm_encrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    bool gcm_decrypt_finalize(_zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);

    int32_t m_algorithmId;
    StringBuffer m_name;
    uint32_t m_blockSize;
    uint32_t m_segmentUnit;

protected:
    // For the ciphers' initCrypt: loads the CTR counter from the whole IV in modes 3 and 4.
    void loadCtrCounter(_zdSymSettings &settings, _zdCryptContext *ctx);

private:
    bool isOldBlowfish() const { return m_algorithmId == kCipherOldBlowfish; }
    bool runSegment(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings, const unsigned char *bytes,
                    uint32_t length, DataBuffer &out, LogBase &log);
    bool padInput(_zdSymSettings &settings, DataBuffer &in, LogBase &log);
    // CFB/OFB: zero-fills the input to a whole block for the block routine (the
    // caller cuts the fill from the output again). Every road of both directions
    // fills through here. The older Blowfish (id 3), which runs ECB in every mode,
    // cannot take a partial block: false, logged, before anything is appended.
    bool zeroFillLastBlock(_zdSymSettings &settings, DataBuffer &in, LogBase &log);
    bool streamAll(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                   LogBase &log);
    // The one-shot path of both directions: empty input, no cipher and the stream
    // ciphers are handled alike; the block ciphers go on in the direction's own part.
    bool cryptAll(bool encrypting, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out, LogBase &log);
    bool encryptBlocksAll(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                          LogBase &log);
    bool decryptBlocksAll(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                          LogBase &log);
    // Removes the checked padding from the bytes of out after start; on bad
    // padding those bytes are wiped and dropped.
    bool unpadOutput(_zdSymSettings &settings, DataBuffer &out, uint32_t start, LogBase &log);
    // The checks of the whole-block modes (bytes present, whole blocks) and room for
    // length bytes at the end of out; null, logged, when one fails.
    unsigned char *blockOutput(const unsigned char *bytes, uint32_t length, const char *nullText,
                               const char *allocText, DataBuffer &out, LogBase &log);
    bool gcmSetup(_zdCryptContext *ctx, _zdSymSettings &settings, bool encrypting, LogBase &log);
    void gcm_init(_zdGcmState &g);
    bool gcm_add_iv(_zdGcmState &g, const unsigned char *iv, uint32_t ivLen, LogBase &log);
    bool gcm_add_aad(_zdGcmState &g, const DataBuffer &aad, LogBase &log);
    bool gcm_done(_zdCryptContext *ctx, _zdSymSettings &settings, bool encrypting, LogBase &log);
    void gcm_mult_h(_zdGcmState &g, unsigned char *X);
    void gcmNextKeyStream(_zdGcmState &g);
    // initCrypt and the GCM or AEAD set-up before the first chunk of a stream.
    bool startChunks(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log);
    bool runSourceToOutput(bool encrypting, _zdSymSettings &settings, DataSource &src, _zdOutput &out,
                           ProgressMonitor *pm, LogBase &log);
};

// The pass-through cipher (id 5): every entry point copies its input unchanged.
class _zdCryptNone : public _zdCrypt {
public:
    _zdCryptNone();
};
