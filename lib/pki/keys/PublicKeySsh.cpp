// SSH public-key text (OpenSSH lines, RFC 4716 blocks), SSH fingerprints and
// the key ids that pair certificates with their private keys.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/ssh/SshMessage.h"
#include "pki/api/ClsPem.h"
#include "pki/keys/ZdPublicKey.h"
#include "text/coding/ContentCoding.h"

namespace {

// Four dashes and a space, where PEM has five dashes and none, so the PEM test in loadPem does not
// match this marker.
const char kRfc4716Begin[] = "---- BEGIN SSH2 PUBLIC KEY ----";
const char kRfc4716End[] = "---- END SSH2 PUBLIC KEY ----";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The base64 body of an RFC 4716 block: header lines (with '\' continuations) skipped.
bool rfc4716Body(const char *text, StringBuffer &b64)
{
    const char *p = std::strstr(text, kRfc4716Begin);
    const char *end = p ? std::strstr(p, kRfc4716End) : nullptr;
    if (!p || !end)
        return false;
    // sizeof counts the terminating null, hence the - 1. What is left of the marker's line is then
    // read as an empty line.
    p += sizeof(kRfc4716Begin) - 1;
    bool continued = false;
    while (p < end) {
        const char *eol = p;
        while (eol < end && *eol != '\n')
            ++eol;
        const char *q = p;
        while (q < eol && isSpace(*q))
            ++q;
        const char *last = eol;
        while (last > q && isSpace(last[-1]))
            --last;
        // A colon is not a base64 character, so it marks a header. A line after one ending in '\'
        // is also a header, colon or not: "Comment: my \" followed by "key" skips both lines.
        const bool header = continued || std::memchr(q, ':', size_t(last - q)) != nullptr;
        continued = header && last > q && last[-1] == '\\';
        if (!header)
            b64.appendN(q, uint32_t(last - q));
        p = eol < end ? eol + 1 : end;
    }
    return b64.getSize() > 0;
}

// The base64 field of an OpenSSH line: "<type> <base64> [comment]".
bool opensshBody(const char *text, StringBuffer &type, StringBuffer &b64)
{
    const char *p = text;
    while (*p && isSpace(*p))
        ++p;
    const char *t = p;
    while (*p && !isSpace(*p))
        ++p;
    type.appendN(t, uint32_t(p - t));
    // Only blanks and tabs are skipped, so the base64 must stand on the same line as the type; a
    // line break here leaves b64 empty and the result false.
    while (*p == ' ' || *p == '\t')
        ++p;
    const char *b = p;
    while (*p && !isSpace(*p))
        ++p;
    b64.appendN(b, uint32_t(p - b));
    return type.getSize() > 0 && b64.getSize() > 0;
}

// RFC 5656 3.1: string "ecdsa-sha2-<id>", string <id>, string Q.
bool loadEcdsaBlob(_zdPublicKey &holder, const DataBuffer &blob, LogBase &log)
{
    uint32_t idx = 0;
    StringBuffer name, id;
    DataBuffer point;
    // The prefix "ecdsa-sha2-" has 11 characters, and it is tested before name + 11 is read.
    // "ecdsa-sha2-nistp256" must thus be followed by the id "nistp256".
    if (!SshMessage::parseString(blob, idx, name) || !SshMessage::parseString(blob, idx, id) ||
        !SshMessage::parseBinaryString(blob, idx, point, log) || !name.beginsWith("ecdsa-sha2-") ||
        std::strcmp(name.getString() + 11, id.getString()) != 0) {
        log.logError("Malformed ECDSA public key blob.");
        return false;
    }
    return holder.loadEccPublic(name.getString(), point, log);
}

} // namespace

// Accepts PEM, RFC 4716 and OpenSSH text, tried in that order. The unnamed flag has no effect. The
// old key is cleared first, even when text is null.
bool _zdPublicKey::loadPem(bool, const char *text, LogBase &log)
{
    LogContextExitor ctx(log, "loadSshPublicKeyText");
    clearPublicKey();
    if (!text) {
        log.logError("No key text.");
        return false;
    }
    if (std::strstr(text, "-----BEGIN ")) {
        XString none;
        return ClsPem::loadFirstKey(text, none, false, *this, log);
    }
    StringBuffer type, b64;
    // rfc4716Body returns false only with b64 still empty, so opensshBody can append to the same
    // buffer.
    if (!rfc4716Body(text, b64) && !opensshBody(text, type, b64)) {
        log.logError("Not SSH public-key text.");
        return false;
    }
    DataBuffer blob;
    if (!ContentCoding::decodeBase64ToDb(b64.getString(), b64.getSize(), blob) || blob.getSize() == 0) {
        log.logError("Invalid base64 in the SSH public key.");
        return false;
    }
    uint32_t idx = 0;
    StringBuffer name;
    // An RFC 4716 block names no type outside its blob, so type stays empty and the comparison
    // applies to OpenSSH lines alone.
    if (!SshMessage::parseString(blob, idx, name) || (type.getSize() && !type.equalsSb(name))) {
        log.logError("The SSH key type does not match its blob.");
        return false;
    }
    if (name.beginsWith("ecdsa-sha2-"))
        return loadEcdsaBlob(*this, blob, log);
    DataBuffer none;
    return SshMessage::publicKeyBlobsToKey(blob, none, true, *this, log);
}

// Covers RSA and DSA keys. For others it returns false without logging, so the caller has to
// report it.
bool _zdPublicKey::getSshFingerprint(StringBuffer &out) const
{
    if (m_rsa)
        return Rsa2::sshFingerprint(*m_rsa, out);
    if (m_dsa)
        return _zdDsa::sshDssFingerprint(*m_dsa, out);
    return false;
}

// The id is built from public values alone, so a certificate's key and the matching private key
// give the same one. It is the whole value, not a hash: a 2048-bit modulus is 256 bytes, or 344
// base64 characters.
bool _zdPublicKey::getKeyIdBase64(StringBuffer &out, LogBase &log) const
{
    DataBuffer bytes;
    if (m_rsa)
        ZandrelMp::toUnsignedBin(m_rsa->N, bytes);
    else if (m_dsa)
        ZandrelMp::toUnsignedBin(m_dsa->Y, bytes);
    else if (!m_ecc || !m_ecc->exportPublicPoint(bytes, log)) {
        log.logError("No public key.");
        return false;
    }
    return out.appendBase64(bytes.getData(), bytes.getSize());
}
