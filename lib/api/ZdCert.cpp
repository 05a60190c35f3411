#include "api/ZdCert.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdByteData.h"
#include "api/ZdCertChain.h"
#include "api/ZdDateTime.h"
#include "api/ZdPrivateKey.h"
#include "api/ZdPublicKey.h"
#include "api/ZdXmlCertVault.h"
#include "os/time/ClsDateTime.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsXmlCertVault.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"

using C = ClsCert;

namespace {

// The class id a task gives its certificate results.
constexpr int32_t kCertClassId = 3;

// The start or end of validity in local time; the current time without a certificate.
void localValidity(ZdCert &w, bool end, win32::SYSTEMTIME &out)
{
    C *cert = liveImplOf<C>(w);
    if (!cert)
        return;
    ZandrelSysTime t;
    if (end)
        cert->get_ValidTo(t);
    else
        cert->get_ValidFrom(t);
    t.toLocalTime();
    SYSTEMTIME st{};
    t.toSystemTime(st);
    out = {st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

} // namespace

ZdCert::ZdCert() { m_core.attach(C::createNewCls()); }

ZdCert *ZdCert::createNew() { return new (std::nothrow) ZdCert(); }

void ZdCert::attachImpl(ClsCert *impl) { m_core.attach(impl); }

bool ZdCert::adoptTaskResult(ZdTask &task) { return adoptTaskObject(task, kCertClassId); }

void ZdCert::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Flags and numbers ---

bool ZdCert::get_AvoidWindowsPkAccess() { return getValue<&C::get_AvoidWindowsPkAccess>(*this); }
void ZdCert::put_AvoidWindowsPkAccess(bool avoid) { putValue<&C::put_AvoidWindowsPkAccess>(*this, avoid); }
int ZdCert::get_CertVersion() { return getValue<&C::get_CertVersion>(*this); }
bool ZdCert::get_Expired() { return getValue<&C::get_Expired>(*this); }
bool ZdCert::get_ForClientAuthentication() { return getValue<&C::get_ForClientAuthentication>(*this); }
bool ZdCert::get_ForCodeSigning() { return getValue<&C::get_ForCodeSigning>(*this); }
bool ZdCert::get_ForSecureEmail() { return getValue<&C::get_ForSecureEmail>(*this); }
bool ZdCert::get_ForServerAuthentication() { return getValue<&C::get_ForServerAuthentication>(*this); }
bool ZdCert::get_ForTimeStamping() { return getValue<&C::get_ForTimeStamping>(*this); }
bool ZdCert::get_HasKeyContainer() { return getValue<&C::get_HasKeyContainer>(*this); }
bool ZdCert::get_MachineKeyset() { return getValue<&C::get_MachineKeyset>(*this); }
bool ZdCert::get_Silent() { return getValue<&C::get_Silent>(*this); }
int ZdCert::get_IntendedKeyUsage() { return getValue<&C::get_IntendedKeyUsage>(*this); }
bool ZdCert::get_IsRoot() { return getValue<&C::get_IsRoot>(*this); }
bool ZdCert::get_SelfSigned() { return getValue<&C::get_SelfSigned>(*this); }
bool ZdCert::get_PrivateKeyExportable() { return getValue<&C::get_PrivateKeyExportable>(*this); }
bool ZdCert::get_Revoked() { return getValue<&C::get_Revoked>(*this); }
bool ZdCert::get_SignatureVerified() { return getValue<&C::get_SignaturesVerified>(*this); }
bool ZdCert::get_TrustedRoot() { return getValue<&C::get_TrustedRoot>(*this); }
void ZdCert::get_ValidFrom(win32::SYSTEMTIME &out) { localValidity(*this, false, out); }
void ZdCert::get_ValidTo(win32::SYSTEMTIME &out) { localValidity(*this, true, out); }

// --- Text properties ---

void ZdCert::get_AuthorityKeyId(ZdString &out) { getText<&C::get_AuthorityKeyId>(*this, out); }
const char *ZdCert::authorityKeyId() { return textProperty<&C::get_AuthorityKeyId>(*this); }
void ZdCert::get_CspName(ZdString &out) { getText<&C::get_CspName>(*this, out); }
const char *ZdCert::cspName() { return textProperty<&C::get_CspName>(*this); }
void ZdCert::get_IssuerC(ZdString &out) { getText<&C::get_IssuerC>(*this, out); }
const char *ZdCert::issuerC() { return textProperty<&C::get_IssuerC>(*this); }
void ZdCert::get_IssuerCN(ZdString &out) { getText<&C::get_IssuerCN>(*this, out); }
const char *ZdCert::issuerCN() { return textProperty<&C::get_IssuerCN>(*this); }
void ZdCert::get_IssuerDN(ZdString &out) { getText<&C::get_IssuerDN>(*this, out); }
const char *ZdCert::issuerDN() { return textProperty<&C::get_IssuerDN>(*this); }
void ZdCert::get_IssuerE(ZdString &out) { getText<&C::get_IssuerE>(*this, out); }
const char *ZdCert::issuerE() { return textProperty<&C::get_IssuerE>(*this); }
void ZdCert::get_IssuerL(ZdString &out) { getText<&C::get_IssuerL>(*this, out); }
const char *ZdCert::issuerL() { return textProperty<&C::get_IssuerL>(*this); }
void ZdCert::get_IssuerO(ZdString &out) { getText<&C::get_IssuerO>(*this, out); }
const char *ZdCert::issuerO() { return textProperty<&C::get_IssuerO>(*this); }
void ZdCert::get_IssuerOU(ZdString &out) { getText<&C::get_IssuerOU>(*this, out); }
const char *ZdCert::issuerOU() { return textProperty<&C::get_IssuerOU>(*this); }
void ZdCert::get_IssuerS(ZdString &out) { getText<&C::get_IssuerS>(*this, out); }
const char *ZdCert::issuerS() { return textProperty<&C::get_IssuerS>(*this); }
void ZdCert::get_KeyContainerName(ZdString &out) { getText<&C::get_KeyContainerName>(*this, out); }
const char *ZdCert::keyContainerName() { return textProperty<&C::get_KeyContainerName>(*this); }
void ZdCert::get_OcspUrl(ZdString &out) { getText<&C::get_OcspUrl>(*this, out); }
const char *ZdCert::ocspUrl() { return textProperty<&C::get_OcspUrl>(*this); }
void ZdCert::get_Rfc822Name(ZdString &out) { getText<&C::get_Rfc822Name>(*this, out); }
const char *ZdCert::rfc822Name() { return textProperty<&C::get_Rfc822Name>(*this); }
void ZdCert::get_SerialNumber(ZdString &out) { getText<&C::get_SerialNumber>(*this, out); }
const char *ZdCert::serialNumber() { return textProperty<&C::get_SerialNumber>(*this); }
void ZdCert::get_Sha1Thumbprint(ZdString &out) { getText<&C::get_Sha1Thumbprint>(*this, out); }
const char *ZdCert::sha1Thumbprint() { return textProperty<&C::get_Sha1Thumbprint>(*this); }
void ZdCert::get_SubjectC(ZdString &out) { getText<&C::get_SubjectC>(*this, out); }
const char *ZdCert::subjectC() { return textProperty<&C::get_SubjectC>(*this); }
void ZdCert::get_SubjectCN(ZdString &out) { getText<&C::get_SubjectCN>(*this, out); }
const char *ZdCert::subjectCN() { return textProperty<&C::get_SubjectCN>(*this); }
void ZdCert::get_SubjectDN(ZdString &out) { getText<&C::get_SubjectDN>(*this, out); }
const char *ZdCert::subjectDN() { return textProperty<&C::get_SubjectDN>(*this); }
void ZdCert::get_SubjectE(ZdString &out) { getText<&C::get_SubjectE>(*this, out); }
const char *ZdCert::subjectE() { return textProperty<&C::get_SubjectE>(*this); }
void ZdCert::get_SubjectKeyId(ZdString &out) { getText<&C::get_SubjectKeyId>(*this, out); }
const char *ZdCert::subjectKeyId() { return textProperty<&C::get_SubjectKeyId>(*this); }
void ZdCert::get_SubjectL(ZdString &out) { getText<&C::get_SubjectL>(*this, out); }
const char *ZdCert::subjectL() { return textProperty<&C::get_SubjectL>(*this); }
void ZdCert::get_SubjectO(ZdString &out) { getText<&C::get_SubjectO>(*this, out); }
const char *ZdCert::subjectO() { return textProperty<&C::get_SubjectO>(*this); }
void ZdCert::get_SubjectOU(ZdString &out) { getText<&C::get_SubjectOU>(*this, out); }
const char *ZdCert::subjectOU() { return textProperty<&C::get_SubjectOU>(*this); }
void ZdCert::get_SubjectS(ZdString &out) { getText<&C::get_SubjectS>(*this, out); }
const char *ZdCert::subjectS() { return textProperty<&C::get_SubjectS>(*this); }
void ZdCert::get_ValidFromStr(ZdString &out) { getText<&C::get_ValidFromRfc822>(*this, out); }
const char *ZdCert::validFromStr() { return textProperty<&C::get_ValidFromRfc822>(*this); }
void ZdCert::get_ValidToStr(ZdString &out) { getText<&C::get_ValidToRfc822>(*this, out); }
const char *ZdCert::validToStr() { return textProperty<&C::get_ValidToRfc822>(*this); }

// --- Loading ---

bool ZdCert::LoadByCommonName(const char *commonName) { return callFlag<&C::LoadByCommonName>(*this, commonName); }
bool ZdCert::LoadByEmailAddress(const char *emailAddress)
{
    return callFlag<&C::LoadByEmailAddress>(*this, emailAddress);
}
bool ZdCert::LoadByIssuerAndSerialNumber(const char *issuer, const char *serialNumber)
{
    return callFlag<&C::LoadByIssuerAndSerialNumber>(*this, issuer, serialNumber);
}
bool ZdCert::LoadFromBase64(const char *text) { return callFlag<&C::LoadFromBase64>(*this, text); }
bool ZdCert::LoadFromBinary(ZdByteData &der) { return callFlag<&C::LoadFromBinary>(*this, der); }

bool ZdCert::LoadFromBinary2(const unsigned char *bytes, uint32_t count)
{
    ZdByteData borrowed;
    borrowed.borrowData(bytes, count);
    return callKept<&C::LoadFromBinary>(*this, false, borrowed);
}

bool ZdCert::LoadFromFile(const char *path) { return callFlag<&C::LoadFromFile>(*this, path); }
bool ZdCert::LoadPem(const char *text) { return callFlag<&C::LoadPem>(*this, text); }
bool ZdCert::LoadPfxData(ZdByteData &pfx, const char *password)
{
    return callFlag<&C::LoadPfxData>(*this, pfx, ZdSecretText{password});
}

bool ZdCert::LoadPfxData2(const unsigned char *bytes, uint32_t count, const char *password)
{
    ZdByteData borrowed;
    borrowed.borrowData(bytes, count);
    return callFlag<&C::LoadPfxData2>(*this, borrowed, ZdSecretText{password});
}

bool ZdCert::LoadPfxFile(const char *pfxPath, const char *password)
{
    return callFlag<&C::LoadPfxFile>(*this, pfxPath, ZdSecretText{password});
}
bool ZdCert::SetFromEncoded(const char *text) { return callFlag<&C::SetFromEncoded>(*this, text); }
bool ZdCert::PemFileToDerFile(const char *fromPath, const char *toPath)
{
    return callFlag<&C::PemFileToDerFile>(*this, fromPath, toPath);
}

// --- Export ---

bool ZdCert::ExportCertDer(ZdByteData &out) { return callFlag<&C::ExportCertDer>(*this, out); }
bool ZdCert::ExportCertDERFile(const char *path) { return callFlag<&C::ExportCertDERFile>(*this, path); }
bool ZdCert::ExportCertPEM(ZdString &out) { return callText<&C::ExportCertPEM>(*this, out); }
const char *ZdCert::exportCertPEM() { return textRing<&C::ExportCertPEM>(*this); }
bool ZdCert::ExportCertPEMFile(const char *path) { return callFlag<&C::ExportCertPEMFile>(*this, path); }
bool ZdCert::ExportCertXml(ZdString &out) { return callText<&C::ExportCertXml>(*this, out); }
const char *ZdCert::exportCertXml() { return textRing<&C::ExportCertXml>(*this); }

bool ZdCert::ExportToPfxData(const char *password, bool includeCertChain, ZdByteData &out)
{
    return callFlag<&C::ExportToPfxData>(*this, ZdSecretText{password}, includeCertChain, out);
}

bool ZdCert::ExportToPfxFile(const char *pfxFilename, const char *password, bool includeCertChain)
{
    return callFlag<&C::ExportToPfxFile>(*this, pfxFilename, ZdSecretText{password}, includeCertChain);
}

bool ZdCert::SaveToFile(const char *path) { return callFlag<&C::SaveToFile>(*this, path); }
bool ZdCert::GetEncoded(ZdString &out) { return callText<&C::GetEncoded>(*this, out); }
const char *ZdCert::getEncoded() { return textRing<&C::GetEncoded>(*this); }
const char *ZdCert::encoded() { return textRing<&C::GetEncoded>(*this); }
bool ZdCert::GetExtensionAsXml(const char *oid, ZdString &out) { return callText<&C::GetExtensionAsXml>(*this, out, oid); }
const char *ZdCert::getExtensionAsXml(const char *oid) { return textRing<&C::GetExtensionAsXml>(*this, oid); }
const char *ZdCert::extensionAsXml(const char *oid) { return textRing<&C::GetExtensionAsXml>(*this, oid); }

bool ZdCert::GetSpkiFingerprint(const char *hashAlg, const char *encoding, ZdString &out)
{
    return callText<&C::GetSpkiFingerprint>(*this, out, hashAlg, encoding);
}
const char *ZdCert::getSpkiFingerprint(const char *hashAlg, const char *encoding)
{
    return textRing<&C::GetSpkiFingerprint>(*this, hashAlg, encoding);
}
const char *ZdCert::spkiFingerprint(const char *hashAlg, const char *encoding)
{
    return textRing<&C::GetSpkiFingerprint>(*this, hashAlg, encoding);
}

// --- Keys ---

bool ZdCert::HasPrivateKey() { return callKept<&C::get_HasPrivateKey>(*this, false); }
bool ZdCert::VerifySignature() { return callKept<&C::VerifySignature>(*this, false); }
int ZdCert::CheckRevoked() { return callKept<&C::CheckRevoked>(*this, -1); }
bool ZdCert::GetPrivateKeyPem(ZdString &out) { return callText<&C::GetPrivateKeyPem>(*this, out); }
const char *ZdCert::getPrivateKeyPem() { return textRing<&C::GetPrivateKeyPem>(*this); }
const char *ZdCert::privateKeyPem() { return textRing<&C::GetPrivateKeyPem>(*this); }
bool ZdCert::SetPrivateKey(ZdPrivateKey &key) { return callFlag<&C::SetPrivateKey>(*this, key); }
bool ZdCert::SetPrivateKeyPem(const char *pem) { return callFlag<&C::SetPrivateKeyPem>(*this, ZdSecretText{pem}); }

bool ZdCert::LinkPrivateKey(const char *keyContainer, bool machineKeyset, bool forSigning)
{
    return callFlag<&C::LinkPrivateKey>(*this, keyContainer, machineKeyset, forSigning);
}

bool ZdCert::UseCertVault(ZdXmlCertVault &vault) { return callFlag<&C::UseCertVault>(*this, vault); }

// --- New objects ---

ZdPrivateKey *ZdCert::ExportPrivateKey() { return callNew<ZdPrivateKey, &C::ExportPrivateKey>(*this); }
ZdPublicKey *ZdCert::ExportPublicKey() { return callNew<ZdPublicKey, &C::ExportPublicKey>(*this); }
ZdCert *ZdCert::FindIssuer() { return callNew<ZdCert, &C::FindIssuer>(*this); }
ZdCertChain *ZdCert::GetCertChain() { return callNew<ZdCertChain, &C::GetCertChain>(*this); }
ZdDateTime *ZdCert::GetValidFromDt() { return callNew<ZdDateTime, &C::GetValidFromDt>(*this); }
ZdDateTime *ZdCert::GetValidToDt() { return callNew<ZdDateTime, &C::GetValidToDt>(*this); }
