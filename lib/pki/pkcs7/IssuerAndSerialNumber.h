// The issuer name and serial number that name a certificate in signer and
// recipient infos, read from the XML form of ASN.1.
#pragma once

#include "core/strings/StringBuffer.h"

class ClsXml;
class LogBase;

class IssuerAndSerialNumber {
public:
    virtual ~IssuerAndSerialNumber() = default;
    static IssuerAndSerialNumber *createNew();

    // A null handle: false with no log entry.
    bool loadXml(ClsXml *xml, LogBase &log);
    // The first of utf8, printable, t61, ia5 under an AttributeTypeAndValue.
    static bool getAsnStringContent(ClsXml &attr, StringBuffer &out, LogBase &log);
    // The values of an issuer Name's RDN sets, ", " between them.
    static void appendNameValues(ClsXml &name, StringBuffer &out, LogBase &log);

    StringBuffer xml;
    StringBuffer serialNumber; // even-length hex
    StringBuffer issuerCN;
    StringBuffer issuerO;
    StringBuffer issuerC;
    StringBuffer issuerS;
    StringBuffer issuerL;
    StringBuffer issuerDN;
};
