// Reading a SignedData from the XML form: digest algorithms, the content of
// an opaque signature and the signer infos. The certificates are not read
// here: the loader adds them to the caller's certificate sources.
#include "pki/pkcs7/Pkcs7SignedData.h"

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7Xml.h"
#include "pki/pkcs7/SignerInfo.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/ZandrelX509Holder.h"

Pkcs7_SignedData::Pkcs7_SignedData()
{
    signerInfos.setOwnsItems(true);
    digestAlgorithms.setOwnsItems(true);
    signerCerts.setOwnsItems(true);
    signingTimes.setOwnsItems(true);
}

bool Pkcs7_SignedData::loadDigestAlgorithms(ClsXml &xml, bool &revertToCryptoApi, LogBase &log)
{
    pkcs7xml::Handle set(xml.GetSelf());
    if (!set || !pkcs7xml::moveAlong(*set, "contextSpecific|sequence|set|$")) {
        log.logError("Failed to find XML path to DigestAlgorithmIdentifiers");
        return false;
    }
    const int32_t n = set->getNumChildren();
    log.logDataLong("NumDigestAlgorithmIdentifiers", n);
    for (int32_t i = 0; i < n; ++i) {
        AlgorithmIdentifier *alg = AlgorithmIdentifier::create();
        pkcs7xml::Handle child(set->getChild(i));
        if (!alg || !child) {
            delete alg;
            return false;
        }
        if (!alg->loadXml(*child, log)) {
            delete alg;
            log.logError("Failed to load AlgorithmIdentifier");
            return false;
        }
        if (alg->m_oid.equals("1.2.643.2.2.9")) {
            log.logInfo("Reverting to MS Crypto API for GOST...");
            revertToCryptoApi = true;
            delete alg;
            return false;
        }
        digestAlgorithms.appendObject(alg);
        alg->logParams(log);
    }
    return true;
}

bool Pkcs7_SignedData::loadContent(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    pkcs7xml::Handle signedData(xml.GetSelf());
    if (!signedData || !pkcs7xml::moveAlong(*signedData, "contextSpecific|sequence|$")) {
        log.logError("Failed to find XML path to ContentInfo");
        return false;
    }
    pkcs7xml::Handle info(signedData->getChild(2));
    if (!info) {
        log.logError("No ContentInfo found.");
        return false;
    }
    const bool isData = info->childContentEquals("oid", "1.2.840.113549.1.7.1");
    switch (info->getNumChildren()) {
    case 1:
        if (isData)
            log.logInfo("This is a detached signature.");
        return true;
    case 2: {
        if (!isData)
            return true;
        content.clearData();
        log.logInfo("This is an opaque signature.");
        pkcs7xml::Handle wrapped(info->getChild(1));
        if (!wrapped)
            return false;
        // One OCTET STRING (the DER case): its outside buffer moves here instead of being copied.
        pkcs7xml::Handle octets(wrapped->getNumChildren() == 1 ? wrapped->getChild(0) : nullptr);
        const bool single = octets && octets->tagEquals("octets") && octets->getNumChildren() == 0;
        if (single ? !Pkcs7::getOctetsFromXml(*octets, outsideList, true, content, log)
                   : !wrapped->collectBinaryContent(content, outsideList))
            return false;
        log.logInfo("Recovered original content.");
        log.logDataUint32("OriginalContentLen", content.getSize());
        return true;
    }
    default: {
        log.logError("Unexpected ContentInfo..");
        StringBuffer text;
        info->getXml(true, text, log);
        log.logDataSb("ContentInfoXml", text);
        return false;
    }
    }
}

bool Pkcs7_SignedData::loadSignerInfos(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    pkcs7xml::Handle signedData(xml.GetSelf());
    if (!signedData || !pkcs7xml::moveAlong(*signedData, "contextSpecific|sequence|$")) {
        log.logError("Failed to find XML path to SignedData");
        return false;
    }
    pkcs7xml::Handle set(signedData->LastChild());
    const int32_t n = set ? set->getNumChildren() : 0;
    log.logDataLong("numSigners", n);
    for (int32_t i = 0; i < n; ++i) {
        LogContextExitor ctx(log, "SignerInfo");
        SignerInfo *signer = SignerInfo::createNew();
        pkcs7xml::Handle element(set->getChild(i));
        if (!signer)
            return false;
        if (element && signer->signerInfoLoadXml(*element, outsideList, log))
            signerInfos.appendObject(signer);
        else
            ZandrelObject::deleteObject(signer);
    }
    return true;
}

bool Pkcs7_SignedData::loadSignedDataXml(ClsXml &xml, ExtPtrArray *outsideList, bool &revertToCryptoApi,
                                         LogBase &log)
{
    LogContextExitor ctx(log, "loadSignedDataXml");
    return loadDigestAlgorithms(xml, revertToCryptoApi, log) && loadContent(xml, outsideList, log) &&
           loadSignerInfos(xml, outsideList, log);
}

ZandrelX509 *Pkcs7_SignedData::getSignerCert(int32_t index) const
{
    return ZandrelX509Holder::x509At(signerCerts, index);
}

bool Pkcs7_SignedData::getSigningTime(int32_t index, StringBuffer &out) const
{
    out.clear();
    const StringBuffer *t = signingTimes.sbAt(index);
    return t && out.append(t->getString());
}

bool Pkcs7_SignedData::getSignerSignature(int32_t index, DataBuffer &out) const
{
    out.clearData();
    const auto *signer = static_cast<const SignerInfo *>(signerInfos.elementAt(index));
    return signer && out.appendDb(signer->m_encryptedDigest);
}
