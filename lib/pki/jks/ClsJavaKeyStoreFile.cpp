// The key store image: magic, version, entry count, the entries, and the
// keyed SHA-1 digest that closes it.
#include <memory>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/Sha1.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "pki/jks/JksEntries.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

namespace {

// Reads and writes the store image, which is a header, a run of tagged entries and a closing
// digest. Loading passes one offset through the header and every entry, and where it ends up is
// where the digest is expected. The store is cleared before reading and again on failure. Writing
// mirrors the same layout in memory and hashes it last. Protected keys and sealed secret keys are
// copied as they are in both directions, so the password given here serves only the digest. The
// public methods differ just in where the image comes from or goes.
const uint32_t kJksMagic = 0xFEEDFEED;
const uint32_t kJcekMagic = 0xCECECECE;
// The output size of SHA-1. Fewer bytes than this after the last entry count as no digest at all.
const uint32_t kDigestLen = 20;

// Gives the entry its alias and date and appends it; false (entry deleted) when it cannot be kept.
template <class Entry> bool keep(Entry *entry, const StringBuffer &alias, int64_t date, ExtPtrArray &list)
{
    // The entry readers return null on failure, so their result can be passed straight in and
    // becomes a false here.
    if (!entry)
        return false;
    entry->alias.setSb(alias);
    entry->date = date;
    if (list.appendObject(entry))
        return true;
    // The list did not take the entry, so it is still owned here.
    delete entry;
    return false;
}

// Called only after the magic number was refused. It adds an explanation to the log for one
// particular four-byte beginning and does not affect the result.
void logPfxHint(const DataBuffer &image, LogBase &log)
{
    static const unsigned char pfxStart[] = {0x30, 0x82, 0x0A, 0x2D};
    if (image.beginsWithBytes(pfxStart, 4)) {
        log.logError("This is actually a PFX file (not a Java KeyStore)");
        log.logError("It should be loaded using the Zandrel PFX class.");
    }
}

} // namespace

bool ClsJavaKeyStore::loadJksBinary(XString &password, const DataBuffer &image, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "loadJksBinary");
    password.setSecure(true);
    // Clearing first means that the early returns below also leave the store empty.
    resetContent();
    uint32_t offset = 0, magic = 0, version = 0;
    if (!image.readUint32(offset, false, magic)) {
        log.logError("Failed to parse magic number.");
        return false;
    }
    if (!image.readUint32(offset, false, version)) {
        log.logError("Failed to parse JKS version.");
        return false;
    }
    log.logDataHex32("magicNumber", magic);
    // Either magic number leads to the same reading code, and which one it was is not kept:
    // jksToDb picks one anew from the entries it has to write.
    if (magic != kJksMagic && magic != kJcekMagic) {
        log.logError("Invalid JKS magic number.");
        logPfxHint(image, log);
        return false;
    }
    if (version != 1 && version != 2) {
        log.logError("Invalid JKS version.");
        return false;
    }
    log.logDataLong("JksVersion", int32_t(version));
    // This must be set before readEntries, because the entry readers take the version to know the
    // layout.
    m_jksVersion = int32_t(version);
    // A store that fails anywhere, its digest included, keeps nothing it read.
    if (!readEntries(image, offset, log) || !checkKeyedDigest(password, image, offset, log)) {
        resetContent();
        return false;
    }
    return true;
}

// Reads exactly as many entries as the header states and leaves offset just past the last one.
// Entries read before a failure stay in the lists until loadJksBinary clears them.
bool ClsJavaKeyStore::readEntries(const DataBuffer &image, uint32_t &offset, LogBase &log)
{
    uint32_t count = 0;
    if (!image.readUint32(offset, false, count)) {
        log.logError("Failed to parse num entries.");
        return false;
    }
    log.logDataUint32("numEntries", count);
    if (count > kMaxEntries) {
        log.logError("Invalid number of entries.");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!readEntry(image, offset, log))
            return false;
    return true;
}

