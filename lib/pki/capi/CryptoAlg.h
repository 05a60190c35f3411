// One algorithm a provider lists: its CryptoAPI id, default key length and
// name, with the class and type tests of the id and its object identifier.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "core/strings/StringBuffer.h"

class CryptoAlg : public ZandrelObject {
public:
    CryptoAlg() = default;
    CryptoAlg(uint32_t algId, int32_t bits, const char *name);

    uint32_t getAlgId() const { return m_algId; }
    int32_t getBitLength() const { return m_bitLength; }
    const char *getName() const { return m_name.getString(); }
    CryptoAlg *clone() const;

    bool isDataEncrypt() const { return algClass() == 0x6000; }
    bool isMsgEncrypt() const { return algClass() == 0x4000; }
    bool isHash() const { return algClass() == 0x8000; }
    bool isKeyExchange() const { return algClass() == 0xA000; }
    bool isSignature() const { return algClass() == 0x2000; }
    bool isCipher() const { return isDataEncrypt() || isMsgEncrypt(); }
    bool isDss() const { return algType() == 0x0200; }
    bool isRsa() const { return algType() == 0x0400; }
    bool isBlock() const { return algType() == 0x0600; }
    bool isStream() const { return algType() == 0x0800; }
    bool isDh() const { return algType() == 0x0A00; }
    bool isSecureChannel() const { return algType() == 0x0C00; }

    // Appends the dotted OID; false when the algorithm is not recognised
    // (a fallback OID is still appended for hashes and ciphers).
    bool getOid(StringBuffer &out) const;

private:
    uint32_t algClass() const { return m_algId & 0xE000; }
    uint32_t algType() const { return m_algId & 0x1E00; }
    bool hashOid(StringBuffer &out) const;
    bool cipherOid(StringBuffer &out) const;

    uint32_t m_algId = 0;
    int32_t m_bitLength = 0;
    StringBuffer m_name;
};
