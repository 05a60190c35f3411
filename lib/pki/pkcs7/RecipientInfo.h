// One KeyTransRecipientInfo of an EnvelopedData, read from the XML form.
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "pki/pkcs7/IssuerAndSerialNumber.h"
#include "pki/x509/AlgorithmIdentifier.h"

class ClsXml;
class ExtPtrArray;
class LogBase;

class RecipientInfo : public ZandrelObject {
public:
    // Usable only when ok comes back true.
    RecipientInfo(ClsXml *xml, ExtPtrArray *outsideList, LogBase &log, bool &ok);
    ~RecipientInfo() override = default;

    // These four getters copy out of issuerSerial, which the constructor does not load when the
    // recipient is named by a subject key identifier.
    void getIssuerCN(StringBuffer &out) const { out.setString(issuerSerial.issuerCN.getString()); }
    void getIssuerDN(StringBuffer &out) const { out.setString(issuerSerial.issuerDN.getString()); }
    void getSerialNumber(StringBuffer &out) const { out.setString(issuerSerial.serialNumber.getString()); }
    void getIssuerSerialXml(StringBuffer &out) const { out.setString(issuerSerial.xml.getString()); }

    IssuerAndSerialNumber issuerSerial;
    // Empty when the recipient is named by issuer and serial, so test this before relying on
    // issuerSerial.
    StringBuffer subjectKeyId;
    AlgorithmIdentifier keyEncAlg;
    // Still encrypted under keyEncAlg; it is never empty when the constructor reports ok.
    DataBuffer encryptedKey;
};
