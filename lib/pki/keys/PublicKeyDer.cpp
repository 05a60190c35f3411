// The key holder's DER forms: SubjectPublicKeyInfo (RFC 5280, 5480), PKCS#8
// (RFC 5208), PKCS#1, the traditional DSA SEQUENCE and RFC 5915 ECPrivateKey.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/containers/Pkcs8.h"
#include "pki/keys/KeyAsn.h"
#include "pki/keys/ZdPublicKey.h"

using keyasn::AsnRef;
using keyasn::encodeTree;
using keyasn::newInteger;
using keyasn::newSequenceOf;

namespace {

const char kRsaOid[] = "1.2.840.113549.1.1.1";
const char kDsaOid[] = "1.2.840.10040.4.1";
const char kEcOid[] = "1.2.840.10045.2.1";

bool isKind(Asn1 *node, bool (Asn1::*test)() const)
{
    return node && (node->*test)();
}

bool oidOf(Asn1 *node, StringBuffer &out)
{
    return node && node->isOid() && node->getOidString(out);
}

// The [n] context-tagged child of a SEQUENCE, or null.
Asn1 *contextChild(Asn1 &seq, uint32_t tag)
{
    for (int i = 0; i < seq.numSubItems(); ++i) {
        Asn1 *c = seq.getSubItem(i);
        if (c && c->tagClass() == 2 && c->tagNumber() == tag && !c->isPrimitive())
            return c->getSubItem(0);
    }
    return nullptr;
}

bool readInts(Asn1 &seq, int first, std::initializer_list<mp_int *> out)
{
    int i = first;
    for (mp_int *v : out) {
        Asn1 *c = seq.getSubItem(i++);
        if (!isKind(c, &Asn1::isInteger) || !c->getMpInt(*v))
            return false;
    }
    return true;
}

bool allIntegers(Asn1 &seq)
{
    for (int i = 0; i < seq.numSubItems(); ++i)
        if (!isKind(seq.getSubItem(i), &Asn1::isInteger))
            return false;
    return seq.numSubItems() > 0;
}

bool plausibleDsa(const dsa_key &k)
{
    return ZandrelMp::isOdd(k.P) && ZandrelMp::isOdd(k.Q) && ZandrelMp::compareDigit(k.G, 1) > 0 &&
           ZandrelMp::compare(k.G, k.P) < 0 && ZandrelMp::compare(k.Q, k.P) < 0;
}

bool loadDsaParams(Asn1 *params, dsa_key &key)
{
    return isKind(params, &Asn1::isSequence) && params->numSubItems() == 3 &&
           readInts(*params, 0, {&key.P, &key.Q, &key.G});
}

dsa_key *finishDsa(dsa_key *key, bool isPrivate, bool haveY)
{
    key->m_isPrivate = isPrivate;
    key->m_qBytes = ZandrelMp::unsignedBinSize(key->Q);
    if (!plausibleDsa(*key) || (isPrivate && (ZandrelMp::isZero(key->X) || ZandrelMp::compare(key->X, key->Q) >= 0)) ||
        (!haveY && !key->derivePublic())) {
        delete key;
        return nullptr;
    }
    return key;
}

// The INTEGER inside an OCTET STRING or BIT STRING.
bool wrappedInteger(Asn1 &container, bool bitString, mp_int &out, LogBase &log)
{
    DataBuffer inner;
    inner.setSecure(true);
    if (bitString ? !container.getBitStringBytes(inner) : !container.getContentBytes(inner))
        return false;
    AsnRef decoded(Asn1::decodeDerToAsn(inner.getData(), inner.getSize(), log));
    return decoded.node && decoded.node->isInteger() && decoded.node->getMpInt(out);
}

// RFC 5915 ECPrivateKey; curve may be loaded already (from PKCS#8 parameters).
_zdEccKey *loadEcPrivate(Asn1 &seq, _zdEccCurve &curve, LogBase &log)
{
    Asn1 *version = seq.getSubItem(0), *priv = seq.getSubItem(1);
    if (!isKind(version, &Asn1::isInteger) || version->getIntValue() != 1 || !isKind(priv, &Asn1::isOctetString))
        return nullptr;
    StringBuffer oid;
    if (Asn1 *params = contextChild(seq, 0)) {
        if (!oidOf(params, oid) || !curve.loadCurveByOid(oid.getString(), log))
            return nullptr;
    }
    if (!curve.isLoaded()) {
        log.logError("The EC private key names no curve.");
        return nullptr;
    }
    DataBuffer scalar, point;
    scalar.setSecure(true);
    Asn1 *pub = contextChild(seq, 1);
    if (!priv->getContentBytes(scalar) || (pub && (!pub->isBitString() || !pub->getBitStringBytes(point))))
        return nullptr;
    _zdEccKey *key = new _zdEccKey();
    if (!key->loadPrivate(curve, scalar, point, log)) {
        delete key;
        return nullptr;
    }
    return key;
}

// DSA from its AlgorithmIdentifier parameters and the INTEGER wrapped in the
// key's BIT STRING (Y, public) or OCTET STRING (X, private).
bool loadDsaWrapped(_zdPublicKey &holder, Asn1 *algId, Asn1 &container, bool isPrivate, LogBase &log)
{
    dsa_key *key = new dsa_key();
    if (!loadDsaParams(algId->getSubItem(1), *key) ||
        !wrappedInteger(container, !isPrivate, isPrivate ? key->X : key->Y, log)) {
        delete key;
        return false;
    }
    key = finishDsa(key, isPrivate, !isPrivate);
    if (key)
        holder.holdDsa(key);
    return key != nullptr;
}

bool curveFromAlgId(Asn1 *algId, _zdEccCurve &curve, LogBase &log)
{
    StringBuffer curveOid;
    return oidOf(algId->getSubItem(1), curveOid) && curve.loadCurveByOid(curveOid.getString(), log);
}

bool loadSpki(_zdPublicKey &holder, Asn1 &top, const StringBuffer &alg, Asn1 *algId, LogBase &log)
{
    Asn1 *bits = top.getSubItem(1);
    if (!isKind(bits, &Asn1::isBitString))
        return false;
    if (alg.equals(kDsaOid))
        return loadDsaWrapped(holder, algId, *bits, false, log);
    _zdEccCurve curve;
    DataBuffer point;
    if (!alg.equals(kEcOid) || !curveFromAlgId(algId, curve, log) || !bits->getBitStringBytes(point))
        return false;
    return holder.loadEccPublic(curve.name(), point, log);
}

bool loadPkcs8(_zdPublicKey &holder, Asn1 &top, const StringBuffer &alg, Asn1 *algId, LogBase &log)
{
    Asn1 *octets = top.getSubItem(2);
    if (!isKind(octets, &Asn1::isOctetString))
        return false;
    if (alg.equals(kDsaOid))
        return loadDsaWrapped(holder, algId, *octets, true, log);
    _zdEccCurve curve;
    if (!alg.equals(kEcOid) || !curveFromAlgId(algId, curve, log))
        return false;
    DataBuffer inner;
    inner.setSecure(true);
    octets->getContentBytes(inner);
    AsnRef ec(Asn1::decodeDerToAsn(inner.getData(), inner.getSize(), log));
    _zdEccKey *key = ec.node && ec.node->isSequence() ? loadEcPrivate(*ec.node, curve, log) : nullptr;
    if (key)
        holder.holdEcc(key);
    return key != nullptr;
}

bool loadRsaFrom(_zdPublicKey &holder, Asn1 &top, LogBase &log)
{
    DataBuffer der;
    der.setSecure(true);
    if (!top.encodeToDer(der, false, log))
        return false;
    rsa_key *key = new rsa_key();
    if (!key->loadRsaDer(der, log)) {
        delete key;
        return false;
    }
    holder.holdRsa(key);
    return true;
}

} // namespace

