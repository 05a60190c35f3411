// StringBuffer: decoding by a binary-encoding name, RFC 2047 words and
// appending base64.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "text/coding/ClsEncode.h"
#include "text/coding/ContentCoding.h"

namespace zandrel {

bool StringBuffer::decodeBinaryToDb(const char *encodingName, DataBuffer &out, LogBase &log) const
{
    const int32_t id = _clsEncode::encodingIdFromName(encodingName);
    if (id == 0) {
        log.logError("Unrecognized binary encoding");
        log.logData("binaryEncodingName", encodingName);
        return false;
    }
    // Hex text goes through the decoder that refuses characters which are not hex digits.
    if (id == _clsEncode::kHex || id == _clsEncode::kFingerprint)
        return out.appendDecodedById(m_str, id);
    return _clsEncode::decodeToDbById(id, *this, out, true, log);
}

bool StringBuffer::appendBase64(const void *bytes, uint32_t n)
{
    ContentCoding coder;
    return coder.encodeBase64NoCrlf(bytes, n, *this);
}

bool StringBuffer::decodeEncodedWords(LogBase &log)
{
    if (!std::strchr(m_str, '?'))
        return true;
    if (containsSubstring("?B?") || containsSubstring("?b?"))
        ContentCoding::QB_DecodeToUtf8(*this, log);
    if (containsSubstring("?Q?") || containsSubstring("?q?"))
        ContentCoding::QB_DecodeToUtf8(*this, log);
    return true;
}

} // namespace zandrel
