// Reading a KeyTransRecipientInfo: version, issuer and serial (or subject key
// identifier), key-encryption algorithm, encrypted key.
#include "pki/pkcs7/RecipientInfo.h"

#include "core/log/LogBase.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7Xml.h"

RecipientInfo::RecipientInfo(ClsXml *xml, ExtPtrArray *outsideList, LogBase &log, bool &ok)
{
    // Set before any bytes are written, so the flag is already in force when the key octets are
    // read further down.
    encryptedKey.setSecure(true);
    // Each early return leaves ok false and only the last line turns it true, so a partly read
    // object counts as failed.
    ok = false;
    if (!xml) {
        log.logError("Null pXml");
        return;
    }
    if (xml->getNumChildren() != 4) {
        log.logError("Expected 4 parts in RecipientInfo");
        return;
    }
    pkcs7xml::Handle version(xml->getChild(0));
    pkcs7xml::Handle rid(xml->getChild(1));
    // Without version 2 and a context-tagged second child together, subjectKeyId stays empty and
    // the issuer and serial form is read instead.
    if (version && rid && version->getContentInt() == 2 && rid->tagEquals("contextSpecific")) {
        rid->getContentSb(subjectKeyId);
        log.logDataSb("subjectKeyIdentifier", subjectKeyId);
    }
    if (subjectKeyId.isEmpty()) {
        if (!rid) {
            log.logError("No IssuerAndSerialNumber");
            return;
        }
        if (!issuerSerial.loadXml(&*rid, log)) {
            log.logError("Failed to load issuer/serial ASN.1");
            return;
        }
    }
    pkcs7xml::Handle alg(xml->getChild(2));
    if (!alg || !keyEncAlg.loadXml(*alg, log)) {
        log.logError("Failed to load the algorithm identifier XML.");
        return;
    }
    pkcs7xml::Handle key(xml->getChild(3));
    if (key)
        Pkcs7::getOctetsFromXml(*key, outsideList, false, encryptedKey, log);
    // A missing fourth child and one that yields no octets both leave the buffer empty, so this
    // test covers both.
    if (encryptedKey.isEmpty()) {
        log.logError("The encrypted key is missing.");
        return;
    }
    log.logDataUint32("encryptedKeyNumBytes", encryptedKey.getSize());
    ok = true;
}
