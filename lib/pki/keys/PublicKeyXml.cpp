// The XML key forms: RSAKeyValue and DSAKeyValue of XML-DSig (base64 of
// big-endian magnitudes) and the ECDSAKeyValue of RFC 4050 for EC public keys.
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/keys/ZdPublicKey.h"
#include "text/coding/ContentCoding.h"
#include "xml/ClsXml.h"

namespace {

// Lets unique_ptr hand a ClsXml back through ClsBase::releaseIfValid instead of delete, so every
// early return in the loaders gives up its reference.
struct XmlRelease {
    void operator()(ClsXml *x) const { ClsBase::releaseIfValid(x); }
};
using XmlPtr = std::unique_ptr<ClsXml, XmlRelease>;

// Pairs a child tag with the number that receives its content. The pointer is borrowed, so the
// number must outlive the readFields call.
struct Field {
    const char *tag;
    mp_int *value;
};

// Every field's base64 content; false when one is missing or empty.
bool readFields(ClsXml &xml, std::initializer_list<Field> fields)
{
    // Fields are read in list order and the first failure ends the loop, so earlier numbers may
    // already be set when this returns false. Callers must then drop the whole key.
    for (const Field &f : fields) {
        StringBuffer b64;
        DataBuffer bytes;
        // Both buffers are marked secure before they are filled, because the same loop also reads
        // private values such as D and X.
        bytes.setSecure(true);
        b64.setSecure(true);
        if (!xml.getChildContent(f.tag, b64) || !ContentCoding::decodeBase64ToDb(b64.getString(), b64.getSize(), bytes) ||
            bytes.getSize() == 0 || !ZandrelMp::readUnsignedBin(*f.value, bytes.getData(), bytes.getSize()))
            return false;
    }
    return true;
}

// Appends one element per pair, in list order, without escaping: the tags are literals and the
// base64 alphabet has no markup characters. The common exponent 65537 is the bytes 01 00 01 and
// comes out as AQAB.
void writeFields(std::initializer_list<std::pair<const char *, const mp_int *>> fields, StringBuffer &out)
{
    for (const auto &f : fields) {
        DataBuffer bytes;
        bytes.setSecure(true);
        ZandrelMp::toUnsignedBin(*f.second, bytes);
        out.append("<");
        out.append(f.first);
        out.append(">");
        out.appendBase64(bytes.getData(), bytes.getSize());
        out.append("</");
        out.append(f.first);
        out.append(">");
    }
}

// The unique_ptr owns the key until holdRsa takes it, so a failed load frees it and leaves the
// holder untouched.
bool loadRsaXml(_zdPublicKey &holder, ClsXml &xml, LogBase &log)
{
    std::unique_ptr<rsa_key> key(new rsa_key());
    if (!readFields(xml, {{"Modulus", &key->N}, {"Exponent", &key->e}}))
        return false;
    // The presence of D alone makes this a private key. P, Q and InverseQ are then required as
    // well, while DP and DQ are not read, although toPrivKeyXml writes them.
    if (xml.hasChildWithTag("D")) {
        // The private form is rebuilt from a 32-bit public exponent.
        if (ZandrelMp::countBits(key->e) > 32) {
            // 65537 has 17 bits and passes; 2^32 needs 33 and stops here, before getInt takes the
            // exponent as a plain integer.
            log.logError("RSA public exponent too large.");
            return false;
        }
        mp_int p, q, d, qInv;
        if (!readFields(xml, {{"P", &p}, {"Q", &q}, {"D", &d}, {"InverseQ", &qInv}}) ||
            !Rsa2::completePrivateKey(p, q, ZandrelMp::getInt(key->e), d, qInv, *key))
            return false;
    }
    // A product of two odd primes is odd, so an even or zero modulus cannot be an RSA one. The
    // test stands after the private branch and so covers both forms.
    if (!ZandrelMp::isOdd(key->N)) {
        log.logError("Invalid RSA modulus.");
        return false;
    }
    holder.holdRsa(key.release());
    return true;
}

// P, Q, G and Y must all be present, although XML-DSig lets some of them be omitted when they are
// known from context.
bool loadDsaXml(_zdPublicKey &holder, ClsXml &xml)
{
    std::unique_ptr<dsa_key> key(new dsa_key());
    if (!readFields(xml, {{"P", &key->P}, {"Q", &key->Q}, {"G", &key->G}, {"Y", &key->Y}}))
        return false;
    // An X element that is present but empty fails the load; it does not fall back to a public
    // key.
    if (xml.hasChildWithTag("X")) {
        if (!readFields(xml, {{"X", &key->X}}))
            return false;
        key->m_isPrivate = true;
    }
    // The XML carries no length for Q, so it is derived here: a 160-bit Q gives 20 bytes, a
    // 256-bit one 32.
    key->m_qBytes = ZandrelMp::unsignedBinSize(key->Q);
    if (!ZandrelMp::isOdd(key->P) || !ZandrelMp::isOdd(key->Q))
        return false;
    holder.holdDsa(key.release());
    return true;
}

// A decimal Value attribute as curve-size bytes.
bool decimalCoordinate(ClsXml &xml, const char *tag, uint32_t len, DataBuffer &out)
{
    XmlPtr child(xml.getChildWithTag(tag));
    StringBuffer value;
    // The chain below depends on its order: the child is tested before its attribute is read, and
    // the text before it is parsed. A negative number is refused by its sign. With len 32, the
    // value 5 becomes 31 zero bytes and then 05.
    mp_int v;
    return child && child->getAttrValue("Value", value) && value.getSize() &&
           ZandrelMp::readRadix(v, value.getString(), 10) == MP_OKAY && v.sign == 0 &&
           ZandrelMp::toUnsignedBinPadded(v, len, out);
}

// Turns the two decimal coordinates into an uncompressed point and lets loadEccPublic build the
// key. Only named curves are accepted; explicit domain parameters make it return false.
bool loadEcXml(_zdPublicKey &holder, ClsXml &xml, LogBase &log)
{
    XmlPtr named(xml.getChildWithTag("DomainParameters|NamedCurve"));
    StringBuffer urn;
    if (!named || !named->getAttrValue("URN", urn) || !urn.beginsWith("urn:oid:"))
        return false;
    _zdEccCurve curve;
    // The prefix urn:oid: is eight characters long, so the offset leaves the dotted OID:
    // urn:oid:1.2.840.10045.3.1.7 is looked up as 1.2.840.10045.3.1.7.
    if (!curve.loadCurveByOid(urn.getString() + 8, log))
        return false;
    DataBuffer point;
    // 0x04 marks an uncompressed point. X and Y are then added to the same buffer at full curve
    // size, in that order; with 32-byte coordinates the point has 1 + 32 + 32 = 65 bytes.
    point.appendChar(0x04);
    if (!decimalCoordinate(xml, "PublicKey|X", curve.byteLen(), point) ||
        !decimalCoordinate(xml, "PublicKey|Y", curve.byteLen(), point))
        return false;
    return holder.loadEccPublic(curve.name(), point, log);
}

// The counterpart of decimalCoordinate. Leading zero bytes disappear in decimal, which is why the
// reader has to pad. The xsi prefix used here is declared on the root element that toPubKeyXml
// writes.
void appendDecimal(const char *tag, const unsigned char *bytes, uint32_t n, StringBuffer &out)
{
    mp_int v;
    ZandrelMp::readUnsignedBin(v, bytes, n);
    out.append("<");
    out.append(tag);
    out.append(" Value=\"");
    ZandrelMp::toRadixString(v, out, 10);
    out.append("\" xsi:type=\"PrimeFieldElemType\"/>");
}

} // namespace

