// The read-only properties of the certificate object: each opens its log
// context, asks the loaded certificate, and logs "No certificate" without one.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/ClsDateTime.h"
#include "os/time/DateParser.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/api/ClsCert.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"

template <class Fn> auto ClsCert::property(const char *name, Fn fn) -> decltype(fn(std::declval<Certificate &>()))
{
    ClsMethodScope scope(*this, name);
    using Result = decltype(fn(std::declval<Certificate &>()));
    Certificate *c = certOrLog(log());
    return c ? fn(*c) : Result();
}

void ClsCert::textProperty(const char *name, XString &out, bool (*get)(Certificate &, XString &, LogBase &))
{
    out.clear();
    property(name, [&](Certificate &c) { return get(c, out, log()); });
}

#define ZD_CERT_TEXT(Prop, expr)                                                                                  \
    void ClsCert::get_##Prop(XString &out)                                                                       \
    {                                                                                                            \
        textProperty(#Prop, out, [](Certificate &c, XString &o, LogBase &l) { return expr; });                   \
    }

ZD_CERT_TEXT(SubjectDN, c.getSubjectDN(o, l))
ZD_CERT_TEXT(SubjectCN, c.getSubjectPart("CN", o, l))
ZD_CERT_TEXT(SubjectE, c.getSubjectPart("E", o, l))
ZD_CERT_TEXT(SubjectC, c.getSubjectPart("C", o, l))
ZD_CERT_TEXT(SubjectS, c.getSubjectPart("S", o, l))
ZD_CERT_TEXT(SubjectL, c.getSubjectPart("L", o, l))
ZD_CERT_TEXT(SubjectO, c.getSubjectPart("O", o, l))
ZD_CERT_TEXT(SubjectOU, c.getSubjectPart("OU", o, l))
ZD_CERT_TEXT(IssuerDN, c.getIssuerDN(o, l))
ZD_CERT_TEXT(IssuerCN, c.getIssuerPart("CN", o, l))
ZD_CERT_TEXT(IssuerE, c.getIssuerPart("E", o, l))
ZD_CERT_TEXT(IssuerC, c.getIssuerPart("C", o, l))
ZD_CERT_TEXT(IssuerS, c.getIssuerPart("S", o, l))
ZD_CERT_TEXT(IssuerL, c.getIssuerPart("L", o, l))
ZD_CERT_TEXT(IssuerO, c.getIssuerPart("O", o, l))
ZD_CERT_TEXT(IssuerOU, c.getIssuerPart("OU", o, l))
ZD_CERT_TEXT(SerialNumber, c.getSerialNumber(o, l))
ZD_CERT_TEXT(Rfc822Name, c.getRfc822Name(o, l))

#undef ZD_CERT_TEXT

void ClsCert::get_SubjectKeyId(XString &out)
{
    textProperty("SubjectKeyId", out, [](Certificate &c, XString &o, LogBase &l) {
        StringBuffer sb;
        return c.getSubjectKeyId(sb, l) && o.appendUtf8(sb.getString());
    });
}

void ClsCert::get_AuthorityKeyId(XString &out)
{
    textProperty("AuthorityKeyId", out, [](Certificate &c, XString &o, LogBase &l) {
        DataBuffer ignored;
        return c.getAuthorityKeyId(ignored, &o, l);
    });
}

void ClsCert::get_OcspUrl(XString &out)
{
    textProperty("OcspUrl", out, [](Certificate &c, XString &o, LogBase &l) {
        StringBuffer sb;
        return c.getOcspUrl(sb, l) && o.appendUtf8(sb.getString());
    });
}

void ClsCert::get_Sha1Thumbprint(XString &out)
{
    textProperty("Sha1Thumbprint", out, [](Certificate &c, XString &o, LogBase &l) {
        c.getSha1ThumbprintHex(o, l);
        return true;
    });
}

int32_t ClsCert::get_CertVersion()
{
    return property("CertVersion", [&](Certificate &c) { return int32_t(c.getCertVersion(log())); });
}

int32_t ClsCert::get_IntendedKeyUsage()
{
    return property("IntendedKeyUsage", [&](Certificate &c) { return c.getIntendedKeyUsage(log()); });
}

bool ClsCert::get_Expired() { return property("Expired", [&](Certificate &c) { return c.isExpired(log()); }); }

bool ClsCert::get_ForSecureEmail()
{
    return property("ForSecureEmail", [&](Certificate &c) { return c.forSecureEmail(log()); });
}

bool ClsCert::get_ForServerAuthentication()
{
    return property("ForServerAuthentication", [&](Certificate &c) { return c.forServerAuthentication(log()); });
}

bool ClsCert::get_ForClientAuthentication()
{
    return property("ForClientAuthentication", [&](Certificate &c) { return c.forClientAuthentication(log()); });
}

bool ClsCert::get_ForCodeSigning()
{
    return property("ForCodeSigning", [&](Certificate &c) { return c.forCodeSigning(log()); });
}

bool ClsCert::get_ForTimeStamping()
{
    return property("ForTimeStamping", [&](Certificate &c) { return c.forTimeStamping(log()); });
}

bool ClsCert::get_IsRoot() { return property("IsRoot", [&](Certificate &c) { return c.isSelfIssued(log()); }); }

bool ClsCert::get_SelfSigned()
{
    return property("SelfSigned", [&](Certificate &c) { return c.isSelfIssued(log()); });
}

bool ClsCert::certValidity(bool end, ZandrelSysTime &out)
{
    Certificate *c = getCertificate();
    if (!c)
        return false;
    if (end)
        c->getValidTo(out, log());
    else
        c->getValidFrom(out, log());
    return true;
}

void ClsCert::validityTime(const char *name, bool end, ZandrelSysTime &out)
{
    ClsMethodScope scope(*this, name);
    if (!certValidity(end, out)) {
        log().logError("No certificate, returning current date/time.");
        out.setCurrentGmt();
    }
    DateParser::repairSysTime(out);
}

ClsDateTime *ClsCert::validityDt(const char *name, bool end)
{
    ClsMethodScope scope(*this, name);
    ClsDateTime *dt = ClsDateTime::createNewCls();
    if (!dt)
        return nullptr;
    ZandrelSysTime t;
    if (certValidity(end, t)) {
        DateParser::repairSysTime(t);
        dt->setSysTime(t);
    } else {
        log().logError("No certificate, returning current date/time.");
        dt->SetFromCurrentSystemTime();
    }
    return dt;
}

ClsDateTime *ClsCert::GetValidFromDt() { return validityDt("GetValidFromDt", false); }

ClsDateTime *ClsCert::GetValidToDt() { return validityDt("GetValidToDt", true); }

void ClsCert::get_ValidFrom(ZandrelSysTime &out) { validityTime("ValidFrom", false, out); }

void ClsCert::get_ValidTo(ZandrelSysTime &out) { validityTime("ValidTo", true, out); }

void ClsCert::get_ValidFromRfc822(XString &out)
{
    out.clear();
    ZandrelSysTime t;
    get_ValidFrom(t);
    t.getRfc822(out);
}

void ClsCert::get_ValidToRfc822(XString &out)
{
    out.clear();
    ZandrelSysTime t;
    get_ValidTo(t);
    t.getRfc822(out);
}

bool ClsCert::GetSpkiFingerprint(XString &hashAlg, XString &encoding, XString &out)
{
    ClsMethodScope scope(*this, "GetSpkiFingerprint");
    out.clear();
    if (log().m_verboseLogging) {
        log().logData("hashAlg", hashAlg.getUtf8());
        log().logData("encoding", encoding.getUtf8());
    }
    Certificate *c = certOrLog(log());
    const bool ok = c && c->getSpkiFingerprint(hashAlg, encoding, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::GetExtensionAsXml(XString &oid, XString &out)
{
    ClsMethodScope scope(*this, "GetExtensionAsXml");
    out.clear();
    log().logData("oid", oid.getUtf8());
    Certificate *c = certOrLog(log());
    if (!c)
        return false;
    StringBuffer xml;
    const bool ok = c->getExtensionXml(oid.getUtf8(), xml, log()) && out.appendUtf8(xml.getString());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::getFriendlyName(XString &out, LogBase &)
{
    CritSecExitor lock(this);
    out.clear();
    Certificate *c = getCertificate();
    if (!c)
        return false;
    out.appendUtf8(c->bagAttributes().friendlyName.getString());
    return !out.isEmpty();
}
