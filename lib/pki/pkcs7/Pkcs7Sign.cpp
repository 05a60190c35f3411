// Creating a SignedData: the content digested once (and copied for an opaque
// signature), one SignerInfo per signing certificate with authenticated
// attributes signed by RSA (v1.5 or PSS), ECDSA or DSA, the certificates and
// chains embedded; the tree is encoded once at the end.
#include "pki/pkcs7/Pkcs7.h"

#include <set>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "pki/asn1/Asn1.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/keys/KeyAsn.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/pkcs7/Cades.h"
#include "pki/pkcs7/SignedAttributes.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

using keyasn::AsnRef;
using keyasn::newSequenceOf;

namespace {

struct SigAlgOids {
    int hashId;
    const char *ecdsa; // RFC 5758
    const char *dsa;   // RFC 5758, NIST CSOR
};

const SigAlgOids kSigAlgOids[] = {
    {kHashSha1, "1.2.840.10045.4.1", "1.2.840.10040.4.3"},
    {kHashSha256, "1.2.840.10045.4.3.2", "2.16.840.1.101.3.4.3.2"},
    {kHashSha384, "1.2.840.10045.4.3.3", "2.16.840.1.101.3.4.3.3"},
    {kHashSha512, "1.2.840.10045.4.3.4", "2.16.840.1.101.3.4.3.4"},
};

// The digestEncryptionAlgorithm for the key: PSS, rsaEncryption, or the
// ECDSA or DSA algorithm of the hash (no parameters); null when there is none.
Asn1 *signatureAlgorithm(const _zdPublicKey &key, bool usePss, int hashId, const char *hashOid)
{
    if (key.isRsa() && usePss)
        return AlgorithmIdentifier::pssAlgIdAsn(hashOid, int(Pkcs1::pssSaltLength(hashId, key.getBitLength())));
    if (key.isRsa())
        return newSequenceOf({Asn1::newOid("1.2.840.113549.1.1.1"), Asn1::newNull()});
    for (const SigAlgOids &a : kSigAlgOids)
        if (a.hashId == hashId)
            return newSequenceOf({Asn1::newOid(key.isEcc() ? a.ecdsa : a.dsa)});
    return nullptr;
}

// The signature over the attributes' hash (and, for v1.5, their DigestInfo DER).
bool signAttributes(const _zdPublicKey &key, bool usePss, int hashId, const DataBuffer &hash,
                    const DataBuffer &digestInfo, DataBuffer &sig, LogBase &log)
{
    bool ok = false;
    if (key.isRsa()) {
        ok = usePss ? Rsa2::signPss(hash.getData(), hash.getSize(), *key.getRsaKey(), hashId, sig, log)
                    : Rsa2::signSslSig(digestInfo.getData(), digestInfo.getSize(), *key.getRsaKey(), sig, log);
        if (ok)
            log.logDataUint32("rsaSigLen", sig.getSize());
        else
            log.logError("Failed to sign digest of authenticated attributes.");
    } else if (key.isEcc()) {
        ok = key.getEccKey()->eccSignHash(hash.getData(), hash.getSize(), nullptr, true, sig, log);
        if (ok)
            log.logDataUint32("eccSigLen", sig.getSize());
        else
            log.logError("Failed to ECC sign digest of authenticated attributes.");
    } else if (key.isDsa()) {
        ok = _zdDsa::signHashAsn(hash.getData(), hash.getSize(), *key.getDsaKey(), sig, log);
        if (ok)
            log.logDataUint32("dsaSigLen", sig.getSize());
        else
            log.logError("Failed to DSA sign digest of authenticated attributes.");
    }
    return ok;
}

struct SignRequest {
    bool usePss;
    int hashId;
    const char *hashOid;
    const DataBuffer &contentDigest;
    _clsCades &cades;
};

// One SignerInfo, or null with the reason logged.
Asn1 *buildSignerInfo(Certificate &cert, const SignRequest &req, LogBase &log)
{
    if (!cert.hasPrivateKey(true, log)) {
        log.logError("Certificate does not have the associated private key.");
        XString dn;
        cert.getSubjectDN(dn, log);
        log.logDataXString("CertDN", dn);
        return nullptr;
    }
    DataBuffer keyDer;
    _zdPublicKey key;
    if (!cert.getPrivateKeyDer(keyDer, log) || !key.loadAnyDer(keyDer, log)) {
        log.logError("Unable to load private key DER.");
        return nullptr;
    }
    keyDer.secureClear();
    Asn1 *issuerSerial = Pkcs7::buildIssuerAndSerial(cert, log);
    if (!issuerSerial) {
        log.logError("Failed to create IssuerAndSerial ASN.1");
        return nullptr;
    }
    AsnRef info(newSequenceOf({Asn1::newIntegerFromInt(1), issuerSerial}));
    Asn1 *attrs = buildAuthenticatedAttributes(req.contentDigest, cert, req.cades, log);
    Asn1 *sigAlg = signatureAlgorithm(key, req.usePss, req.hashId, req.hashOid);
    if (!info.node || !attrs || !sigAlg) {
        if (!sigAlg)
            log.logError("No signature algorithm for this key and hash.");
        if (attrs)
            attrs->release();
        if (sigAlg)
            sigAlg->release();
        return nullptr;
    }
    DataBuffer attrsDer;
    const bool encoded = attrs->encodeToDer(attrsDer, false, log) && !attrsDer.isEmpty();
    AlgorithmIdentifier digestAlg;
    digestAlg.setDigestOid(req.hashId);
    info.node->appendSubItem(digestAlg.toDigestAsn());
    // The same bytes go in under [0]: only the identifier octet differs from the hashed SET.
    AsnRef attrsRef(attrs);
    DataBuffer taggedDer;
    taggedDer.appendDb(attrsDer);
    if (encoded)
        taggedDer.getData()[0] = 0xA0;
    Asn1 *implicitSet = encoded ? Asn1::decodeDerToAsn(taggedDer.getData(), taggedDer.getSize(), log) : nullptr;
    if (!implicitSet) {
        sigAlg->release();
        return nullptr;
    }
    info.node->appendSubItem(implicitSet);
    info.node->appendSubItem(sigAlg);

    DataBuffer hash, digestInfo, sig;
    _zdHash::doHash(attrsDer.getData(), attrsDer.getSize(), req.hashId, hash);
    AsnRef di(newSequenceOf({digestAlg.toDigestAsn(), Asn1::newOctetString(hash.getData(), hash.getSize())}));
    if (!di.node || !di.node->encodeToDer(digestInfo, false, log))
        return nullptr;
    log.logDataUint32("numAsnBytesToSign", digestInfo.getSize());
    if (!signAttributes(key, req.usePss, req.hashId, hash, digestInfo, sig, log))
        return nullptr;
    info.node->appendSubItem(Asn1::newOctetString(sig.getData(), sig.getSize()));
    Asn1 *done = info.node;
    info.node = nullptr;
    return done;
}

bool subjectDnOf(Certificate &cert, std::string &out, LogBase &log)
{
    XString dn;
    const bool ok = cert.getSubjectDN(dn, log);
    out = dn.getUtf8();
    return ok;
}

// Embeds the certificate (with its chain when asked); false on a failure that fails the signature.
bool embedCertificate(Certificate &cert, bool includeCertChain, bool includeRootCert, SystemCerts &systemCerts,
                      Asn1 &certs, std::set<std::string> &embedded, int &added, LogBase &log)
{
    std::string dn;
    subjectDnOf(cert, dn, log);
    if (embedded.count(dn))
        return true;
    const bool selfIssued = cert.isSelfIssued(log);
    if (selfIssued)
        log.logInfo("This is a self-signed certificate...");
    bool ok = true;
    if (includeCertChain && !selfIssued) {
        ExtPtrArray chain;
        chain.setOwnsItems(true);
        bool reachedRoot = false;
        if (!systemCerts.buildCertChain(&cert, includeRootCert, false, chain, reachedRoot, log)) {
            log.logError("Failed to build certificate chain");
            return false;
        }
        log.logDataLong("numCertsInChain", chain.getSize());
        for (int32_t i = 0; i < chain.getSize(); ++i) {
            Certificate *link = CertificateHolder::certAt(chain, i, log);
            if (!link)
                continue;
            XString serial;
            link->getSerialNumber(serial, log);
            log.logDataXString("AddingCertWithSerialNumber", serial);
            std::string linkDn;
            subjectDnOf(*link, linkDn, log);
            if (embedded.count(linkDn)) {
                log.logInfo("Skipping this cert because it was already added...");
                log.logData("distinguishedName", linkDn.c_str());
                continue;
            }
            log.logData("addingCert", linkDn.c_str());
            if (!Pkcs7::addCertToAsn(*link, certs, log)) {
                log.logError("Failed to add certificate to ASN");
                ok = false;
                break;
            }
            embedded.insert(linkDn);
            ++added;
        }
    } else if (!selfIssued) {
        log.logInfo("Not embedding certificate chain..");
    }
    XString serial;
    cert.getSerialNumber(serial, log);
    log.logDataXString("AddingFinalCertWithSerialNumber", serial);
    log.logData("addingCert", dn.c_str());
    if (!Pkcs7::addCertToAsn(cert, certs, log)) {
        log.logError("Failed to add certificate to ASN");
        return false;
    }
    embedded.insert(dn);
    ++added;
    return ok;
}

} // namespace

