// DER/BER bytes into AsnItem trees.
#include "pki/asn1/Der.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "core/strings/StringBuffer.h"
#include "pki/asn1/AsnItem.h"
#include "pki/asn1/Oid.h"

namespace {

void logLongLength(LogBase &log)
{
    log.logError("ASN.1 length should not be more than 4 bytes in definite long-form.");
    log.logError("This error typically occurs when trying to decode data that is not ASN.1");
    log.logError("A common cause is when decrypting ASN.1 data with an invalid password,");
    log.logError("which results in garbage data. An attempt is made to decode the garbage bytes");
    log.logError("as ASN.1, and this error occurs...");
}

// Subidentifiers of OID content as arcs; split: the first gives two arcs.
uint32_t *oidArcs(const unsigned char *p, uint32_t n, bool split, uint32_t &count)
{
    count = 0;
    if (!p || n == 0)
        return nullptr;
    uint32_t ends = 0;
    for (uint32_t i = 0; i < n; ++i)
        ends += (p[i] & 0x80) ? 0 : 1;
    if (ends == 0)
        return nullptr;
    uint32_t *arcs = allocUint32Array(ends + 1);
    if (!arcs)
        return nullptr;
    uint64_t acc = 0;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        acc = (acc << 7) | (p[i] & 0x7F);
        if (acc > 0xFFFFFFFFull + 80) {
            freeNullSafe(arcs);
            return nullptr;
        }
        if (p[i] & 0x80)
            continue;
        if (split && k == 0) {
            const uint64_t x = acc < 40 ? 0 : acc < 80 ? 1 : 2;
            arcs[k++] = uint32_t(x);
            acc -= 40 * x;
        }
        if (acc > 0xFFFFFFFFull) {
            freeNullSafe(arcs);
            return nullptr;
        }
        arcs[k++] = uint32_t(acc);
        acc = 0;
    }
    count = k;
    return arcs;
}

struct DecodeContext {
    bool discard;
    bool secure;
    LogBase &log;
};

void logVerbosePrimitive(const AsnItem &item, const unsigned char *p, uint32_t len, const DecodeContext &ctx)
{
    LogBase &log = ctx.log;
    const uint32_t tag = item.getTag();
    switch (tag) {
    case 1: log.logInfo("Boolean"); return;
    case 2:
        log.logInfo("Integer");
        if (!ctx.secure)
            log.logDataHexBytes("intBytes", p, len);
        return;
    case 3: log.logInfo("Bit String"); return;
    case 4: log.logDataLong("OctetString", int32_t(len)); break;
    case 5: log.logInfo("Null"); return;
    case 6:
    case 13: {
        StringBuffer text;
        item.getOidText(text);
        StringBuffer name;
        AsnItem::oidDescription(text.getString(), name);
        if (!name.isEmpty()) {
            text.append(" (");
            text.appendSb(name);
            text.append(")");
        }
        log.logDataSb(tag == 6 ? "Oid" : "RelativeOid", text);
        return;
    }
    case 12: log.logInfo("UTF-8 String"); break;
    case 19: log.logInfo("Printable String"); break;
    case 22: log.logInfo("IA5 String"); break;
    case 20: log.logInfo("T61 String"); break;
    case 23: log.logInfo("UTC String"); break;
    default:
        log.logInfo("Primitive Universal");
        log.logDataHex32("tag", tag);
        log.logDataLong("numBytes", int32_t(len));
        return;
    }
    if (ctx.secure)
        return;
    const uint32_t shown = (tag == 4 || tag == 12) && len > 80 ? 80 : len;
    log.logDataQp("qp_string", p, shown);
}

// One primitive universal item from its content; false ends the level.
bool decodeUniversalPrimitive(AsnItem &item, uint32_t tag, const unsigned char *p, uint32_t len, LogBase &log)
{
    switch (tag) {
    case 1:
        if (len != 1) {
            log.logError("Invalid ASN.1 - cannot decode boolean.");
            return false;
        }
        // X.690 8.2.2: any non-zero content is TRUE in BER.
        item.setBoolean(p[0] != 0);
        return true;
    case 2:
        if (len == 0) {
            log.logError("Invalid ASN.1 - cannot decode integer.");
            return false;
        }
        item.setInteger(p, len);
        return true;
    case 3: {
        uint32_t bits = 0;
        unsigned char *block = Der::decodeBitString(p, len, bits);
        if (!block) {
            log.logError("Invalid ASN.1 - cannot decode bit string.");
            return false;
        }
        item.adoptBitString(block, bits);
        return true;
    }
    case 5: item.setNull(); return true;
    case 6:
    case 13: {
        uint32_t count = 0;
        uint32_t *arcs = tag == 6 ? Der::decodeOidArcs(p, len, count) : Der::decodeRelativeOidArcs(p, len, count);
        if (!arcs) {
            log.logError(tag == 6 ? "Invalid ASN.1 - cannot decode OID." : "Invalid ASN.1 - cannot decode Relative OID.");
            return false;
        }
        if (tag == 6)
            item.adoptOid(arcs, count);
        else
            item.adoptRelativeOid(arcs, count);
        return true;
    }
    case 12: {
        uint32_t units = 0;
        bool ok = false;
        uint16_t *block = Der::utf8ToUnits(p, len, units, ok, log);
        if (!ok) {
            log.logError("Invalid ASN.1 - cannot decode UTF-8 string.");
            return false;
        }
        item.adoptUtf8String(block, units);
        return true;
    }
    case 4: item.setOctetString(p, len); return true;
    default: item.setTaggedPrimitive(tag, 0, p, len); return true;
    }
}

