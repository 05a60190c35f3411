// Password-encrypted content (PKCS#7 EncryptedData under PKCS#12 PBE): it is
// decrypted while it loads, so neither the ciphertext nor the password stays.
#pragma once

#include "core/buffers/DataBuffer.h"

class AlgorithmIdentifier;
class Asn1;
class ClsXml;
class ExtPtrArray;
class LogBase;

class Pkcs7_EncryptedData {
public:
    Pkcs7_EncryptedData() { content.setSecure(true); }
    virtual ~Pkcs7_EncryptedData() = default;

    // The handle stands on the ContentInfo root and ends on the document root.
    bool loadEncryptedDataXml(ClsXml &xml, ExtPtrArray *outsideList, const char *password, LogBase &log);
    bool pkcs7_passwordDecrypt(ClsXml &xml, ExtPtrArray *outsideList, const char *password, LogBase &log);
    void getData(DataBuffer &out, LogBase &log);

    // PKCS#12 PBE by the identifier's OID, salt and iteration count.
    static bool passwordDecryptData(AlgorithmIdentifier &alg, DataBuffer &in, DataBuffer &out, const char *password,
                                    LogBase &log);
    static bool passwordEncryptData(AlgorithmIdentifier &alg, DataBuffer &in, DataBuffer &out, const char *password,
                                    LogBase &log);
    // An EncryptedData ContentInfo (8-byte random salt, 2000 iterations) with one reference, or null.
    static Asn1 *buildPkcs7EncryptedDataAsn(const char *password, const char *pbeOid, DataBuffer &plain,
                                            LogBase &log);

    DataBuffer content;
};
