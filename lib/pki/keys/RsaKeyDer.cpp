// RSA keys in DER: PKCS#1 RSAPrivateKey and RSAPublicKey (RFC 8017 A.1),
// PKCS#8 PrivateKeyInfo (RFC 5208) and SubjectPublicKeyInfo (RFC 5280).
#include "crypto/rsa/RsaKey.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "pki/asn1/Asn1.h"
#include "pki/keys/KeyAsn.h"

using keyasn::AsnRef;
using keyasn::encodeTree;
using keyasn::newInteger;
using keyasn::newSequenceOf;

namespace {

const char kRsaEncryption[] = "1.2.840.113549.1.1.1";

// Checks only the first count children and tolerates more, so a caller that needs an exact number
// must compare numSubItems itself.
bool allIntegers(Asn1 &seq, int count)
{
    if (!seq.isSequence() || seq.isPrimitive() || seq.numSubItems() < count)
        return false;
    for (int i = 0; i < count; ++i) {
        Asn1 *child = seq.getSubItem(i);
        if (!child || !child->isInteger() || !child->isPrimitive())
            return false;
    }
    return true;
}

// Path "1" is the first child, counted from one, whereas getSubItem counts from zero. The
// algorithm parameters are not examined.
bool isRsaAlgorithm(Asn1 *algId)
{
    StringBuffer oid;
    return algId && algId->isSequence() && algId->getOidAtPath("1", oid) && oid.equals(kRsaEncryption);
}

// Call only after allIntegers has covered the same range, because the children are used here
// without a null test. With first = 1 the version is skipped and N comes from item 1, qInv from
// item 8.
bool loadInts(Asn1 &seq, int first, std::initializer_list<mp_int *> out)
{
    int i = first;
    for (mp_int *v : out)
        if (!seq.getSubItem(i++)->getMpInt(*v))
            return false;
    return true;
}

// Tells the two PKCS#1 forms apart by their integers: nine or more mean a private key, exactly two
// a public one. A traditional DSA key, with six integers, matches neither and is refused.
bool loadPkcs1(Asn1 &seq, rsa_key &key)
{
    if (allIntegers(seq, 9) && seq.numSubItems() >= 9) {
        if (!loadInts(seq, 1, {&key.N, &key.e, &key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv}))
            return false;
        key.m_isPrivate = !ZandrelMp::isZero(key.d);
        return key.m_isPrivate && key.isPlausible();
    }
    if (allIntegers(seq, 2) && seq.numSubItems() == 2) {
        if (!loadInts(seq, 0, {&key.N, &key.e}))
            return false;
        key.m_isPrivate = false;
        return key.isPlausible();
    }
    return false;
}

// The DER inside an OCTET STRING or BIT STRING as a PKCS#1 key.
bool loadWrapped(Asn1 &container, bool bitString, rsa_key &key, LogBase &log)
{
    DataBuffer inner;
    // The wrapped bytes are a private key when they come from PKCS#8.
    inner.setSecure(true);
    if (bitString ? !container.getBitStringBytes(inner) : !container.getContentBytes(inner))
        return false;
    AsnRef decoded(Asn1::decodeDerToAsn(inner.getData(), inner.getSize(), log));
    // The inner DER must be a bare PKCS#1 key. It goes to loadPkcs1 and not back to loadTree, so
    // wrappers inside wrappers are not followed.
    return decoded.node && loadPkcs1(*decoded.node, key);
}

bool loadTree(Asn1 &top, rsa_key &key, LogBase &log)
{
    if (!top.isSequence() || top.isPrimitive())
        return false;
    const int n = top.numSubItems();
    // Short sequences lack some of these items, so each pointer is tested before use;
    // isRsaAlgorithm tests its own argument.
    Asn1 *c0 = top.getSubItem(0), *c1 = top.getSubItem(1), *c2 = top.getSubItem(2);
    // PrivateKeyInfo: version, AlgorithmIdentifier, OCTET STRING (attributes may follow).
    if (n >= 3 && c0 && c0->isInteger() && isRsaAlgorithm(c1) && c2 && c2->isOctetString())
        return loadWrapped(*c2, false, key, log);
    // SubjectPublicKeyInfo: AlgorithmIdentifier, BIT STRING.
    if (n == 2 && isRsaAlgorithm(c0) && c1 && c1->isBitString())
        return loadWrapped(*c1, true, key, log);
    // A bare PKCS#1 private key also begins with an integer and has more than three items, but its
    // second item is the modulus and not an AlgorithmIdentifier, so it falls through to here.
    return loadPkcs1(top, key);
}

// The NULL is part of the encoding: the standards require it as the parameters of rsaEncryption.
Asn1 *rsaAlgorithmId() { return newSequenceOf({Asn1::newOid(kRsaEncryption), Asn1::newNull()}); }

bool needPrivate(const rsa_key &key, LogBase &log)
{
    if (!key.isPrivate() || !key.hasCrt()) {
        log.logError("This is not an RSA private key with its CRT components.");
        return false;
    }
    return true;
}

} // namespace

// The numbers are written straight into this object, so a failure halfway could leave some of them
// set. Clearing again on failure makes the result either a complete key or an empty one.
bool rsa_key::loadRsaDer(const DataBuffer &der, LogBase &log)
{
    LogContextExitor ctx(log, "loadRsaDer");
    clear();
    AsnRef top(Asn1::decodeDerToAsn(der.getData(), der.getSize(), log));
    if (!top.node || !loadTree(*top.node, *this, log)) {
        clear();
        log.logError("Not an RSA key.");
        return false;
    }
    return true;
}

bool rsa_key::toPkcs1PublicDer(DataBuffer &out, LogBase &log) const
{
    return encodeTree(newSequenceOf({newInteger(N), newInteger(e)}), out, log);
}

// needPrivate comes first because PKCS#1 has a mandatory place for each CRT value. The leading 0
// is the version of a two-prime key.
bool rsa_key::toPkcs1PrivateDer(DataBuffer &out, LogBase &log) const
{
    if (!needPrivate(*this, log))
        return false;
    out.setSecure(true);
    return encodeTree(newSequenceOf({Asn1::newIntegerFromInt(0), newInteger(N), newInteger(e), newInteger(d),
                                     newInteger(p), newInteger(q), newInteger(dP), newInteger(dQ), newInteger(qInv)}),
                      out, log);
}

// The BIT STRING holds the complete PKCS#1 public key DER, so that is encoded first and then
// wrapped.
bool rsa_key::toSpkiDer(DataBuffer &out, LogBase &log) const
{
    DataBuffer pkcs1;
    if (!toPkcs1PublicDer(pkcs1, log))
        return false;
    return encodeTree(newSequenceOf({rsaAlgorithmId(), Asn1::newBitString(pkcs1.getData(), pkcs1.getSize())}), out,
                      log);
}

bool rsa_key::toPkcs8Der(DataBuffer &out, LogBase &log) const
{
    DataBuffer pkcs1;
    // This intermediate copy holds the whole private key, so it is marked secure just as out is.
    pkcs1.setSecure(true);
    if (!toPkcs1PrivateDer(pkcs1, log))
        return false;
    out.setSecure(true);
    return encodeTree(newSequenceOf({Asn1::newIntegerFromInt(0), rsaAlgorithmId(),
                                     Asn1::newOctetString(pkcs1.getData(), pkcs1.getSize())}),
                      out, log);
}
