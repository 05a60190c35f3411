#include "net/ssh/SshMessage.h"

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/bignum/ZandrelMp.h"
#include "os/io/Output.h"
#include "text/ZdCharset.h"

namespace {

uint32_t readBe32(const unsigned char *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The first zero byte ends the text of the UTF-8 and ANSI forms.
uint32_t textLength(const char *text)
{
    uint32_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

} // namespace

void SshMessage::packBool(bool flag, DataBuffer &out)
{
    out.appendChar(flag ? 1 : 0);
}

void SshMessage::packUint32(uint32_t value, DataBuffer &out)
{
    out.appendUint32Be(value);
}

void SshMessage::packUint64(uint64_t value, DataBuffer &out)
{
    out.appendUint64Be(value);
}

void SshMessage::packBytes(const void *bytes, uint32_t n, DataBuffer &out)
{
    out.appendUint32Be(n);
    if (n)
        out.append(bytes, n);
}

void SshMessage::packString(const char *text, DataBuffer &out)
{
    packBytes(text, textLength(text), out);
}

void SshMessage::packSb(const StringBuffer &sb, DataBuffer &out)
{
    packBytes(sb.getString(), sb.getSize(), out);
}

void SshMessage::packDb(const DataBuffer &db, DataBuffer &out)
{
    packBytes(db.getData(), db.getSize(), out);
}

void SshMessage::packXString(XString &text, const StringBuffer &charset, DataBuffer &out)
{
    if (charset.getSize() == 0 || charset.equalsIgnoreCase("utf-8")) {
        packString(text.getUtf8(), out);
        return;
    }
    if (charset.equalsIgnoreCase("ansi")) {
        packString(text.getAnsi(), out);
        return;
    }
    _zdCharset cs;
    cs.setByName(charset.getString());
    DataBuffer bytes;
    text.getConvertedCs(cs, bytes);
    packDb(bytes, out);
}

void SshMessage::packMpintBytes(const unsigned char *bytes, uint32_t n, DataBuffer &out)
{
    while (n > 0 && *bytes == 0) {
        ++bytes;
        --n;
    }
    if (n == 0) {
        out.appendUint32Be(0);
        return;
    }
    const bool pad = (bytes[0] & 0x80) != 0;
    out.appendUint32Be(n + (pad ? 1 : 0));
    if (pad)
        out.appendChar(0);
    out.append(bytes, n);
}

bool SshMessage::packBignum(const ZandrelBignum &num, DataBuffer &out)
{
    DataBuffer mag;
    if (!num.toBytes(mag))
        return false;
    packMpintBytes(mag.getData(), mag.getSize(), out);
    return true;
}

bool SshMessage::parseByte(const DataBuffer &msg, uint32_t &idx, unsigned char &out)
{
    if (idx >= msg.getSize())
        return false;
    out = msg.getData()[idx++];
    return true;
}

bool SshMessage::parseBool(const DataBuffer &msg, uint32_t &idx, bool &out)
{
    unsigned char b = 0;
    if (!parseByte(msg, idx, b))
        return false;
    out = b != 0;
    return true;
}

bool SshMessage::parseUint32(const DataBuffer &msg, uint32_t &idx, uint32_t &out)
{
    out = 0;
    if (idx >= msg.getSize() || msg.getSize() - idx < 4)
        return false;
    out = readBe32(msg.getData() + idx);
    idx += 4;
    return true;
}

bool SshMessage::parseUint64(const DataBuffer &msg, uint32_t &idx, uint32_t &low, uint32_t &high)
{
    low = high = 0;
    if (idx >= msg.getSize() || msg.getSize() - idx < 8)
        return false;
    high = readBe32(msg.getData() + idx);
    low = readBe32(msg.getData() + idx + 4);
    idx += 8;
    return true;
}

bool SshMessage::parseBytes(const DataBuffer &msg, uint32_t &idx, uint32_t n, DataBuffer &out)
{
    out.clearData();
    if (idx >= msg.getSize() || msg.getSize() - idx < n)
        return false;
    if (!out.append(msg.getData() + idx, n))
        return false;
    idx += n;
    return true;
}

bool SshMessage::parseString(const DataBuffer &msg, uint32_t &idx, StringBuffer &out)
{
    out.clear();
    const uint32_t size = msg.getSize();
    if (idx >= size || size - idx < 4)
        return false;
    const uint32_t len = readBe32(msg.getData() + idx);
    if (len > kMaxTextString)
        return false;
    idx += 4;
    if (len == 0)
        return true;
    if (size - idx < len)
        return false;
    out.appendN(msg.getData() + idx, len);
    idx += len;
    return true;
}

bool SshMessage::parseXString(const DataBuffer &msg, uint32_t &idx, XString &out)
{
    out.clear();
    StringBuffer sb;
    if (!parseString(msg, idx, sb))
        return false;
    const char *text = sb.getString();
    if (sb.getSize() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text += 3;
    return out.setFromUtf8(text);
}

bool SshMessage::locateBinaryString(const DataBuffer &msg, uint32_t &idx, uint32_t &start, uint32_t &len,
                                    LogBase &log)
{
    const uint32_t size = msg.getSize();
    if (idx >= size) {
        log.logError("Error 1 parsing binary string");
        return false;
    }
    if (size - idx < 4) {
        log.logError("Error 2 parsing binary string");
        log.logDataUint32("sz", size);
        return false;
    }
    len = readBe32(msg.getData() + idx);
    if (len > kMaxBinaryString) {
        log.logError("Error 3 parsing binary string");
        return false;
    }
    idx += 4;
    if (size - idx < len) {
        log.logError("Error 4 parsing binary string");
        log.logDataUint32("sz", size);
        log.logDataUint32("sLen", len);
        log.logDataUint32("idx", idx);
        return false;
    }
    start = idx;
    return true;
}

bool SshMessage::parseBinaryString(const DataBuffer &msg, uint32_t &idx, DataBuffer &out, LogBase &log)
{
    uint32_t start = 0, len = 0;
    if (!locateBinaryString(msg, idx, start, len, log))
        return false;
    if (len && !out.append(msg.getData() + start, len))
        return false;
    idx += len;
    return true;
}

bool SshMessage::skipBinaryString(const DataBuffer &msg, uint32_t &idx, LogBase &log)
{
    uint32_t start = 0, len = 0;
    if (!locateBinaryString(msg, idx, start, len, log))
        return false;
    idx += len;
    return true;
}

bool SshMessage::parseBinaryStringToOutput(const DataBuffer &msg, uint32_t &idx, _zdOutput &sink, _zdIoParams &io,
                                           uint32_t &count, LogBase &log)
{
    count = 0;
    uint32_t start = 0, len = 0;
    if (!locateBinaryString(msg, idx, start, len, log))
        return false;
    idx += len;
    if (len && !sink.writeUBytes(msg.getData() + start, len, io, log))
        return false;
    count = len;
    return true;
}

bool SshMessage::parseMpint(const DataBuffer &msg, uint32_t &idx, mp_int &out, LogBase &log)
{
    DataBuffer scratch;
    scratch.setSecure(true);
    if (!parseBinaryString(msg, idx, scratch, log))
        return false;
    ZandrelMp::readUnsignedBin(out, scratch.getData(), scratch.getSize());
    return true;
}

bool SshMessage::parseBignum(const DataBuffer &msg, uint32_t &idx, ZandrelBignum &out, LogBase &log)
{
    DataBuffer scratch;
    scratch.setSecure(true);
    return parseBinaryString(msg, idx, scratch, log) && out.setFromBytes(scratch.getData(), scratch.getSize());
}

bool SshMessage::parseNameList(const DataBuffer &msg, uint32_t &idx, ExtPtrArray &names)
{
    StringBuffer text;
    return parseNameListSb(msg, idx, names, text);
}

bool SshMessage::parseNameListSb(const DataBuffer &msg, uint32_t &idx, ExtPtrArray &names, StringBuffer &text)
{
    if (!parseString(msg, idx, text))
        return false;
    return text.split(names, ',', true, true);
}

bool SshMessage::parseNameListXs(const DataBuffer &msg, uint32_t &idx, ExtPtrArray &names)
{
    XString text;
    if (!parseXString(msg, idx, text))
        return false;
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    if (!text.getUtf8Sb().split(parts, ',', false, false))
        return false;
    for (int32_t i = 0; i < parts.getSize(); ++i) {
        XString *name = new XString();
        name->setFromSbUtf8(*parts.sbAt(i));
        names.appendObject(name);
    }
    return true;
}

std::vector<std::string> SshMessage::splitNameList(const char *text)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = text; p && *p; ++p) {
        if (*p == ',') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

std::string SshMessage::joinNameList(const std::vector<std::string> &names)
{
    std::string s;
    for (const std::string &n : names)
        s += (s.empty() ? "" : ",") + n;
    return s;
}
