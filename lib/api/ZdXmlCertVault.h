// The public XML certificate vault: a narrow wrapper over one
// ClsXmlCertVault, certificates with their private keys kept as one XML
// document. It holds what ZdCert::UseCertVault and the callers that fill a
// vault need: add certificates, PFX and PEM, and load and save the document.
// Passwords are read into copies wiped at the end of the call. Without a live
// vault every member answers false, null or nothing.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsXmlCertVault;
class ZdCert;

class ZdXmlCertVault : public ZdMultiByteBase {
public:
    // Holds a new empty vault.
    ZdXmlCertVault();
    ~ZdXmlCertVault() override = default;

    static ZdXmlCertVault *createNew();
    // Adopts the vault's reference; null or the held one changes nothing.
    void attachImpl(ClsXmlCertVault *impl);
    void resetContent();

    // The password the stored keys are protected under.
    void put_VaultPassword(const char *password);
    bool AddCert(ZdCert &cert);
    bool AddCertFile(const char *path);
    bool AddPfxFile(const char *path, const char *password);
    // A file path or the PEM text itself.
    bool AddPemFile(const char *pathOrPem, const char *password);
    bool LoadXml(const char *xml);
    bool LoadXmlFile(const char *path);
    bool SaveXml(const char *path);
    bool GetXml(ZdString &out);
    const char *getXml();
    const char *xml();
};
