// The library's in-memory ASN.1 value: a tree of reference-counted nodes,
// each one tag with either content bytes (primitive) or children
// (constructed). A node starts with no reference; every factory and decoder
// hands the caller one. Content and deferred bytes are wiped when freed.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/objects/RefCountedObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class ClsXml;
class DataBuffer;
class ExtPtrArray;
class LogBase;
class XString;
class mp_int;

class Asn1 : public RefCountedObject {
public:
    // Nested constructed levels one decode goes down before it refuses the input.
    static constexpr int kMaxDepth = 64;

    Asn1();
    ~Asn1() override;

    // --- Decoding (each result holds one reference for the caller) ---
    static Asn1 *DecodeToAsn(const unsigned char *bytes, uint32_t length, uint32_t &consumed, LogBase &log);
    static Asn1 *decodeDerToAsn(const unsigned char *bytes, uint32_t length, LogBase &log);
    // Only the top item's level is built; definite-length constructed content stays deferred.
    static Asn1 *decodeToAsnLazy(const unsigned char *bytes, uint32_t length, LogBase &log);
    // Appends one RefCountedObjectOwner per decoded item to list.
    static bool decodeBer(const unsigned char *bytes, uint32_t length, ExtPtrArray &list, uint32_t maxItems,
                          bool deep, uint32_t &consumed, LogBase &log);
    bool decodeDeferred(bool deep, LogBase &log);

    // --- Tree ---
    int numSubItems();
    Asn1 *getSubItem(int index);
    // Takes over the caller's reference, also when it fails (null, or this node is primitive).
    bool appendSubItem(Asn1 *node);
    bool removeSubItem(int index);
    // One character per level: '1' the first child, '2' the second, ...
    Asn1 *getNodeAtPath(const char *path);
    bool getOidAtPath(const char *path, StringBuffer &out);
    bool getOctetsAtPath(const char *path, DataBuffer &out);
    bool getSubItemContent(int index, DataBuffer &out);
    bool getSubItemInt(int index, int &out);

    bool isSequence() const { return m_tag == 16; }
    bool isInteger() const { return m_tag == 2; }
    bool isOid() const { return m_tag == 6; }
    bool isOctetString() const { return m_tag == 4; }
    bool isBitString() const { return m_tag == 3; }
    uint32_t tagNumber() const { return m_tag; }
    uint8_t tagClass() const { return m_class; }
    bool isPrimitive() const { return m_primitive != 0; }
    bool isIndefinite() const { return m_indefinite != 0; }
    uint32_t contentLength() const { return m_length; }

    // --- Content getters ---
    bool getContentBytes(DataBuffer &out);
    bool getBitStringBytes(DataBuffer &out);
    bool getOidString(StringBuffer &out);
    void getIntegerBytes(DataBuffer &out);
    bool getInt(int &out);
    int getIntValue();
    bool getMpInt(mp_int &out);
    bool getIntegerBase64(StringBuffer &out);
    bool getIntegerEncoded(StringBuffer &out, bool standard);
    bool getBoolean();
    bool getOctetsMpInt(mp_int &out, LogBase &log);
    bool getBitStringMpInt(mp_int &out, LogBase &log);
    bool getBitStringIntBase64(StringBuffer &out, LogBase &log);
    void logIntegerHex(StringBuffer &out, const char *tag, LogBase &log);

    // --- From the XML form (one reference for the caller, null when the element has no ASN.1 form) ---
    static Asn1 *xmlToAsn(ClsXml &element, LogBase &log);
    static Asn1 *xmlTextToAsn(const StringBuffer &xml, LogBase &log);

    // --- Encoding ---
    bool encodeToDer(DataBuffer &out, bool keepIndefinite, LogBase &log);
    static void encodeDerLength(uint32_t length, DataBuffer &out);

    // --- Factories (null when memory runs out) ---
    static Asn1 *newNull();
    static Asn1 *newBoolean(bool value);
    static Asn1 *newSequence();
    static Asn1 *newSet();
    static Asn1 *newContextConstructed(uint32_t tag);
    static Asn1 *newContextPrimitive(uint32_t tag, DataBuffer *content);
    static Asn1 *newIntegerFromInt(int32_t value);
    static Asn1 *newIntegerFromBytes(const unsigned char *bytes, uint32_t n);
    static Asn1 *newIntegerFromMp(const mp_int &mp);
    static Asn1 *newOctetString(const unsigned char *bytes, uint32_t n);
    static Asn1 *newBitString(const unsigned char *bytes, uint32_t n);
    static Asn1 *newUniversal(uint32_t tag, bool primitive, const unsigned char *bytes, uint32_t n);
    static Asn1 *newOid(const char *dotted);
    static Asn1 *newString(uint32_t tag, const char *text);
    static Asn1 *newBmpString(const char *utf8);
    static Asn1 *newUniversalString(XString &text);
    static Asn1 *newUtcTimeNow();
    static Asn1 *newUtcTime(const char *text);
    // Appends the children to parent and returns it; when parent or any child
    // is null, releases them all and returns null (for building trees from factories).
    static Asn1 *withChildren(Asn1 *parent, std::initializer_list<Asn1 *> children);

    // --- Setters ---
    bool setBoolean(bool value);
    bool setInteger(int32_t value);
    bool setContentBytes(const unsigned char *bytes, uint32_t n);
    bool setOid(const char *dotted);

    // --- Values ---
    static int intToDerContent(int32_t value, unsigned char out[4]);
    void getTagName(StringBuffer &out);
    static uint32_t tagFromName(const char *name);
    static bool toIa5Text(const char *text, StringBuffer &out);
    static bool toVisibleText(const char *text, StringBuffer &out);
    static bool toPrintableText(const char *text, StringBuffer &out);
    static bool toNumericText(const char *text, StringBuffer &out);
    static bool toT61Text(const char *text, StringBuffer &out);
    static bool parseRsaSsaPssParams(Asn1 *algId, int &hashId, int &mgfHashId, int &saltLen, LogBase &log);

private:
    void clear();
    bool ensureChildren();
    const unsigned char *contentPtr() const;
    static Asn1 *createNode(uint8_t tagClass, bool primitive, uint32_t tag);
    static Asn1 *newConstructed(uint8_t tagClass, uint32_t tag);
    bool setContentLocked(const unsigned char *bytes, uint32_t n);
    static bool decodeLevel(const unsigned char *bytes, uint32_t length, ExtPtrArray &list, uint32_t maxItems,
                            bool deep, uint32_t &consumed, int depth, bool &tooDeep, LogBase &log);
    // Encoding writes every node straight into the caller's buffer, after one size pass.
    bool encodeLocked(DataBuffer &out, bool keepIndefinite, LogBase &log);
    bool contentSizeLocked(bool keepIndefinite, uint64_t &size);
    bool encodedSizeLocked(bool keepIndefinite, uint64_t &size);

    ExtPtrArray *m_children = nullptr;
    uint8_t m_class = 0;
    uint8_t m_primitive = 1;
    uint8_t m_indefinite = 0;
    uint32_t m_tag = 0;
    uint32_t m_length = 0;
    unsigned char m_inline[4] = {};
    DataBuffer *m_content = nullptr;
    DataBuffer *m_deferred = nullptr;
};