// A constructed universal OCTET STRING becomes one primitive item of its chunks.
void joinOctetChunks(AsnItem &item, ExtPtrArray *children)
{
    DataBuffer joined;
    joined.setSecure(true);
    for (int i = 0; children && i < children->getSize(); ++i) {
        auto *chunk = static_cast<AsnItem *>(children->elementAt(i));
        if (chunk && !chunk->isConstructed())
            joined.append(chunk->getBytes(), chunk->getCount());
    }
    ZandrelObject::deleteObject(children);
    item.setOctetString(joined.getData(), joined.getSize());
}

ExtPtrArray *decodeLevel(const unsigned char *bytes, uint32_t length, int depth, bool stopAfterFirst, bool &abort,
                         uint32_t &consumed, DecodeContext &ctx);

// Decodes one constructed item's content into item; false fails the whole decode.
bool decodeConstructed(AsnItem &item, uint32_t tag, uint8_t cls, const unsigned char *p, uint32_t contentLen,
                       int depth, bool &abort, uint32_t &used, DecodeContext &ctx)
{
    LogBase &log = ctx.log;
    abort = false;
    used = 0;
    ExtPtrArray *children = nullptr;
    if (contentLen) {
        LogContextExitor lc(log, "decodeAsnConstructed", log.m_verboseLogging);
        children = decodeLevel(p, contentLen, depth + 1, false, abort, used, ctx);
        if (!children) {
            log.logError("Failed to decode ASN.1 contructed.");
            return false;
        }
        if (abort) {
            log.logInfo("Abort ASN.1 processing...");
            log.logDataLong("recursiveDepth", depth);
        }
    }
    if (cls == 0 && tag == 4) {
        if (log.m_verboseLogging)
            log.logInfo("constructed Octet String..");
        joinOctetChunks(item, children);
        return true;
    }
    item.setConstructed(tag, cls, true, children);
    return true;
}

