/*
 * Passes certificate and document calls on to the ClsXmlCertVault held in m_core, naming the
 * target method as a template argument. Loading, adding and saving go through callFlag and report
 * a bool, while the document text comes back either in the caller's ZdString or, through textRing,
 * as a pointer.
 */
#include "api/ZdXmlCertVault.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdCert.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsXmlCertVault.h"

using Vault = ClsXmlCertVault;

ZdXmlCertVault::ZdXmlCertVault() { m_core.attach(Vault::createNewCls()); }

ZdXmlCertVault *ZdXmlCertVault::createNew() { return new (std::nothrow) ZdXmlCertVault(); }

void ZdXmlCertVault::attachImpl(ClsXmlCertVault *impl) { m_core.attach(impl); }

void ZdXmlCertVault::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

void ZdXmlCertVault::put_VaultPassword(const char *password)
{
    // The setter returns void, so the value callPlain yields is dropped.
    callPlain<&Vault::put_VaultPassword, bool>(*this, false, ZdSecretText{password});
}

bool ZdXmlCertVault::AddCert(ZdCert &cert) { return callFlag<&Vault::AddCert>(*this, cert); }
bool ZdXmlCertVault::AddCertFile(const char *path) { return callFlag<&Vault::AddCertFile>(*this, path); }

bool ZdXmlCertVault::AddPfxFile(const char *path, const char *password)
{
    // Path and password are both plain char pointers; the ZdSecretText type is what sets the
    // password apart for the helper.
    return callFlag<&Vault::AddPfxFile>(*this, path, ZdSecretText{password});
}

bool ZdXmlCertVault::AddPemFile(const char *pathOrPem, const char *password)
{
    return callFlag<&Vault::AddPemFile>(*this, pathOrPem, ZdSecretText{password});
}

bool ZdXmlCertVault::LoadXml(const char *xml) { return callFlag<&Vault::LoadXml>(*this, xml); }
bool ZdXmlCertVault::LoadXmlFile(const char *path) { return callFlag<&Vault::LoadXmlFile>(*this, path); }
bool ZdXmlCertVault::SaveXml(const char *path) { return callFlag<&Vault::SaveXml>(*this, path); }
bool ZdXmlCertVault::GetXml(ZdString &out) { return callText<&Vault::GetXml>(*this, out); }
const char *ZdXmlCertVault::getXml() { return textRing<&Vault::GetXml>(*this); }
// The same operation as getXml under a second name.
const char *ZdXmlCertVault::xml() { return textRing<&Vault::GetXml>(*this); }
