// XString output in a binary-to-text encoding: code pages 1 to 99 name the
// encodings of _clsEncode, which live above the string layer.
#include "core/strings/XString.h"

#include "core/log/LogBase.h"
#include "text/coding/ClsEncode.h"

bool XString::appendBinaryEncoded(int32_t encodingId, DataBuffer &out)
{
    makeUtf8Current(true);
    DataBuffer bytes;
    bytes.setBorrowed(m_utf8.getString(), m_utf8.getSize());
    _clsEncode encoder;
    encoder.setEncodingMode(encodingId);
    XString text;
    LogNull log;
    if (!encoder.encodeBinary(bytes, text, false, log))
        return false;
    const StringBuffer &encoded = text.getUtf8Sb();
    return out.append(encoded.getString(), encoded.getSize());
}
