#include "crypto/kdf/PassPhrase.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/Md5.h"
#include "text/ZdCharset.h"
#include "text/coding/ContentCoding.h"

void PassPhrase::keyFromCString(const char *phrase, DataBuffer &out)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    if (phrase)
        bytes.append(phrase, uint32_t(std::strlen(phrase)));
    phraseToKey(bytes, out);
}

void PassPhrase::keyFromXString(XString &phrase, _zdCharset &charset, DataBuffer &out)
{
    DataBuffer bytes;
    bytes.setSecure(true);
    phrase.getConvertedCp(charset.getCodePage(), bytes);
    phraseToKey(bytes, out);
}

void PassPhrase::phraseToKey(const DataBuffer &phrase, DataBuffer &out)
{
    out.secureClear();
    out.setSecure(true);
    unsigned char d[32];
    _zdMd5 md5;
    md5.digestData(phrase, d);
    StringBuffer b64;
    b64.setSecure(true);
    ContentCoding().encodeBase64NoCrlf(phrase.getData(), phrase.getSize(), b64);
    md5.digestString(b64, d + 16);
    out.append(d, 32);
    b64.secureClear();
    std::memset(d, 0, sizeof d);
}
