// The PKCS#12 bag attributes of one certificate or key: the friendly name,
// the local key id and further attributes (each kept as the XML form of its
// attribute SEQUENCE), in their ASN.1 form and as a PEM "Bag Attributes" block.
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class Asn1;
class LogBase;

class SafeBagAttributes : public ZandrelObject {
public:
    SafeBagAttributes();
    ~SafeBagAttributes() override = default;
    SafeBagAttributes(const SafeBagAttributes &) = delete;
    SafeBagAttributes &operator=(const SafeBagAttributes &) = delete;

    static SafeBagAttributes *create();
    void clear();
    bool copyFrom(const SafeBagAttributes &other);
    bool hasAny() const;

    bool addSafeBagAttrsToAsn(Asn1 *set, LogBase &log);
    // Null text changes nothing; the block must start with a "Bag Attributes" line.
    bool setBagAttributes(const char *pemText, LogBase &log);
    bool setBagAttribute(const char *name, const char *value, LogBase &log);
    bool addBmpStringAttr(const char *oid, const char *hex, LogBase &log);
    bool addOctetsAttr(const char *oid, const char *hex, LogBase &log);
    bool exportPemBagAttributes(StringBuffer &out, LogBase &log);
    static void attrDisplayName(StringBuffer &oid);
    static void formatAttrValue(const char *oid, const DataBuffer &value, StringBuffer &out);

    StringBuffer friendlyName;
    DataBuffer localKeyId;
    ExtPtrArraySb furtherAttributes;

private:
    bool addAttr(const char *oid, const char *hex, bool bmp, LogBase &log);
};