Asn1 *Pkcs7::buildIssuerAndSerial(Certificate &cert, LogBase &log)
{
    XString serial;
    cert.getSerialNumber(serial, log);
    log.logDataXString("issuerSerialNum", serial);
    if (serial.isEmpty()) {
        log.logError("Failed to get certificate's serial number");
        return nullptr;
    }
    Asn1 *issuer = cert.getIssuerDnAsn(log);
    if (!issuer)
        return nullptr;
    return newSequenceOf({issuer, serialNumberAsn(cert, log)});
}

bool Pkcs7::addCertToAsn(Certificate &cert, Asn1 &certsNode, LogBase &log)
{
    DataBuffer der;
    if (!cert.getDer(der) || der.isEmpty())
        return false;
    Asn1 *node = Asn1::decodeDerToAsn(der.getData(), der.getSize(), log);
    return node && certsNode.appendSubItem(node);
}

bool Pkcs7::createPkcs7Signature(DataSource &source, bool detached, bool usePss, int hashAlg, bool includeCertChain,
                                 bool includeRootCert, _clsCades &cades, ExtPtrArray &signingCerts,
                                 SystemCerts &systemCerts, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "createPkcs7Signature");
    StringBuffer hashName, hashOid;
    _zdHash::hashDisplayName(hashAlg, hashName);
    log.logDataSb("hashAlgorithm", hashName);
    // Without a digest OID the message could not say which hash was used;
    // MD2 and MD5 signatures are refused by every careful verifier.
    if (!AlgorithmIdentifier::hashIdToOid(hashAlg, hashOid) || hashAlg == kHashGost || hashAlg == kHashMd2 ||
        hashAlg == kHashMd5) {
        log.logError("This hash algorithm cannot be used for a PKCS7 signature (SHA-1, SHA-256, SHA-384 or SHA-512).");
        return false;
    }
    DataBuffer digest, content;
    if (!_zdHash::hashDataSource(source, hashAlg, detached ? nullptr : &content, digest, nullptr, log)) {
        log.logError("Failed to digest data for PKCS7 signature.");
        return false;
    }
    out.clearData();
    log.logDataLong("detachedSignature", detached ? 1 : 0);
    if (!detached)
        log.logDataUint32("dataContentSize", content.getSize());
    log.logDataLong("numSigningCerts", signingCerts.getSize());

    bool allWell = true;
    AsnRef signerInfos(Asn1::newSet());
    const SignRequest req{usePss, hashAlg, hashOid.getString(), digest, cades};
    for (int32_t i = 0; i < signingCerts.getSize(); ++i) {
        Certificate *cert = CertificateHolder::certAt(signingCerts, i, log);
        if (!cert)
            continue;
        Asn1 *info = buildSignerInfo(*cert, req, log);
        if (info)
            signerInfos.node->appendSubItem(info);
        else
            allWell = false;
    }
    if (!allWell) {
        log.logError("Failed to create one or more SignerInfos...");
        return false;
    }
    if (!signerInfos.node || signerInfos.node->numSubItems() == 0) {
        log.logError("No signer: none of the signing certificates could be used.");
        return false;
    }

    AlgorithmIdentifier digestAlg;
    digestAlg.setDigestOid(hashAlg);
    Asn1 *contentInfo = newSequenceOf({Asn1::newOid("1.2.840.113549.1.7.1")});
    if (contentInfo && !detached) {
        Asn1 *octets = Asn1::newOctetString(content.getData(), content.getSize());
        content.secureFreeData();
        contentInfo->appendSubItem(Asn1::withChildren(Asn1::newContextConstructed(0), {octets}));
    }
    AsnRef signedData(newSequenceOf({Asn1::newIntegerFromInt(1),
                                     Asn1::withChildren(Asn1::newSet(), {digestAlg.toDigestAsn()}), contentInfo}));
    AsnRef certs(Asn1::newContextConstructed(0));
    if (!signedData.node || !certs.node)
        return false;
    std::set<std::string> embedded;
    int added = 0;
    for (int32_t i = 0; i < signingCerts.getSize(); ++i) {
        Certificate *cert = CertificateHolder::certAt(signingCerts, i, log);
        if (cert && !embedCertificate(*cert, includeCertChain, includeRootCert, systemCerts, *certs.node, embedded,
                                      added, log))
            allWell = false;
    }
    log.logDataLong("numCertsAdded", added);
    if (added > 0) {
        signedData.node->appendSubItem(certs.node);
        certs.node = nullptr;
    }
    signedData.node->appendSubItem(signerInfos.node);
    signerInfos.node = nullptr;
    Asn1 *top = newSequenceOf({Asn1::newOid("1.2.840.113549.1.7.2"),
                               Asn1::withChildren(Asn1::newContextConstructed(0), {signedData.node})});
    signedData.node = nullptr;
    AsnRef topRef(top);
    return allWell && top && top->encodeToDer(out, false, log);
}
