// The plain content objects of a PKCS#7 message: data, and the digested and
// signed-and-enveloped contents, which are recognised but not supported.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"

class Asn1;
class ClsXml;
class ExtPtrArray;
class LogBase;

class Pkcs7_Data {
public:
    virtual ~Pkcs7_Data() = default;

    // The handle stands on the ContentInfo root and ends on the document root.
    bool loadDataXml(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    void getData(DataBuffer &out, LogBase &log);
    // SEQUENCE { OID data, [0] { OCTET STRING } } with one reference, or null.
    static Asn1 *buildPkcs7DataAsn(const unsigned char *bytes, uint32_t n);

    DataBuffer content;
};

class Pkcs7_DigestedData {
public:
    virtual ~Pkcs7_DigestedData() = default;
    bool loadDigestedDataXml(ClsXml &, ExtPtrArray *, LogBase &) { return false; }
    void getData(DataBuffer &out, LogBase &log);
};

class Pkcs7_SeData {
public:
    virtual ~Pkcs7_SeData() = default;
    bool loadSeDataXml(ClsXml &, ExtPtrArray *, LogBase &) { return false; }
    void getData(DataBuffer &out, LogBase &log);
};
