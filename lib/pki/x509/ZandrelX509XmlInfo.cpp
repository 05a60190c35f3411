// The summary of a certificate that the certificate vault stores: names,
// key identifier, public key, signature, dates and the compressed DER.
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/x509/ZandrelX509.h"
#include "xml/ClsXml.h"

namespace {

// Pairs the element name in the summary with the attribute type that getSubjectPart or
// getIssuerPart looks up.
struct NamePart {
    const char *tag, *oid;
};

// The order here is the order of the children under "subject" and "issuer".
constexpr NamePart kNameParts[] = {{"CN", "2.5.4.3"}, {"O", "2.5.4.10"}, {"OU", "2.5.4.11"},
                                   {"C", "2.5.4.6"},  {"S", "2.5.4.8"},  {"L", "2.5.4.7"}};

// A new child with the text; false when it cannot be made.
bool addChild(ClsXml &parent, const char *tag, const char *text, LogBase &log)
{
    ClsXml *c = parent.newChild(tag, text ? text : "", &log);
    // Gives back only the reference from newChild; the child stays in the parent's tree.
    // Afterwards the pointer is just compared with null.
    ClsBase::releaseIfValid(c);
    return c != nullptr;
}

} // namespace

// An attribute the certificate lacks still gets its element, with empty text, so a complete
// summary has the same seven children for every certificate. The serial under "subject" is the
// certificate's own; under "issuer" it comes from getIssuerSerialNumberAttr.
bool ZandrelX509::nameSummary(ClsXml &parent, bool subject, LogBase &log)
{
    ClsXml *name = parent.newChild(subject ? "subject" : "issuer", "", &log);
    if (!name)
        return false;
    XString value;
    if (subject)
        getSerialHex(value);
    else
        getIssuerSerialNumberAttr(value, log);
    bool ok = addChild(*name, "Serial", value.getUtf8(), log);
    for (const NamePart &p : kNameParts) {
        value.clear();
        if (subject)
            getSubjectPart(p.oid, value, log);
        else
            getIssuerPart(p.oid, value, log);
        // After a failure no more children are made, but the loop runs to its end so that name is
        // released below.
        ok = ok && addChild(*name, p.tag, value.getUtf8(), log);
    }
    ClsBase::releaseIfValid(name);
    return ok;
}

// The key info is available as XML text, so it is parsed into a scratch document and hung under
// "publicKey" as a subtree. Both references are released on the way out, whether or not the steps
// worked.
bool ZandrelX509::publicKeySummary(ClsXml &parent, LogBase &log)
{
    ClsXml *pk = parent.newChild("publicKey", "", &log);
    if (!pk)
        return false;
    XString alg;
    getPublicKeyAlgOid(alg);
    bool ok = addChild(*pk, "alg", alg.getUtf8(), log);
    StringBuffer spki;
    ClsXml *doc = ClsXml::create();
    if (!doc) {
        ClsBase::releaseIfValid(pk);
        return false;
    }
    LogNull quiet;
    ok = ok && getSpkiXml(spki) && doc->loadXml(spki, true, quiet) && pk->AddChildTree(*doc);
    ClsBase::releaseIfValid(doc);
    ClsBase::releaseIfValid(pk);
    return ok;
}

// Nothing is rolled back on failure: children already added stay in parent, and the caller should
// discard it when the result is false. The getters called here lock the object again, so the lock
// must let the same thread enter more than once.
bool ZandrelX509::x509ToXmlInfo(ClsXml &parent, LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "x509ToXmlInfo");
    if (!nameSummary(parent, true, log) || !nameSummary(parent, false, log))
        return false;
    StringBuffer ski;
    // The key identifier is optional: a certificate without one gets no element, and only a failed
    // insertion ends the summary.
    if (getSubjectKeyIdentifier(ski, log) && !addChild(parent, "subjectKeyIdentifier", ski.getString(), log))
        return false;
    // A key failure is kept for the final result and does not stop here, so the signature, dates
    // and DER are still written.
    const bool keyOk = publicKeySummary(parent, log);
    ClsXml *sig = parent.newChild("signature", "", &log);
    if (!sig)
        return false;
    XString sigOid;
    getSignatureAlgOid(sigOid);
    DataBuffer sigBytes;
    getSignatureValue(sigBytes);
    StringBuffer sigB64;
    sigB64.appendBase64(sigBytes.getData(), sigBytes.getSize());
    const bool sigOk = addChild(*sig, "algOid", sigOid.getUtf8(), log) && addChild(*sig, "sigBase64", sigB64.getString(), log);
    ClsBase::releaseIfValid(sig);
    if (!sigOk)
        return false;
    ZandrelSysTime when;
    StringBuffer date;
    getValidFrom(when, log);
    DateParser::formatRfc822(when, date);
    if (!addChild(parent, "validFromUTC", date.getString(), log))
        return false;
    date.clear();
    getValidTo(when, log);
    DateParser::formatRfc822(when, date);
    if (!addChild(parent, "validToUTC", date.getString(), log))
        return false;
    XString version, rfc822;
    getVersion(version);
    if (!addChild(parent, "certVersion", version.getUtf8(), log))
        return false;
    // An e-mail name is optional too, and the quiet log keeps its absence out of the caller's log.
    LogNull quiet;
    if (getRfc822Name(rfc822, quiet) && !rfc822.isEmpty() && !addChild(parent, "rfc822Name", rfc822.getUtf8(), log))
        return false;
    ClsXml *compressed = parent.newChild("compressedDer", "", &log);
    if (!compressed)
        return false;
    const bool derOk = compressed->setBinaryContent(der, true, false, nullptr, log);
    ClsBase::releaseIfValid(compressed);
    return derOk && keyOk;
}
