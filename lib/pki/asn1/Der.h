// DER/BER of AsnItem trees: the header parser, the decoder into items, the
// item encoder with SET OF ordering, and the OID arc codecs. A Der object
// exists only as the comparator of the SET OF sort.
#pragma once

#include <cstdint>

#include "core/containers/ZandrelQSorter.h"

class AsnItem;
class ClsXml;
namespace zandrel { class StringBuffer; }
class DataBuffer;
class ExtPtrArray;
class LogBase;
class mp_int;

struct UtcTimeFields {
    int32_t year, month, day, hour, minute, second;
    int32_t negativeOffset;
    int32_t offsetHours, offsetMinutes;
};

class Der : public ZandrelQSorter {
public:
    // Nested constructed levels the decoder goes down before it refuses the input.
    static constexpr int kMaxDepth = 64;

    // The SET OF order of two encodings (X.690 11.6); mode is ignored.
    int compare(int mode, const void *a, const void *b) override;
    ~Der() override = default;

    // --- Decoding ---
    static bool parseAsnHeader(const unsigned char *bytes, uint32_t length, uint32_t &tag, uint8_t &tagClass,
                               bool &constructed, uint32_t &dataLen, uint32_t &headerLen, bool &indefinite,
                               bool &endOfContents, uint32_t &counter, LogBase &log);
    // A new owned list of items, or null. With secure set, verbose logging
    // names structure and lengths only, never content.
    static ExtPtrArray *decodeToItems(const unsigned char *bytes, uint32_t length, bool discardOnHeaderFailure,
                                      int depth, bool stopAfterFirst, bool &abort, uint32_t &consumed, LogBase &log,
                                      bool secure = false);
    // The first top-level item, owned by the caller, or null.
    static AsnItem *decodeAsn(const unsigned char *bytes, uint32_t length, uint32_t &consumed, LogBase &log,
                              bool secure = false);
    static unsigned char *decodeBitString(const unsigned char *content, uint32_t n, uint32_t &bitCount);
    // UTF-8 to UTF-16 code units (pairs above U+FFFF); malformed input is refused.
    static uint16_t *utf8ToUnits(const unsigned char *bytes, uint32_t n, uint32_t &unitCount, bool &ok,
                                 LogBase &log);
    static unsigned char *bytesToBits(const unsigned char *packed, uint32_t bitCount);
    static bool bitsToBytes(const unsigned char *bits, uint32_t bitCount, DataBuffer &out);
    static uint32_t *decodeOidArcs(const unsigned char *content, uint32_t n, uint32_t &count);
    static uint32_t *decodeRelativeOidArcs(const unsigned char *content, uint32_t n, uint32_t &count);

    // --- XML form ---
    // Large contents go to outside (DataBuffers) when it is given.
    static bool der_to_xml(const DataBuffer &der, bool discard, bool stopAfterFirst, zandrel::StringBuffer &out,
                           ExtPtrArray *outside, LogBase &log);
    static bool xml_to_der(ClsXml &element, DataBuffer &out, LogBase &log);
    static bool logDerAsXml(const DataBuffer &der, LogBase &log);

    // --- Encoding ---
    static bool encodeAsnItem(const AsnItem &item, DataBuffer &out);
    static bool writeConstructed(const ExtPtrArray *list, unsigned char identifier, DataBuffer &out);
    static bool encodeSequence(const ExtPtrArray *list, DataBuffer &out) { return writeConstructed(list, 0x30, out); }
    static bool writeSetUnsorted(const ExtPtrArray *list, DataBuffer &out) { return writeConstructed(list, 0x31, out); }
    static bool writeSetOf(const ExtPtrArray *list, DataBuffer &out);
    static bool writeBoolean(bool value, DataBuffer &out);
    static bool writePrimitive(unsigned char identifier, const unsigned char *bytes, uint32_t n, DataBuffer &out);
    static bool writeBitString(const unsigned char *bits, uint32_t count, DataBuffer &out);
    static bool writeOid(const uint32_t *arcs, uint32_t count, DataBuffer &out);
    static bool writeUtf8String(const uint16_t *units, uint32_t count, DataBuffer &out);
    static bool writeUtcTime(const UtcTimeFields &t, DataBuffer &out);

    // --- Sizes (0: cannot be encoded) ---
    static uint32_t encodedListSize(const ExtPtrArray *list, bool withHeader);
    static uint32_t primitiveSize(uint32_t n);
    static uint32_t bitStringSize(uint32_t bits);
    static uint32_t oidSize(const uint32_t *arcs, uint32_t count);
    static uint32_t utf8StringSize(const uint16_t *units, uint32_t count);
    static uint32_t utcTimeSize(const UtcTimeFields &t);
    static uint32_t mpIntSize(const mp_int &mp);
    static uint32_t bitLength(uint32_t v);

private:
    // The item's encoding when it is one the writers support; false when it fails.
    static bool encodeChild(const AsnItem &item, DataBuffer &out);
    static uint32_t itemSize(const AsnItem &item);
};
