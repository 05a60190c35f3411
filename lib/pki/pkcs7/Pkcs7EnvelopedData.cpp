// Reading an EnvelopedData from the XML form: the encrypted content info and
// the recipients (key transport only).
#include "pki/pkcs7/Pkcs7EnvelopedData.h"

#include "core/log/LogBase.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7Xml.h"
#include "pki/pkcs7/RecipientInfo.h"

// Fills the content algorithm, the ciphertext and the recipient list from the XML form, without
// decrypting anything. The content part is loaded first and the recipients only if that worked,
// each through a handle of its own, so the caller's handle is not moved. Ciphertext is taken out
// of the outside list rather than copied, which empties the entries it used. The queries by index
// and the logging then work on the list that loadRecipients filled.
bool Pkcs7_EnvelopedData::loadEncryptedContentInfo(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    pkcs7xml::Handle enveloped(xml.GetSelf());
    if (!enveloped || !pkcs7xml::moveAlong(*enveloped, "contextSpecific|sequence|$")) {
        log.logError("Failed to find XML path to EncryptedContentInfo");
        return false;
    }
    pkcs7xml::Handle info(enveloped->getChild(2));
    if (!info) {
        log.logError("No EncryptedContentInfo found.");
        return false;
    }
    // Usually the children are version, recipients and content info, so index 2 is right. When the
    // optional originator info is present, the recipient set moves to index 2 and the content info
    // follows it.
    if (info->tagEquals("set") && !info->NextSibling2()) {
        log.logError("No EncryptedContentInfo found..");
        return false;
    }
    // The three are content type, algorithm and encrypted content. The content is optional in the
    // standard, but an envelope without it is refused here.
    if (info->getNumChildren() != 3) {
        log.logError("EncryptedContentInfo not complete.");
        return false;
    }
    pkcs7xml::Handle alg(info->getChild(1));
    if (!alg || !contentEncAlg.loadXml(*alg, log)) {
        log.logError("Invalid or unsupported AlgorithmIdentifier");
        return false;
    }
    pkcs7xml::Handle body(info->getChild(2));
    if (!body) {
        log.logError("Invalid EncryptedContentInfo");
        return false;
    }
    // An implicitly tagged primitive [0] appears as a contextSpecific element with no children,
    // and its own content holds the bytes.
    const bool primitive = body->tagEquals("octets") || (body->tagEquals("contextSpecific") && body->getNumChildren() == 0);
    if (primitive)
        return Pkcs7::getOctetsFromXml(*body, outsideList, true, encryptedContent, log);
    if (!body->tagEquals("contextSpecific")) {
        log.logError("Unrecognized encrypted content ASN.1");
        return false;
    }
    // In the constructed form, the octets children are joined in order and children with other
    // tags are passed over.
    for (int32_t i = 0; i < body->getNumChildren(); ++i) {
        pkcs7xml::Handle part(body->getChild(i));
        if (part && part->tagEquals("octets") && !Pkcs7::getOctetsFromXml(*part, outsideList, true, encryptedContent, log))
            return false;
    }
    return true;
}

bool Pkcs7_EnvelopedData::loadRecipients(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    pkcs7xml::Handle set(xml.GetSelf());
    if (!set || !pkcs7xml::moveAlong(*set, "contextSpecific|sequence|set|$")) {
        log.logError("Failed to find XML path to RecipientInfos");
        return false;
    }
    const int32_t n = set->getNumChildren();
    log.logDataLong("numRecipients", n);
    bool allValid = true;
    for (int32_t i = 0; i < n; ++i) {
        LogContextExitor ctx(log, "RecipientInfo");
        pkcs7xml::Handle element(set->getChild(i));
        bool ok = false;
        // A constructor returns no value, so success comes back through ok. With nothrow, a failed
        // allocation gives null and is counted as an invalid recipient.
        auto *recipient = new (std::nothrow) RecipientInfo(element ? &*element : nullptr, outsideList, log, ok);
        if (recipient && ok) {
            recipientInfos.appendObject(recipient);
        } else {
            // The loop goes on after a bad recipient, so the valid ones stay in the list although
            // the result is false. If the second of three is bad, the list holds two, and index 1
            // is the third recipient of the message.
            delete recipient;
            allValid = false;
        }
    }
    if (!allValid)
        log.logError("Some RecipientInfos are not valid.");
    return allValid;
}

bool Pkcs7_EnvelopedData::loadEnvelopedDataXml(ClsXml &xml, ExtPtrArray *outsideList, LogBase &log)
{
    LogContextExitor ctx(log, "Pkcs7_EnvelopedData");
    return loadEncryptedContentInfo(xml, outsideList, log) && loadRecipients(xml, outsideList, log);
}

bool Pkcs7_EnvelopedData::getRecipientSerial(int32_t index, StringBuffer &out) const
{
    out.clear();
    // An index with no entry gives false and an empty out.
    const auto *r = static_cast<const RecipientInfo *>(recipientInfos.elementAt(index));
    if (r)
        r->getSerialNumber(out);
    return r != nullptr;
}

bool Pkcs7_EnvelopedData::getRecipientIssuerSerialXml(int32_t index, StringBuffer &out) const
{
    out.clear();
    const auto *r = static_cast<const RecipientInfo *>(recipientInfos.elementAt(index));
    if (r)
        r->getIssuerSerialXml(out);
    return r != nullptr;
}

void Pkcs7_EnvelopedData::logRecipientInfos(LogBase &log) const
{
    LogContextExitor ctx(log, "RecipientInfos");
    for (int32_t i = 0; i < recipientInfos.getSize(); ++i) {
        const auto *r = static_cast<const RecipientInfo *>(recipientInfos.elementAt(i));
        LogContextExitor one(log, "recipient");
        // Not tested for null, because loadRecipients appends only recipients that were created.
        log.logDataSb("certSerialNum", r->issuerSerial.serialNumber);
        log.logDataSb("certIssuerCN", r->issuerSerial.issuerCN);
    }
}