// The held key is dropped before parsing, so a failed load leaves the holder empty and not with
// its former key.
bool _zdPublicKey::loadAnyXml(const StringBuffer &text, LogBase &log)
{
    LogContextExitor ctx(log, "loadAnyXml");
    clearPublicKey();
    XmlPtr xml(ClsXml::create());
    if (!xml || !xml->loadXml(text, true, log)) {
        log.logError("The key XML does not parse.");
        return false;
    }
    bool ok = false;
    if (xml->tagEquals("RSAKeyValue"))
        ok = loadRsaXml(*this, *xml, log);
    else if (xml->tagEquals("DSAKeyValue"))
        ok = loadDsaXml(*this, *xml);
    else if (xml->tagEquals("ECDSAKeyValue"))
        ok = loadEcXml(*this, *xml, log);
    if (!ok) {
        clearPublicKey();
        log.logError("Not an RSAKeyValue, DSAKeyValue or ECDSAKeyValue this library reads.");
    }
    return ok;
}

// Appends to out without clearing it. A held private key is accepted too, but only its public
// numbers are written.
bool _zdPublicKey::toPubKeyXml(StringBuffer &out, LogBase &log) const
{
    if (m_rsa) {
        out.append("<RSAKeyValue>");
        writeFields({{"Modulus", &m_rsa->N}, {"Exponent", &m_rsa->e}}, out);
        out.append("</RSAKeyValue>");
        return true;
    }
    if (m_dsa) {
        out.append("<DSAKeyValue>");
        writeFields({{"P", &m_dsa->P}, {"Q", &m_dsa->Q}, {"G", &m_dsa->G}, {"Y", &m_dsa->Y}}, out);
        out.append("</DSAKeyValue>");
        return true;
    }
    if (m_ecc) {
        const _zdEccPoint &pt = m_ecc->publicPoint();
        out.append("<ECDSAKeyValue xmlns=\"http://www.w3.org/2001/04/xmldsig-more#\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><DomainParameters><NamedCurve URN=\"urn:oid:");
        out.append(m_ecc->curve().oid());
        out.append("\"/></DomainParameters><PublicKey>");
        appendDecimal("X", pt.x(), pt.coordLen(), out);
        appendDecimal("Y", pt.y(), pt.coordLen(), out);
        out.append("</PublicKey></ECDSAKeyValue>");
        return true;
    }
    log.logError("No public key.");
    return false;
}

bool _zdPublicKey::toPrivKeyXml(StringBuffer &out, LogBase &log) const
{
    if (!isPrivateKey()) {
        log.logError("No private key.");
        return false;
    }
    // Set before the first append, so that the private numbers only ever enter a buffer already
    // marked secure.
    out.setSecure(true);
    if (m_rsa) {
        out.append("<RSAKeyValue>");
        writeFields({{"Modulus", &m_rsa->N}, {"Exponent", &m_rsa->e}, {"P", &m_rsa->p}, {"Q", &m_rsa->q},
                     {"DP", &m_rsa->dP}, {"DQ", &m_rsa->dQ}, {"InverseQ", &m_rsa->qInv}, {"D", &m_rsa->d}},
                    out);
        out.append("</RSAKeyValue>");
        return true;
    }
    if (m_dsa) {
        out.append("<DSAKeyValue>");
        writeFields({{"P", &m_dsa->P}, {"Q", &m_dsa->Q}, {"G", &m_dsa->G}, {"Y", &m_dsa->Y}, {"X", &m_dsa->X}}, out);
        out.append("</DSAKeyValue>");
        return true;
    }
    // XML-DSig has no form for an EC private key.
    log.logError("EC private keys have no XML form.");
    // Only an EC private key gets this far: isPrivateKey has passed and the RSA and DSA branches
    // have returned.
    return false;
}