ExtPtrArray *decodeLevel(const unsigned char *bytes, uint32_t length, int depth, bool stopAfterFirst, bool &abort,
                         uint32_t &consumed, DecodeContext &ctx)
{
    LogBase &log = ctx.log;
    consumed = 0;
    if (!bytes || length == 0)
        return nullptr;
    if (depth > Der::kMaxDepth) {
        log.logError("ASN.1 nested too deeply: more than 64 constructed levels.");
        return nullptr;
    }
    ExtPtrArray *list = ExtPtrArray::createNew();
    if (!list)
        return nullptr;
    list->setOwnsItems(true);
    const unsigned char *p = bytes;
    uint32_t left = length;
    while (left > 0) {
        uint32_t tag = 0, dataLen = 0, headerLen = 0, counter = 0;
        uint8_t cls = 0;
        bool constructed = false, indefinite = false, eoc = false;
        if (!Der::parseAsnHeader(p, left, tag, cls, constructed, dataLen, headerLen, indefinite, eoc, counter,
                                 log)) {
            log.logError("Failed to parse ASN.1 header.");
            if (ctx.discard) {
                ZandrelObject::deleteObject(list);
                return nullptr;
            }
            break;
        }
        if (eoc) {
            consumed += 2;
            break;
        }
        consumed += headerLen;
        p += headerLen;
        left -= headerLen;
        if (!constructed && cls == 0 && (tag == 16 || tag == 17)) {
            log.logError("Found primitive SEQUENCE or SETOF in ASN.1!");
            tag = 4;
        }
        AsnItem *item = AsnItem::createNew();
        if (!item) {
            ZandrelObject::deleteObject(list);
            return nullptr;
        }
        if (constructed) {
            if (log.m_verboseLogging)
                log.logInfo(cls == 0 && tag == 16 ? "SEQUENCE"
                            : cls == 0 && tag == 17 ? "SET"
                            : cls == 0 && tag == 4  ? "Constructed Octet String"
                                                    : "Tag=Constructed");
            const uint32_t contentLen = indefinite ? left : dataLen;
            if (contentLen > left) {
                log.logError("ASN data length exceeds remaining number of bytes available.");
                log.logDataLong("tag", int32_t(tag));
                log.logDataLong("idClass", cls);
                log.logDataLong("bConstructed", 1);
                log.logDataLong("headerLen", int32_t(headerLen));
                log.logDataLong("dataLen", int32_t(dataLen));
                log.logDataLong("inlen", int32_t(length));
                abort = true;
                ZandrelObject::deleteObject(item);
                break;
            }
            uint32_t used = 0;
            if (!decodeConstructed(*item, tag, cls, p, contentLen, depth, abort, used, ctx)) {
                ZandrelObject::deleteObject(item);
                ZandrelObject::deleteObject(list);
                return nullptr;
            }
            p += used;
            left -= used;
            consumed += used;
            list->appendObject(item);
            if (stopAfterFirst || abort)
                break;
            continue;
        }
        if (dataLen > left) {
            log.logError("Data length exceeds remaining amount of ASN.1 data.");
            abort = true;
            ZandrelObject::deleteObject(item);
            break;
        }
        bool ok = true;
        if (cls != 0)
            item->setTaggedPrimitive(tag, cls, p, dataLen);
        else
            ok = decodeUniversalPrimitive(*item, tag, p, dataLen, log);
        if (!ok) {
            ZandrelObject::deleteObject(item);
            break;
        }
        if (log.m_verboseLogging && cls == 0)
            logVerbosePrimitive(*item, p, dataLen, ctx);
        list->appendObject(item);
        p += dataLen;
        left -= dataLen;
        consumed += dataLen;
    }
    return list;
}

} // namespace

bool Der::parseAsnHeader(const unsigned char *bytes, uint32_t length, uint32_t &tag, uint8_t &tagClass,
                         bool &constructed, uint32_t &dataLen, uint32_t &headerLen, bool &indefinite,
                         bool &endOfContents, uint32_t &counter, LogBase &log)
{
    tag = dataLen = headerLen = counter = 0;
    tagClass = 0;
    constructed = indefinite = endOfContents = false;
    if (!bytes || length == 0) {
        log.logError("nothing to parse.");
        return false;
    }
    LogContextExitor ctx(log, "parseAsnHeader", log.m_verboseLogging);
    if (bytes[0] == 0) {
        if (length < 2) {
            log.logError("premature end of ASN encoding (A)");
            return false;
        }
        if (bytes[1] != 0) {
            log.logError("Error in BER encoding: tag is zero but length is not.");
            return false;
        }
        endOfContents = true;
        headerLen = 2;
        if (log.m_verboseLogging)
            log.logInfo("end-of-contents marker.");
        return true;
    }
    tagClass = bytes[0] >> 6;
    constructed = (bytes[0] & 0x20) != 0;
    tag = bytes[0] & 0x1F;
    uint32_t i = 1;
    if (tag == 31) {
        tag = 0;
        if (i >= length) {
            log.logError("premature end of BER encoding (A)");
            return false;
        }
        int continuations = 0;
        while (bytes[i] & 0x80) {
            if (++continuations > 3) {
                log.logError("cannot parse BER tag > 4 octets");
                return false;
            }
            tag = (tag << 7) | (bytes[i] & 0x7F);
            if (++i >= length) {
                log.logError("premature end of BER encoding (B)");
                return false;
            }
        }
        tag = (tag << 7) | (bytes[i] & 0x7F);
        ++i;
    }
    if (i >= length) {
        log.logError("premature end of BER encoding (C)");
        return false;
    }
    const unsigned char lb = bytes[i++];
    if (lb == 0x80) {
        indefinite = true;
    } else if (lb & 0x80) {
        const uint32_t n = lb & 0x7F;
        if (n > 4) {
            logLongLength(log);
            return false;
        }
        if (length - i < n) {
            log.logError("premature end of BER encoding (D)");
            return false;
        }
        for (uint32_t k = 0; k < n; ++k)
            dataLen = (dataLen << 8) | bytes[i++];
    } else {
        dataLen = lb;
    }
    headerLen = i;
    if (i >= length && dataLen != 0) {
        log.logError("premature end of BER encoding (E)");
        return false;
    }
    if (log.m_verboseLogging) {
        log.logDataHex32("id", bytes[0]);
        log.logDataLong("class", tagClass);
        log.logInfo(constructed ? "constructed" : "primitive");
        log.logDataLong("tag", int32_t(tag));
        log.logDataLong("dataLen", int32_t(dataLen));
    }
    return true;
}