bool _zdPublicKey::loadAnyAsn(Asn1 &top, LogBase &log)
{
    LogContextExitor ctx(log, "loadAnyAsn");
    clearPublicKey();
    bool ok = false;
    if (top.isSequence() && !top.isPrimitive()) {
        Asn1 *c0 = top.getSubItem(0), *c1 = top.getSubItem(1);
        StringBuffer alg;
        const int n = top.numSubItems();
        if (n == 2 && isKind(c0, &Asn1::isSequence) && oidOf(c0->getSubItem(0), alg)) {
            ok = alg.equals(kRsaOid) ? loadRsaFrom(*this, top, log) : loadSpki(*this, top, alg, c0, log);
        } else if (n >= 3 && isKind(c0, &Asn1::isInteger) && isKind(c1, &Asn1::isSequence) &&
                   oidOf(c1->getSubItem(0), alg)) {
            ok = alg.equals(kRsaOid) ? loadRsaFrom(*this, top, log) : loadPkcs8(*this, top, alg, c1, log);
        } else if (n == 6 && allIntegers(top)) {
            dsa_key *key = new dsa_key();
            if (readInts(top, 1, {&key->P, &key->Q, &key->G, &key->Y, &key->X}) &&
                (key = finishDsa(key, true, true)) != nullptr)
                holdDsa(key);
            else
                delete key;
            ok = !isEmpty();
        } else if (n >= 2 && isKind(c0, &Asn1::isInteger) && isKind(c1, &Asn1::isOctetString)) {
            _zdEccCurve curve;
            if (_zdEccKey *key = loadEcPrivate(top, curve, log))
                holdEcc(key);
            ok = !isEmpty();
        } else if (allIntegers(top)) {
            ok = loadRsaFrom(*this, top, log);
        }
        if (!ok && alg.getSize()) {
            log.logError("Unsupported or malformed key for this algorithm.");
            log.logData("algorithm", alg.getString());
        }
    }
    if (!ok) {
        clearPublicKey();
        log.logError("The ASN.1 is not a key this library reads.");
    }
    return ok;
}

