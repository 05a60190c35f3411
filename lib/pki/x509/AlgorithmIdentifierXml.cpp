// Reading an AlgorithmIdentifier from the XML form of ASN.1: the OID and the
// parameters the containers use (IV, RC2 version, PBE salt and iterations,
// the OAEP or PSS hash).
#include "pki/x509/AlgorithmIdentifier.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "xml/ClsXml.h"

namespace {

// Picks the OIDs whose parameter is a bare OCTET STRING holding the IV: AES-128, AES-192 and
// AES-256 in CBC mode, DES-CBC and triple-DES CBC. RC2 is left out because its parameters are a
// SEQUENCE.
bool isCbcWithIv(const StringBuffer &oid)
{
    return oid.equals("2.16.840.1.101.3.4.1.2") || oid.equals("2.16.840.1.101.3.4.1.22") ||
           oid.equals("2.16.840.1.101.3.4.1.42") || oid.equals("1.3.14.3.2.7") || oid.equals("1.2.840.113549.3.7");
}

} // namespace

// Takes one branch per parameter layout, chosen by the OID. An OID that no branch knows still
// gives true with just m_oid set, so the caller has to decide whether it can use the algorithm.
bool AlgorithmIdentifier::loadXml(ClsXml &xml, LogBase &log)
{
    LogContextExitor ctx(log, "AlgorithmIdentifier_loadXml");
    if (!xml.tagEquals("sequence") || xml.getNumChildren() == 0) {
        log.logError("Invalid XML for AlgorithmIdentifier");
        return false;
    }
    const char *first = xml.getChildTagAt(0);
    if (!first || std::strcmp(first, "oid") != 0) {
        log.logError("Invalid XML(2) for AlgorithmIdentifier");
        return false;
    }
    m_oid.setString(xml.getChildContentAt(0));
    if (log.m_verboseLogging)
        log.logDataSb("oid", m_oid);

    XString text;
    // Parameters may be absent, so the path lookups report to this silent log and not to the
    // caller's.
    LogNull quiet;
    if (m_oid.equals("1.2.840.113549.1.1.10") || m_oid.equals("1.2.840.113549.1.1.7")) {
        // Both schemes default to SHA-1 when the hash is left out, so the default is set before
        // the lookup.
        m_rsaPaddingHashAlg = 1;
        if (xml.zandrelPath("sequence|contextSpecific|sequence|oid|*", text, quiet)) {
            if (log.m_verboseLogging)
                log.logDataXString("pss_or_oaep_hashAlg", text);
            m_rsaPaddingHashAlg = _zdHash::hashIdFromOid(text.getUtf8Sb());
        }
        return true;
    }
    if (m_oid.equals("1.2.840.113549.3.2")) {
        log.logInfo("RC2_CBC");
        xml.zandrelPath("sequence|octets|*", text, quiet);
        log.logDataXString("IV", text);
        m_iv.appendEncoded(text.getUtf8(), "base64");
        // Without a version the key length is RFC 2268's default of 32 bits.
        bool ok = true;
        if (xml.zandrelPath("sequence|int|*", text, quiet)) {
            // The version is hexadecimal text and is mapped, not used as a length: 3A is 58, which
            // RFC 2268 assigns to 128 bits. An undefined version gives 0, which fails the load and
            // leaves m_keyLengthInBits as it was.
            const int bits = AlgorithmIdentifier::rc2BitsOfVersion(StringBuffer::parseHexPrefix(text.getUtf8()));
            ok = bits != 0;
            if (ok)
                m_keyLengthInBits = bits;
        } else {
            m_keyLengthInBits = 32;
        }
        log.logDataLong("KeyLength", m_keyLengthInBits);
        return ok;
    }
    if (isCbcWithIv(m_oid)) {
        const char *iv = xml.peekChildContent("octets");
        log.logDataSb("encryptionAlgorithmOid", m_oid);
        log.logData("IV", iv ? iv : "");
        m_iv.appendEncoded(iv ? iv : "", "base64");
        return true;
    }
    if (m_oid.equals("1.2.840.113549.3.4")) {
        log.logDataSb("encryptionAlgorithmOid", m_oid);
        return true;
    }
    // The prefix covers the PKCS#12 PBE family, whose members share one layout: a SEQUENCE of salt
    // and iteration count. The count is hexadecimal too, so 0800 means 2048 iterations.
    if (m_oid.beginsWith("1.2.840.113549.1.12.1")) {
        log.logInfo("PBE encryption.");
        xml.zandrelPath("sequence|octets|*", text, quiet);
        log.logDataXString("Salt", text);
        m_salt.appendEncoded(text.getUtf8(), "base64");
        xml.zandrelPath("sequence|int|*", text, quiet);
        m_numIterations = int32_t(StringBuffer::parseHexPrefix(text.getUtf8()));
        log.logDataLong("Iterations", m_numIterations);
    }
    return true;
}
