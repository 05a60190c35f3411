#include "pki/capi/CryptoAlg.h"

#include <new>

CryptoAlg::CryptoAlg(uint32_t algId, int32_t bits, const char *name) : m_algId(algId), m_bitLength(bits)
{
    m_name.append(name ? name : "");
}

CryptoAlg *CryptoAlg::clone() const { return new (std::nothrow) CryptoAlg(m_algId, m_bitLength, m_name.getString()); }

bool CryptoAlg::getOid(StringBuffer &out) const
{
    if (isHash())
        return hashOid(out);
    if (isCipher())
        return cipherOid(out);
    return false;
}

bool CryptoAlg::hashOid(StringBuffer &out) const
{
    static const struct {
        const char *name;
        const char *oid;
    } kNamed[] = {
        {"sha1", "1.3.14.3.2.26"},      {"sha-1", "1.3.14.3.2.26"},     {"sha", "1.3.14.3.2.18"},
        {"md5", "1.2.840.113549.2.5"},  {"md4", "1.2.840.113549.2.4"},  {"md2", "1.2.840.113549.2.2"},
        {"GOST R 34.11-94", "1.2.643.2.2.9"},
    };
    for (const auto &n : kNamed)
        if (m_name.equalsIgnoreCase(n.name))
            return out.append(n.oid);
    switch (m_algId & 0x1FF) {
    case 12:
        return out.append("2.16.840.1.101.3.4.2.1");
    case 13:
        return out.append("2.16.840.1.101.3.4.2.2");
    case 14:
        return out.append("2.16.840.1.101.3.4.2.3");
    default:
        out.append("1.3.14.3.2.26");
        return false;
    }
}

bool CryptoAlg::cipherOid(StringBuffer &out) const
{
    if (m_name.equalsIgnoreCase("des"))
        return out.append("1.3.14.3.2.7");
    if (m_name.equalsIgnoreCase("3des") || m_name.equalsIgnoreCase("3DES TWO KEY"))
        return out.append("1.2.840.113549.3.7");
    if (m_name.equalsIgnoreCase("rc2"))
        return out.append("1.2.840.113549.3.2");
    if (m_name.endsWith("c4") || m_name.endsWith("C4"))
        return out.append("1.2.840.113549.3.4");
    if (m_name.equalsIgnoreCase("GOST 28147-89"))
        return out.append("1.2.643.2.2.21");
    for (const char *aes : {"aes", "aes 128", "aes 192", "aes 256"})
        if (m_name.equalsIgnoreCase(aes))
            return out.append(m_bitLength == 128   ? "2.16.840.1.101.3.4.1.2"
                              : m_bitLength == 192 ? "2.16.840.1.101.3.4.1.22"
                                                   : "2.16.840.1.101.3.4.1.42");
    out.append("1.2.840.113549.3.2");
    return false;
}