bool _zdPublicKey::loadAnyDer(const DataBuffer &der, LogBase &log)
{
    LogContextExitor ctx(log, "loadAnyDer");
    clearPublicKey();
    AsnRef top(Asn1::decodeDerToAsn(der.getData(), der.getSize(), log));
    if (!top.node) {
        log.logError("The key is not valid DER.");
        log.logDataUint32("derLength", der.getSize());
        return false;
    }
    return loadAnyAsn(*top.node, log);
}

bool _zdPublicKey::loadAnyDerPw(const DataBuffer &der, const XString &password, LogBase &log)
{
    LogContextExitor ctx(log, "loadAnyDerPw");
    clearPublicKey();
    AsnRef top(Asn1::decodeDerToAsn(der.getData(), der.getSize(), log));
    // EncryptedPrivateKeyInfo: SEQUENCE { AlgorithmIdentifier, OCTET STRING }.
    if (top.node && top.node->isSequence() && top.node->numSubItems() == 2 &&
        isKind(top.node->getSubItem(0), &Asn1::isSequence) && isKind(top.node->getSubItem(1), &Asn1::isOctetString)) {
        XString pw;
        pw.setSecure(true);
        pw.copyFromX(password);
        if (Pkcs8::pkcs8AsnToKey(*top.node, pw, *this, log))
            return true;
        log.logError("Failed to decrypt the encrypted PKCS#8 key.");
        return false;
    }
    // Only the reason and the length are logged, never the key bytes.
    if (!top.node || !loadAnyAsn(*top.node, log)) {
        log.logError("Failed to load the private key DER.");
        log.logDataUint32("derLength", der.getSize());
        return false;
    }
    return true;
}