ExtPtrArray *Der::decodeToItems(const unsigned char *bytes, uint32_t length, bool discardOnHeaderFailure, int depth,
                                bool stopAfterFirst, bool &abort, uint32_t &consumed, LogBase &log, bool secure)
{
    DecodeContext ctx{discardOnHeaderFailure, secure, log};
    return decodeLevel(bytes, length, depth, stopAfterFirst, abort, consumed, ctx);
}

AsnItem *Der::decodeAsn(const unsigned char *bytes, uint32_t length, uint32_t &consumed, LogBase &log, bool secure)
{
    LogContextExitor ctx(log, "decodeAsn", log.m_verboseLogging);
    bool abort = false;
    consumed = 0;
    ExtPtrArray *list = decodeToItems(bytes, length, false, 1, true, abort, consumed, log, secure);
    if (!list)
        return nullptr;
    auto *first = static_cast<AsnItem *>(list->removeAt(0));
    ZandrelObject::deleteObject(list);
    return first;
}

unsigned char *Der::decodeBitString(const unsigned char *content, uint32_t n, uint32_t &bitCount)
{
    bitCount = 0;
    if (!content || n == 0)
        return nullptr;
    const uint32_t unused = content[0] & 7;
    if (n * 8 < 8 + unused)
        return nullptr;
    const uint32_t bits = n * 8 - unused - 8;
    if (bits == 0)
        return nullptr;
    unsigned char *out = bytesToBits(content + 1, bits);
    if (out)
        bitCount = bits;
    return out;
}

unsigned char *Der::bytesToBits(const unsigned char *packed, uint32_t bitCount)
{
    unsigned char *bits = allocBytes(bitCount);
    if (!bits)
        return nullptr;
    for (uint32_t i = 0; i < bitCount; ++i)
        bits[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
    return bits;
}

bool Der::bitsToBytes(const unsigned char *bits, uint32_t bitCount, DataBuffer &out)
{
    for (uint32_t i = 0; i < bitCount; i += 8) {
        unsigned char b = 0;
        for (uint32_t k = 0; k < 8 && i + k < bitCount; ++k)
            if (bits[i + k])
                b |= uint8_t(0x80 >> k);
        if (!out.appendChar(b))
            return false;
    }
    return true;
}

uint32_t *Der::decodeOidArcs(const unsigned char *content, uint32_t n, uint32_t &count)
{
    return oidArcs(content, n, true, count);
}

uint32_t *Der::decodeRelativeOidArcs(const unsigned char *content, uint32_t n, uint32_t &count)
{
    return oidArcs(content, n, false, count);
}

uint16_t *Der::utf8ToUnits(const unsigned char *bytes, uint32_t n, uint32_t &unitCount, bool &ok, LogBase &log)
{
    unitCount = 0;
    ok = false;
    if (!bytes) {
        log.logError("input utf-8 string is null");
        return nullptr;
    }
    // At most one unit per byte.
    uint16_t *units = n ? allocUint16Array(int32_t(n)) : nullptr;
    if (n && !units)
        return nullptr;
    static const uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t k = 0;
    for (uint32_t i = 0; i < n;) {
        const unsigned char lead = bytes[i];
        uint32_t ones = 0;
        while (ones < 5 && (lead & (0x80 >> ones)))
            ++ones;
        // A continuation byte where a lead byte belongs, more than four bytes,
        // or a sequence that runs past the content.
        if (ones == 1 || ones > 4 || (ones > 1 && n - i < ones)) {
            log.logError("invalid count");
            freeNullSafe(units);
            return nullptr;
        }
        const uint32_t len = ones ? ones : 1;
        uint32_t cp = lead & (len == 1 ? 0x7Fu : 0xFFu >> (len + 1));
        for (uint32_t c = 1; c < len; ++c) {
            const unsigned char b = bytes[i + c];
            if (b < 0x80 || b > 0xBF) {
                log.logError("invalid input byte value");
                freeNullSafe(units);
                return nullptr;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            log.logError("invalid input byte value");
            freeNullSafe(units);
            return nullptr;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units[k++] = uint16_t(0xD800 | (cp >> 10));
            units[k++] = uint16_t(0xDC00 | (cp & 0x3FF));
        } else {
            units[k++] = uint16_t(cp);
        }
        i += len;
    }
    ok = true;
    if (k == 0) {
        freeNullSafe(units);
        return nullptr;
    }
    unitCount = k;
    return units;
}
