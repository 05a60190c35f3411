// The EnvelopedData content of a PKCS#7 message: its key-transport recipients
// and the encrypted content, read from the XML form, and the ways to open it
// (a private key from the certificate sources, the vault, or the caller).
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "pki/x509/AlgorithmIdentifier.h"

class CertMgr;
class ClsXml;
class LogBase;
class RecipientInfo;
class SystemCerts;

class Pkcs7_EnvelopedData {
public:
    Pkcs7_EnvelopedData() { recipientInfos.setOwnsItems(true); }
    virtual ~Pkcs7_EnvelopedData() = default;

    bool loadEnvelopedDataXml(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    int32_t numRecipientInfos() const { return recipientInfos.getSize(); }
    bool getRecipientSerial(int32_t index, StringBuffer &out) const;
    bool getRecipientIssuerSerialXml(int32_t index, StringBuffer &out) const;
    void logRecipientInfos(LogBase &log) const;

    // --- Opening (Pkcs7Unenvelope.cpp) ---
    RecipientInfo *findMatchingRecipientInfo(const char *serialHex, const char *issuerCn, LogBase &log);
    RecipientInfo *findMatchingPrivateKeyFromSysCerts(SystemCerts &systemCerts, DataBuffer &privateKeyDer,
                                                      DataBuffer &certDer, bool &notExportable, LogBase &log);
    RecipientInfo *findMatchingPrivateKey(CertMgr *vault, DataBuffer &privateKeyDer, DataBuffer *certDer,
                                          LogBase &log);
    bool symmetricDecrypt(DataBuffer &key, DataBuffer &out, LogBase &log);
    bool unEnvelope_encrypted(SystemCerts &systemCerts, DataBuffer &out, DataBuffer &certDer, bool &notExportable,
                              LogBase &log);
    bool UnEnvelope(CertMgr *vault, DataBuffer &out, DataBuffer *certDer, LogBase &log);
    bool unEnvelope2(const char *serialHex, const char *issuerCn, DataBuffer &privateKeyDer, DataBuffer &out,
                     LogBase &log);

    ExtPtrArray recipientInfos;
    AlgorithmIdentifier contentEncAlg;
    DataBuffer encryptedContent;

private:
    bool loadEncryptedContentInfo(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    bool loadRecipients(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log);
    // The opening common to the three openers; n (1, 2, 3) numbers their texts.
    bool openWith(RecipientInfo &recipient, DataBuffer &privateKeyDer, int n, DataBuffer &out, LogBase &log);
};
