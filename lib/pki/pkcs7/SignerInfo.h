// One SignerInfo of a SignedData as the message says it, read from the XML
// form of ASN.1. Checking it is the signed data's verification.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class ClsXml;
class ExtPtrArray;
class LogBase;
class _zdPublicKey;

class SignerInfo : public ZandrelObject {
public:
    ~SignerInfo() override = default;
    static SignerInfo *createNew();

    bool signerInfoLoadXml(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    bool loadIssuerDn(ClsXml &xml, LogBase &log);
    // RSA: the DigestInfo recovered from the signature, whole (its digest OID
    // and digest); DSA and ECC: the signature itself and the signer's digest OID.
    bool unsignDigest(_zdPublicKey &key, StringBuffer &digestOid, DataBuffer &digest, DataBuffer &digestInfo,
                      LogBase &log);

    XString m_serialNumber;
    XString m_issuerCN;
    XString m_issuerDN;
    XString m_digestAlgOid;
    XString m_contentType;
    XString m_signingTime;
    DataBuffer m_messageDigest;
    XString m_signerAlgOid;
    DataBuffer m_encryptedDigest;
    XString m_pssHashAlg;
    XString m_maskGenAlg;
    XString m_maskGenHashAlg;
    int32_t m_pssSaltLen = 20;

private:
    SignerInfo() = default;
    void loadIssuerCn(ClsXml &xml, LogBase &log);
    void loadPssParams(ClsXml &xml, LogBase &log);
};