// Reads tag, alias and date, in the order writeEntryHead writes them, then the body that the tag
// calls for. Each entry is put in the list of its kind, so the order between kinds in the image is
// not kept.
bool ClsJavaKeyStore::readEntry(const DataBuffer &image, uint32_t &offset, LogBase &log)
{
    uint32_t tag = 0;
    uint64_t date = 0;
    StringBuffer alias;
    if (!image.readUint32(offset, false, tag)) {
        log.logError("Failed to parse tag.");
        return false;
    }
    if (!readJksUtf8(image, offset, alias, log)) {
        log.logError("Failed to parse alias.");
        return false;
    }
    log.logDataSb("alias", alias);
    if (!image.readUint64(offset, false, date)) {
        log.logError("Failed to parse date.");
        return false;
    }
    switch (JksTag(tag)) {
    case JksTag::PrivateKey: {
        LogContextExitor ctx(log, "privateKeyEntry");
        return keep(readProtectedKey(m_jksVersion, image, offset, log), alias, int64_t(date), m_privateKeys);
    }
    case JksTag::TrustedCert: {
        LogContextExitor ctx(log, "trustedCertEntry");
        StringBuffer certType;
        CertificateHolder *holder = readJksCert(m_jksVersion, image, offset, certType, log);
        std::unique_ptr<JksTrustedCert> entry(holder ? new (std::nothrow) JksTrustedCert() : nullptr);
        if (!entry) {
            // Reached when the certificate could not be read or when the allocation failed. In the
            // first case holder is null and the delete does nothing.
            delete holder;
            log.logError("Failed to parse cert bytes.");
            return false;
        }
        entry->cert = holder;
        // Only version 2 images carry a type string for each certificate. For version 1 the entry
        // keeps the type it was constructed with.
        if (m_jksVersion == 2)
            entry->certType.setSb(certType);
        return keep(entry.release(), alias, int64_t(date), m_trustedCerts);
    }
    case JksTag::SecretKey: {
        LogContextExitor ctx(log, "sealedSecretKey");
        JksSecretKey *entry = readSecretKey(m_jksVersion, image, offset, log);
        if (!entry)
            log.logError("Failed to deserialized sealed secret key.");
        return keep(entry, alias, int64_t(date), m_secretKeys);
    }
    }
    // An entry has no overall length field, so one with an unknown tag cannot be stepped over, and
    // the load has to fail.
    log.logError("Invalid tag.");
    log.logDataUint32("tag", tag);
    return false;
}

// Decides whether the digest after the last entry is needed, may be skipped or must match; end is
// the offset just past that entry. With end at 500, an image of 520 bytes has 20 left and can be
// verified, while one of 510 has 10 left and counts as having no digest. That fails the load if a
// digest is required and otherwise passes with a warning.
bool ClsJavaKeyStore::checkKeyedDigest(XString &password, const DataBuffer &image, uint32_t end, LogBase &log)
{
    if (image.getSize() - end < kDigestLen) {
        if (m_requireKeyedDigest) {
            log.logError("Requires keyed digest verification, but no digest found at the end of the keystore.");
            return false;
        }
        log.logInfo("Warning: No keyed digest verification performed.");
        return true;
    }
    // Skipping needs both conditions. A password that was given is still checked when the digest
    // is optional, and an empty one is checked when it is required.
    if (!m_requireKeyedDigest && password.isEmpty()) {
        log.logInfo("Warning: No keyed digest verification performed because the password is empty and the "
                    "application explicitly allows it.");
        return true;
    }
    const bool verified = verifyKeyedDigest(password, image, end, log);
    log.logDataLong("keyedDigestVerified", verified ? 1 : 0);
    return verified;
}

// --- Writing ---

