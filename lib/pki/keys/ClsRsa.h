// The RSA API class: one RSA key, PKCS#1 v1.5 signatures over a named hash,
// big-endian unless little-endian is asked for.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "crypto/rsa/RsaKey.h"
#include "text/coding/ClsEncode.h"

class ClsPrivateKey;

class ClsRsa : public _clsEncode, public ClsBase {
public:
    ClsRsa() = default;
    ~ClsRsa() override = default;
    static ClsRsa *createNew() { return new ClsRsa(); }

    // False unless the object holds an RSA private key.
    bool ImportPrivateKeyObj(ClsPrivateKey &key);
    bool get_LittleEndian() const { return m_littleEndian; }
    void put_LittleEndian(bool littleEndian) { m_littleEndian = littleEndian; }
    // The digest of the data under the hash name, signed with EMSA-PKCS1-v1_5.
    bool hashAndSign(const char *hashName, const DataBuffer &data, DataBuffer &out, LogBase &log);

private:
    rsa_key m_key;
    bool m_littleEndian = false;
};
