// The names of the X.509 model: the DN text of issuer and subject, single
// attributes, and the name comparisons of chain building.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "pki/asn1/Asn1.h"
#include "pki/x509/DistinguishedName.h"
#include "pki/x509/ZandrelX509.h"
#include "text/EncodingConvert.h"
#include "xml/ClsXml.h"

namespace {

// The bracketed number counts only sequence elements, from zero, inside the TBSCertificate: 0 is
// the signature algorithm, 1 the issuer, 2 the validity, 3 the subject, 4 the key info. The final
// "$" stops on the element itself, where "*" would fetch its text.
const char *namePath(bool subject) { return subject ? "sequence|sequence[3]|$" : "sequence|sequence[1]|$"; }

} // namespace

// Writes one attribute of the Name, the first one in the set. The cursor of the shared tree goes
// down from the set to the sequence, the oid and the value, and two steps up bring it back. An
// early false leaves it below the set, so the caller has to navigate again.
bool ZandrelX509::appendRdn(ClsXml &set, bool withNames, XString &out, LogBase &log)
{
    if (!set.tagEquals("set")) {
        log.logError("DistinguishedName: Expected set.");
        return false;
    }
    if (set.getNumChildren() == 0) {
        log.logError("DistinguishedName is empty.");
        return false;
    }
    set.moveToChild(0);
    if (!set.tagEquals("sequence")) {
        log.logError("DistinguishedName: Expected sequence.");
        return false;
    }
    if (!set.moveToChild(0) || !set.tagEquals("oid")) {
        log.logError("DistinguishedName: Expected oid.");
        return false;
    }
    // The name must be built while the cursor is on the oid, since NextSibling2 moves on to the
    // value. A type without a short name is written as "OID." and its dotted number.
    StringBuffer name;
    if (withNames) {
        const char *oid = set.getContentPtr();
        const char *shortName = DistinguishedName::shortNameForOid(oid);
        if (shortName) {
            name.append(shortName);
        } else {
            name.append("OID.");
            name.append(oid ? oid : "");
        }
    }
    if (set.NextSibling2()) {
        StringBuffer value;
        if (set.tagEquals("universal")) {
            DistinguishedName::appendUniversalText(set, value);
        } else {
            const char *c = set.getContentPtr();
            value.append(c ? c : "");
        }
        StringBuffer piece;
        if (!out.isEmpty())
            piece.append(", ");
        if (withNames) {
            piece.append(name.getString());
            piece.appendChar('=');
        }
        // The comma separates attributes, so a value that holds one is put in quotes. With names
        // on and earlier text in out, the organisation "Acme, Inc" is added as: , O="Acme, Inc".
        const bool quote = std::strchr(value.getString(), ',') != nullptr;
        if (quote)
            piece.appendChar('"');
        piece.append(value.getString());
        if (quote)
            piece.appendChar('"');
        out.appendUtf8(piece.getString());
    }
    set.moveToParent();
    set.moveToParent();
    return true;
}

// Expects the object lock to be held. A set that appendRdn rejects does not end the walk: the
// other sets still give their text and the result stays true. False means that the Name was not
// found, and out is then empty.
bool ZandrelX509::dnText(bool subject, bool withNames, XString &out, LogBase &log)
{
    out.clear();
    if (!navigate(namePath(subject)))
        return false;
    const int32_t n = tree->getNumChildren();
    for (int32_t i = 0; i < n; ++i) {
        if (!tree->moveToChild(i))
            break;
        if (tree->tagEquals("set"))
            appendRdn(*tree, withNames, out, log);
        // appendRdn may stop below the set: back to the Name by path.
        toRoot();
        navigate(namePath(subject));
    }
    toRoot();
    return true;
}

// After loading, the answer is one of the four strings that cacheFields prepared; before that, the
// tree is walked on each call.
bool ZandrelX509::getDN(bool subject, bool withNames, XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "dn_getDN", log.m_verboseLogging);
    if (m_loaded) {
        out.copyFromX(subject ? (withNames ? m_subjectNamed : m_subjectValues)
                              : (withNames ? m_issuerNamed : m_issuerValues));
        return true;
    }
    return dnText(subject, withNames, out, log);
}

// The cursor has to stay on the Name until xmlToAsn has converted that subtree; toRoot comes after
// it, for the next user of the tree.
Asn1 *ZandrelX509::getDnAsn(bool subject, LogBase &log)
{
    CritSecExitor lock(*this);
    if (!navigate(namePath(subject)))
        return nullptr;
    Asn1 *dn = Asn1::xmlToAsn(*tree, log);
    toRoot();
    return dn;
}