bool ClsJavaKeyStore::jksToDb(XString &password, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "jksToDb");
    // The digest below covers the whole buffer, so nothing the caller left in it may stay in front
    // of the header.
    out.clearData();
    if (m_secretKeys.getSize() > 0) {
        log.logInfo("Symmetric keys exist, must use JCEKS");
        out.appendUint32Be(kJcekMagic);
        out.appendUint32Be(2);
    } else {
        out.appendUint32Be(kJksMagic);
        out.appendUint32Be(uint32_t(m_jksVersion));
    }
    // The count must equal the number of entries written below, because the reader takes the bytes
    // after that many entries as the digest. This is also why an entry that cannot be written
    // fails the image instead of being left out.
    out.appendUint32Be(uint32_t(m_trustedCerts.getSize() + m_privateKeys.getSize() + m_secretKeys.getSize()));
    log.logDataLong("numTrustedCerts", m_trustedCerts.getSize());
    log.logDataLong("numPrivateKeys", m_privateKeys.getSize());
    log.logDataLong("numSecretKeys", m_secretKeys.getSize());
    for (int32_t i = 0; i < m_privateKeys.getSize(); ++i)
        if (!writePrivateKeyEntry(i, out)) {
            log.logError("Failed to append private key.");
            return false;
        }
    for (int32_t i = 0; i < m_trustedCerts.getSize(); ++i)
        if (!writeTrustedCertEntry(i, out)) {
            log.logError("Failed to append trusted cert.");
            return false;
        }
    for (int32_t i = 0; i < m_secretKeys.getSize(); ++i)
        if (!writeSecretKeyEntry(i, out)) {
            log.logError("Failed to append secret key.");
            return false;
        }
    // The hash takes the password-derived prefix first, then everything written so far, and is
    // appended last so that it does not cover itself. An empty store gives 12 header bytes plus 20
    // digest bytes, 32 in all.
    _zdSha1 sha1;
    sha1.initialize();
    addKeyedDigestPrefix(password, sha1);
    sha1.update(out.getData(), out.getSize());
    unsigned char digest[kDigestLen];
    sha1.final(digest);
    return out.append(digest, kDigestLen);
}

// Java finds entries by their lower-cased alias, so an alias with capitals
// is written lower-cased: else the entry could be listed but never read.
bool ClsJavaKeyStore::writeEntryHead(uint32_t tag, const StringBuffer &alias, int64_t date, DataBuffer &out)
{
    // The lower-casing is done on a copy: an alias "MyKey" is written as "mykey", but the entry in
    // memory keeps its capitals.
    StringBuffer lower(alias);
    lower.toLowerCase();
    return out.appendUint32Be(tag) && writeJksUtf8(lower, out) && out.appendUint64Be(uint64_t(date));
}

// Writes the key in the protected form it is stored in, so no password is needed. Saving the store
// under a new password therefore leaves each key under the password it already had.
bool ClsJavaKeyStore::writePrivateKeyEntry(int32_t index, DataBuffer &out)
{
    JksPrivateKey *entry = jksEntryAt<JksPrivateKey>(m_privateKeys, index);
    if (!entry || entry->protectedKey.isEmpty() ||
        !writeEntryHead(uint32_t(JksTag::PrivateKey), entry->alias, entry->date, out))
        return false;
    out.appendUint32Be(entry->protectedKey.getSize());
    out.appendDb(entry->protectedKey);
    out.appendUint32Be(uint32_t(entry->certChain.getSize()));
    // The chain holds certificates without a type string of their own, so this one is written for
    // each of them.
    const StringBuffer x509("X.509");
    LogNull quiet;
    for (int32_t i = 0; i < entry->certChain.getSize(); ++i) {
        Certificate *cert = CertificateHolder::certAt(entry->certChain, i, quiet);
        // The chain length is already in the image, so a certificate that cannot be written has to
        // fail the entry.
        if (!cert || !writeJksCert(*cert, x509, out))
            return false;
    }
    return true;
}

