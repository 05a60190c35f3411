// LogBase: a digest of a value, logged in a named encoding.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/HashRegistry.h"

bool LogBase::logDataHash(const char *tag, const char *hashName, const char *encodingName, const unsigned char *bytes,
                          uint32_t count)
{
    if (m_quiet)
        return true;
    DataBuffer digest;
    _zdHash::doHash(bytes, bytes ? count : 0, _zdHash::hashIdFromName(hashName), digest);
    StringBuffer sb;
    digest.encodeDb(encodingName, sb);
    return logData(tag, sb.getString());
}