namespace {

Asn1 *dsaAlgorithmId(const dsa_key &k)
{
    return newSequenceOf({Asn1::newOid(kDsaOid), newSequenceOf({newInteger(k.P), newInteger(k.Q), newInteger(k.G)})});
}

Asn1 *ecAlgorithmId(const _zdEccKey &k)
{
    return newSequenceOf({Asn1::newOid(kEcOid), Asn1::newOid(k.curve().oid())});
}

bool integerDer(const mp_int &v, DataBuffer &out, LogBase &log)
{
    out.setSecure(true);
    return encodeTree(newInteger(v), out, log);
}

Asn1 *contextWrap(uint32_t tag, Asn1 *inner)
{
    Asn1 *c = Asn1::newContextConstructed(tag);
    if (!c || !inner) {
        if (c)
            c->release();
        if (inner)
            inner->release();
        return nullptr;
    }
    c->appendSubItem(inner);
    return c;
}

// RFC 5915; the curve parameters only in the traditional form (PKCS#8 names the curve already).
bool ecPrivateDer(const _zdEccKey &k, bool withParams, DataBuffer &out, LogBase &log)
{
    DataBuffer scalar, point;
    if (!k.exportPrivateScalar(scalar, log) || !k.exportPublicPoint(point, log))
        return false;
    Asn1 *seq = newSequenceOf({Asn1::newIntegerFromInt(1), Asn1::newOctetString(scalar.getData(), scalar.getSize())});
    if (!seq)
        return false;
    if (withParams)
        seq->appendSubItem(contextWrap(0, Asn1::newOid(k.curve().oid())));
    seq->appendSubItem(contextWrap(1, Asn1::newBitString(point.getData(), point.getSize())));
    out.setSecure(true);
    return encodeTree(seq, out, log);
}

bool pkcs8Der(Asn1 *algId, const DataBuffer &inner, DataBuffer &out, LogBase &log)
{
    out.setSecure(true);
    return encodeTree(
        newSequenceOf({Asn1::newIntegerFromInt(0), algId, Asn1::newOctetString(inner.getData(), inner.getSize())}), out,
        log);
}

} // namespace

bool _zdPublicKey::toPubKeyDer(bool pkcs1, DataBuffer &out, LogBase &log) const
{
    if (m_rsa)
        return pkcs1 ? m_rsa->toPkcs1PublicDer(out, log) : m_rsa->toSpkiDer(out, log);
    if (m_dsa) {
        DataBuffer y;
        return integerDer(m_dsa->Y, y, log) &&
               encodeTree(newSequenceOf({dsaAlgorithmId(*m_dsa), Asn1::newBitString(y.getData(), y.getSize())}), out,
                          log);
    }
    if (m_ecc) {
        DataBuffer point;
        return m_ecc->exportPublicPoint(point, log) &&
               encodeTree(newSequenceOf({ecAlgorithmId(*m_ecc), Asn1::newBitString(point.getData(), point.getSize())}),
                          out, log);
    }
    log.logError("No public key.");
    return false;
}

bool _zdPublicKey::toPrivKeyDer(bool traditional, DataBuffer &out, LogBase &log) const
{
    if (isEmpty()) {
        log.logError("No private key.");
        return false;
    }
    if (!isPrivateKey()) {
        log.logError("This is a public key, not a private key.");
        return false;
    }
    if (m_rsa)
        return traditional ? m_rsa->toPkcs1PrivateDer(out, log) : m_rsa->toPkcs8Der(out, log);
    if (m_dsa) {
        if (traditional) {
            out.setSecure(true);
            return encodeTree(newSequenceOf({Asn1::newIntegerFromInt(0), newInteger(m_dsa->P), newInteger(m_dsa->Q),
                                             newInteger(m_dsa->G), newInteger(m_dsa->Y), newInteger(m_dsa->X)}),
                              out, log);
        }
        DataBuffer x;
        return integerDer(m_dsa->X, x, log) && pkcs8Der(dsaAlgorithmId(*m_dsa), x, out, log);
    }
    if (traditional)
        return ecPrivateDer(*m_ecc, true, out, log);
    DataBuffer inner;
    inner.setSecure(true);
    return ecPrivateDer(*m_ecc, false, inner, log) && pkcs8Der(ecAlgorithmId(*m_ecc), inner, out, log);
}
