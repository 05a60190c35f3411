// The library's own pass-phrase derivation (no salt, no iterations; kept as
// it is because stored files depend on it): MD5 of the phrase followed by MD5
// of the phrase's base64 text, 32 bytes.
#pragma once

#include "crypto/CoreTypes.h"

class _zdCharset;

class PassPhrase {
public:
    virtual ~PassPhrase() = default;

    // The string's bytes up to the NUL (a null phrase is empty).
    static void keyFromCString(const char *phrase, DataBuffer &out);
    // The text converted to the charset's code page first.
    static void keyFromXString(XString &phrase, _zdCharset &charset, DataBuffer &out);
    // Replaces out with the 32 key bytes.
    static void phraseToKey(const DataBuffer &phrase, DataBuffer &out);
};
