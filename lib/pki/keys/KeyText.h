// Texts and small steps the key classes share: leading blanks, the key type names and
// DER in a named encoding.
#pragma once

#include "crypto/CoreTypes.h"

class _zdPublicKey;

namespace keytext {

// The first character that is not a blank, tab, CR or LF.
const char *skipBlanks(const char *text);
// "rsa", "dsa", "ecc" or "empty".
const char *keyType(const _zdPublicKey &key);
// The DER in an encoding such as "base64" or "hex"; false for an unknown name.
bool encodeDer(const DataBuffer &der, const char *encoding, StringBuffer &out, LogBase &log);

} // namespace keytext
