// ClsNtlm's life cycle, public methods and properties.
#include "http/auth/ClsNtlm.h"

#include <new>

#include "core/objects/ZandrelCritSec.h"
#include "core/platform/Psdk.h"
#include "text/ClsMethodScope.h"

ClsNtlm::ClsNtlm() : m_oemCodePage(int32_t(PsdkWin32::oemCodePage())) {}

ClsNtlm::~ClsNtlm()
{
    CritSecExitor lock(this);
    m_password.wipe();
    m_passwordKey.secureClear();
}

ClsNtlm *ClsNtlm::createClsNtlm() { return new (std::nothrow) ClsNtlm(); }

void ClsNtlm::resetContent() { CritSecExitor lock(this); }

bool ClsNtlm::GenType1(XString &out)
{
    ClsMethodScope scope(*this, "GenType1");
    const bool ok = genType1(out, log());
    log().logDataXString("msg", out);
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::GenType2(XString &type1, XString &out)
{
    ClsMethodScope scope(*this, "GenType2");
    const bool ok = genType2(type1, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::GenType3(XString &type2, XString &out)
{
    ClsMethodScope scope(*this, "GenType3");
    const bool ok = genType3(type2, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::LoadType3(XString &type3)
{
    ClsMethodScope scope(*this, "LoadType3");
    const bool ok = loadType3(type3, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::ParseType1(XString &type1, XString &xml)
{
    ClsMethodScope scope(*this, "ParseType1");
    const bool ok = type1ToXml(type1, xml, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::ParseType2(XString &type2, XString &xml)
{
    ClsMethodScope scope(*this, "ParseType2");
    const bool ok = type2ToXml(type2, xml, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::ParseType3(XString &type3, XString &xml)
{
    ClsMethodScope scope(*this, "ParseType3");
    const bool ok = type3ToXml(type3, xml, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::CompareType3(XString &first, XString &second)
{
    ClsMethodScope scope(*this, "CompareType3");
    const bool ok = compareType3(first, second, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsNtlm::SetFlag(XString &letter, bool on)
{
    ClsMethodScope scope(*this, "SetFlag");
    setFlagLetter(letter.getAnsiSb().charAt(0), on, m_flags);
    return true;
}

void ClsNtlm::ClearFlags()
{
    ClsMethodScope scope(*this, "ClearFlags");
    m_flags = 0;
}

void ClsNtlm::getText(XString &field, XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(field);
}

void ClsNtlm::putText(XString &field, XString &value)
{
    CritSecExitor lock(this);
    field.copyFromX(value);
}

void ClsNtlm::get_UserName(XString &out) { getText(m_userName, out); }
void ClsNtlm::put_UserName(XString &value) { putText(m_userName, value); }
void ClsNtlm::get_Domain(XString &out) { getText(m_domain, out); }
void ClsNtlm::put_Domain(XString &value) { putText(m_domain, value); }
void ClsNtlm::get_Workstation(XString &out) { getText(m_workstation, out); }
void ClsNtlm::put_Workstation(XString &value) { putText(m_workstation, value); }
void ClsNtlm::get_TargetName(XString &out) { getText(m_targetName, out); }
void ClsNtlm::put_TargetName(XString &value) { putText(m_targetName, value); }
void ClsNtlm::get_NetBiosComputerName(XString &out) { getText(m_netBiosComputerName, out); }
void ClsNtlm::put_NetBiosComputerName(XString &value) { putText(m_netBiosComputerName, value); }
void ClsNtlm::get_NetBiosDomainName(XString &out) { getText(m_netBiosDomainName, out); }
void ClsNtlm::put_NetBiosDomainName(XString &value) { putText(m_netBiosDomainName, value); }
void ClsNtlm::get_DnsComputerName(XString &out) { getText(m_dnsComputerName, out); }
void ClsNtlm::put_DnsComputerName(XString &value) { putText(m_dnsComputerName, value); }
void ClsNtlm::get_DnsDomainName(XString &out) { getText(m_dnsDomainName, out); }
void ClsNtlm::put_DnsDomainName(XString &value) { putText(m_dnsDomainName, value); }

void ClsNtlm::get_Password(XString &out)
{
    CritSecExitor lock(this);
    out.setSecure(true);
    LogNull log;
    m_password.getSecString(m_passwordKey, out, log);
}

void ClsNtlm::put_Password(XString &value)
{
    CritSecExitor lock(this);
    value.setSecure(true);
    LogNull log;
    m_password.setSecString(m_passwordKey, value.getUtf8(), log);
}

void ClsNtlm::get_Flags(XString &out)
{
    StringBuffer letters;
    flagsToLetters(m_flags, letters);
    out.setFromSbUtf8(letters);
}

void ClsNtlm::put_Flags(XString &letters)
{
    m_flags = 0;
    const StringBuffer &ansi = letters.getAnsiSb();
    for (uint32_t i = 0; i < ansi.getSize(); ++i)
        setFlagLetter(ansi.charAt(i), true, m_flags);
}

void ClsNtlm::getChallenge(const DataBuffer &challenge, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    LogNull log;
    encodeBinary(challenge, out, false, log);
}

void ClsNtlm::putChallenge(XString &value, DataBuffer &challenge)
{
    CritSecExitor lock(this);
    challenge.clearData();
    if (value.isEmpty())
        return;
    LogNull log;
    decodeString(value, challenge, false, log);
    challenge.resizeFill(8);
}

void ClsNtlm::get_ServerChallenge(XString &out) { getChallenge(m_serverChallenge, out); }
void ClsNtlm::put_ServerChallenge(XString &value) { putChallenge(value, m_serverChallenge); }
void ClsNtlm::get_ClientChallenge(XString &out) { getChallenge(m_clientChallenge, out); }
void ClsNtlm::put_ClientChallenge(XString &value) { putChallenge(value, m_clientChallenge); }