bool ClsJavaKeyStore::writeTrustedCertEntry(int32_t index, DataBuffer &out)
{
    JksTrustedCert *entry = jksEntryAt<JksTrustedCert>(m_trustedCerts, index);
    LogNull quiet;
    // The certificate is fetched before the head is written, so an entry without one adds no bytes
    // to the image.
    Certificate *cert = entry && entry->cert ? entry->cert->getCertPtr(quiet) : nullptr;
    return cert && writeEntryHead(uint32_t(JksTag::TrustedCert), entry->alias, entry->date, out) &&
           writeJksCert(*cert, entry->certType, out);
}

// The sealed object is written without unsealing it, so here too no password is involved.
bool ClsJavaKeyStore::writeSecretKeyEntry(int32_t index, DataBuffer &out)
{
    JksSecretKey *entry = jksEntryAt<JksSecretKey>(m_secretKeys, index);
    return entry && writeEntryHead(uint32_t(JksTag::SecretKey), entry->alias, entry->date, out) &&
           entry->writeSealedObject(out);
}

// Writes one certificate as an optional type string, a length and the DER bytes. The type is
// present only in version 2, which is the rule readEntry follows when it stores the type. A
// certificate with no DER fails rather than being written with a zero length.
bool ClsJavaKeyStore::writeJksCert(Certificate &cert, const StringBuffer &certType, DataBuffer &out)
{
    if (m_jksVersion == 2 && !writeJksUtf8(certType, out))
        return false;
    DataBuffer der;
    if (!cert.getDer(der) || der.isEmpty())
        return false;
    return out.appendUint32Be(der.getSize()) && out.appendDb(der);
}

// --- Public methods ---

bool ClsJavaKeyStore::LoadFile(XString &password, XString &path)
{
    ClsMethodScope scope(*this, "LoadFile");
    log().logDataXString("path", path);
    DataBuffer image;
    // If the file cannot be read, loadJksBinary is not reached and the store keeps its former
    // entries; they are cleared only once there is an image to parse.
    const bool ok = image.loadFileX(path, log()) && loadJksBinary(password, image, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJavaKeyStore::LoadBinary(XString &password, DataBuffer &bytes)
{
    ClsMethodScope scope(*this, "LoadFile");
    log().logDataUint32("dataLen", bytes.getSize());
    const bool ok = loadJksBinary(password, bytes, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJavaKeyStore::LoadEncodedString(XString &password, XString &encoded, XString &encoding)
{
    ClsMethodScope scope(*this, "LoadFile");
    log().logDataUint32("encodedStrLen", encoded.getUtf8Sb().getSize());
    log().logDataXString("encoding", encoding);
    DataBuffer image;
    bool ok = image.appendEncoded(encoded.getUtf8(), encoding.getUtf8());
    if (!ok)
        log().logError("Invalid encoded data.");
    // Text that does not decode stops here, before the store's present contents are cleared.
    ok = ok && loadJksBinary(password, image, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJavaKeyStore::ToFile(XString &password, XString &path)
{
    ClsMethodScope scope(*this, "ToFile");
    password.setSecure(true);
    log().logDataXString("outPath", path);
    DataBuffer image;
    // The image is completed in memory first, so a store that cannot be written leaves the file at
    // the path untouched.
    const bool ok = jksToDb(password, image, log()) && image.saveToFile(path.getUtf8(), &log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJavaKeyStore::ToBinary(XString &password, DataBuffer &out)
{
    ClsMethodScope scope(*this, "ToBinary");
    password.setSecure(true);
    const bool ok = jksToDb(password, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJavaKeyStore::ToEncodedString(XString &password, XString &encoding, XString &out)
{
    ClsMethodScope scope(*this, "ToEncodedString");
    password.setSecure(true);
    log().logDataXString("encoding", encoding);
    out.clear();
    DataBuffer image;
    StringBuffer text;
    bool ok = jksToDb(password, image, log());
    if (ok && image.encodeDb(encoding.getUtf8(), text))
        out.appendUtf8(text.getString());
    logSuccessFailure(ok);
    return ok;
}