// A missing attribute is no failure: the result is true and out is empty. False is returned only
// when the Name itself cannot be reached.
bool ZandrelX509::dnPart(bool subject, const char *oid, XString &out, LogBase &log)
{
    out.clear();
    if (!navigate(namePath(subject))) {
        log.logError(subject ? "Navigation to the certificate subject failed." : "Cannot get certificate issuer value (1)");
        return false;
    }
    static const char *const kSuffixes[] = {"|..|printable|*", "|..|utf8|*", "|..|ia5|*", "|..|t61|*"};
    LogNull quiet;
    for (const char *suffix : kSuffixes) {
        StringBuffer path("/C/oid,");
        path.append(oid);
        path.append(suffix);
        if (tree->zandrelPath(path.getString(), out, quiet)) {
            toRoot();
            return true;
        }
    }
    // Tried last, because its content needs decoding. The path ends in "$" to leave the cursor on
    // the element that appendUniversalText reads; the text output of the path call is not used.
    StringBuffer path("/C/oid,");
    path.append(oid);
    path.append("|..|universal|$");
    XString ignored;
    if (tree->zandrelPath(path.getString(), ignored, quiet)) {
        StringBuffer text;
        DistinguishedName::appendUniversalText(*tree, text);
        out.setFromUtf8(text.getString());
        if (subject)
            log.logData("bmpStr", text.getString());
    }
    toRoot();
    return true;
}

bool ZandrelX509::getIssuerPart(const char *oid, XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    return dnPart(false, oid, out, log);
}

bool ZandrelX509::getSubjectPart(const char *oid, XString &out, LogBase &log)
{
    CritSecExitor lock(*this);
    return dnPart(true, oid, out, log);
}

// Compares names only and verifies no signature. Before loading, the cached names are not filled
// in, so the answer is false.
bool ZandrelX509::isSelfIssued(LogBase &)
{
    CritSecExitor lock(*this);
    return m_loaded && m_subjectValues.equalsX(m_issuerValues);
}

// Each getDN call locks its own object and lets go before the next one, so the two locks are not
// held together. An empty issuer matches nothing, not even an empty subject.
bool ZandrelX509::isIssuedBy(ZandrelX509 &other, LogBase &log)
{
    XString issuer, subject;
    getDN(false, false, issuer, log);
    other.getDN(true, false, subject, log);
    return !issuer.isEmpty() && issuer.equalsX(subject);
}

bool ZandrelX509::issuerCnMatchesSubjectCnOf(ZandrelX509 &other, LogBase &log)
{
    XString mine, theirs;
    getIssuerCN(mine, log);
    other.getSubjectCN(theirs, log);
    return mine.equalsX(theirs);
}

// The serial is compared without regard to case, the CN byte by byte. An odd number of hex digits
// gets a leading zero first, so "A1F" is looked up as "0A1F". Null arguments count as empty text.
bool ZandrelX509::matchesSerialAndIssuerCn(const char *issuerCn, const char *serialHex, LogBase &log)
{
    XString serial;
    getSerialNumber(serial);
    StringBuffer wanted(serialHex ? serialHex : "");
    wanted.prependZeroIfOdd();
    if (!wanted.equalsIgnoreCase(serial.getUtf8()))
        return false;
    XString cn;
    getIssuerCN(cn, log);
    return std::strcmp(cn.getUtf8(), issuerCn ? issuerCn : "") == 0;
}

// Calls dnText and not getDN, because getDN would return these very fields if m_loaded were
// already set.
void ZandrelX509::cacheFields()
{
    LogNull quiet;
    queryText("sequence|int|*", m_serial);
    // At the top level, sequence 0 is the TBSCertificate and sequence 1 the outer signature
    // algorithm.
    queryText("sequence[1]|oid|*", m_signatureAlgOid);
    queryText("sequence|sequence[4]|sequence|oid|*", m_keyAlgOid);
    dnText(true, false, m_subjectValues, quiet);
    dnText(false, false, m_issuerValues, quiet);
    dnText(true, true, m_subjectNamed, quiet);
    dnText(false, true, m_issuerNamed, quiet);
    keyIdLocked(false, m_subjectKeyId);
    keyIdLocked(true, m_authorityKeyId);
}
