#include "pki/keys/KeyText.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/keys/ZdPublicKey.h"

namespace keytext {

const char *skipBlanks(const char *text)
{
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    return text;
}

const char *keyType(const _zdPublicKey &key)
{
    return key.isRsa() ? "rsa" : key.isDsa() ? "dsa" : key.isEcc() ? "ecc" : "empty";
}

bool encodeDer(const DataBuffer &der, const char *encoding, StringBuffer &out, LogBase &log)
{
    if (!der.encodeDb(encoding, out)) {
        log.logError("Unknown encoding.");
        log.logData("encoding", encoding);
        return false;
    }
    return true;
}

} // namespace keytext
