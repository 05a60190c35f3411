// AES-CBC in one call under raw key bytes or a pass phrase (zero IV, count-byte
// padding); the string forms carry the ciphertext as one-line base64.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class EasyAes {
public:
    virtual ~EasyAes() = default;

    // out is cleared first. With a pass phrase the key is the 32 bytes derived
    // from it, otherwise the caller's key bytes. Length 0 gives true and nothing.
    static bool encryptData(int keyBits, const char *passPhrase, const DataBuffer &key, const unsigned char *bytes,
                            uint32_t length, DataBuffer &out, LogBase &log);
    // Fails on a wrong key or pass phrase when the padding does not check out.
    static bool decryptData(int keyBits, const char *passPhrase, const DataBuffer &key, const unsigned char *bytes,
                            uint32_t length, DataBuffer &out, LogBase &log);
    // Replaces the text with its base64 ciphertext (or the plaintext back).
    static bool encryptString(int keyBits, const char *passPhrase, StringBuffer &text, LogBase &log);
    static bool decryptString(int keyBits, const char *passPhrase, StringBuffer &text, LogBase &log);
};
