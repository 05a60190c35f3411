// The SignedData content of a PKCS#7 message: its digest algorithms, signer
// infos and (for an opaque signature) the content, read from the XML form;
// verification (Pkcs7Verify.cpp) checks each signer and records the
// certificates and signing times it looked at.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class ClsXml;
class DataSource;
class LogBase;
class SignerInfo;
class SystemCerts;
class ZandrelX509;
class _zdPublicKey;

class Pkcs7_SignedData {
public:
    Pkcs7_SignedData();
    virtual ~Pkcs7_SignedData() = default;

    bool loadSignedDataXml(ClsXml &xml, ExtPtrArray *outsideList, bool &revertToCryptoApi, LogBase &log);
    int32_t numSignerCerts() const { return signerCerts.getSize(); }
    ZandrelX509 *getSignerCert(int32_t index) const;
    bool getSigningTime(int32_t index, StringBuffer &out) const;
    bool getSignerSignature(int32_t index, DataBuffer &out) const;

    // --- Verification (Pkcs7Verify.cpp) ---
    // True when at least one signer's signature was checked and matched and
    // no message digest differs from the content's.
    bool verifySignature(DataSource &content, const ExtPtrArray &authAttrDers, SystemCerts &systemCerts,
                         LogBase &log);
    bool verifyOpaqueSignature(DataBuffer &out, const ExtPtrArray &authAttrDers, SystemCerts &systemCerts,
                               LogBase &log);
    ZandrelX509 *getSignerInfoCert(SignerInfo &signer, SystemCerts &systemCerts, LogBase &log);
    static bool extractSigningTime(const DataBuffer &authAttrDer, StringBuffer &out, LogBase &log);
    bool verifySigningCertSignatures(SystemCerts &systemCerts, LogBase &log);
    bool verifyCertSignaturesToRoot(ZandrelX509 *cert, SystemCerts &systemCerts, LogBase &log);

    DataBuffer content;
    ExtPtrArray signerInfos;
    ExtPtrArray digestAlgorithms;
    ExtPtrArray signerCerts;
    ExtPtrArraySb signingTimes;
    bool certCheckRequested = false;
    bool certCheckDone = false;
    bool certCheckPassed = false;

private:
    bool loadDigestAlgorithms(ClsXml &xml, bool &revertToCryptoApi, LogBase &log);
    bool loadContent(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    bool loadSignerInfos(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    void recordSigner(ZandrelX509 *cert, const StringBuffer &signingTime);
};
