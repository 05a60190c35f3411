// The message object: its life cycle, the reader of octets elements, and the
// signer queries that forward to the signed data.
#include "pki/pkcs7/Pkcs7.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/pkcs7/Pkcs7Content.h"
#include "pki/pkcs7/Pkcs7EncryptedData.h"
#include "pki/pkcs7/Pkcs7EnvelopedData.h"
#include "pki/pkcs7/Pkcs7SignedData.h"
#include "xml/ClsXml.h"

namespace {

// Keeps one message as a set of owned content pointers, frees them together, and answers queries
// by forwarding to the content object that is present. The reader of octets elements needs no
// message of its own: the content loaders call it to turn one XML element into bytes, decoded from
// base64 text or fetched from the outside list by index. Every output buffer of the queries is
// emptied before the forwarding, so a query that fails here leaves no earlier bytes behind.
template <class T> void deleteContent(T *&p)
{
    delete p;
    p = nullptr;
}

// An outside index is a few digits; six characters or more is base64.
constexpr int32_t kMaxIndexChars = 6;

} // namespace

Pkcs7::Pkcs7() { authAttrDers.setOwnsItems(true); }

Pkcs7::~Pkcs7() { clear(); }

// Each pointer is null once deleted, so a second call, such as the destructor's after an explicit
// clear, deletes nothing twice. The m_verifySignerCerts setting is not content and survives.
void Pkcs7::clear()
{
    contentType = kNone;
    deleteContent(data);
    deleteContent(digestedData);
    deleteContent(encryptedData);
    deleteContent(envelopedData);
    deleteContent(seData);
    deleteContent(signedData);
    authAttrDers.removeAllObjects();
}

bool Pkcs7::getOctetsFromXml(ClsXml &xml, ExtPtrArray *outsideList, bool take, DataBuffer &out, LogBase &log)
{
    const char *text = xml.getContentPtr();
    if (!text)
        text = "";
    StringBuffer src;
    // An index is read only when all three signs agree. "12" with src="ext" names entry 12, while
    // "12" without the attribute is decoded as base64.
    if (!outsideList || xml.getContentLength() >= kMaxIndexChars || !xml.getAttrValue("src", src) ||
        !src.equals("ext"))
        return out.appendEncoded(text, "base64");

    const int32_t index = xml.getContentInt();
    DataBuffer *entry = index >= 0 ? static_cast<DataBuffer *>(outsideList->elementAt(index)) : nullptr;
    if (!entry) {
        log.logError("External octets missing");
        log.logDataLong("idx", index);
        return false;
    }
    if (take) {
        // Only an empty out can take over the entry's memory. Later parts of a split string are
        // appended, and their entry is then freed so the bytes are not held twice.
        if (out.isEmpty())
            return out.takeDb(*entry);
        const bool ok = out.appendDb(*entry);
        entry->freeData();
        return ok;
    }
    // An empty entry is logged but is not in itself a failure; the result is that of appendDb.
    if (entry->isEmpty()) {
        log.logError("zero-length external octets");
        log.logDataLong("idx", index);
    }
    return out.appendDb(*entry);
}

void Pkcs7::getData(DataBuffer &out, LogBase &log)
{
    out.clearData();
    if (data)
        data->getData(out, log);
    else if (encryptedData)
        encryptedData->getData(out, log);
    else if (digestedData)
        digestedData->getData(out, log);
    else if (envelopedData)
        log.logError("Pkcs7_EnvelopedData getData.");
    else if (seData)
        seData->getData(out, log);
    else if (signedData)
        log.logError("Pkcs7_SignedData getData.");
}

int32_t Pkcs7::numSignerCerts() const { return signedData ? signedData->numSignerCerts() : 0; }

ZandrelX509 *Pkcs7::getSignerCert(int32_t index) const
{
    return signedData ? signedData->getSignerCert(index) : nullptr;
}

bool Pkcs7::getSigningTime(int32_t index, StringBuffer &out) const
{
    out.clear();
    return signedData && signedData->getSigningTime(index, out);
}

bool Pkcs7::getSignerSignature(int32_t index, DataBuffer &out) const
{
    out.clearData();
    return signedData && signedData->getSignerSignature(index, out);
}
