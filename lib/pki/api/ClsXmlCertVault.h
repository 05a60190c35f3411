// The XML certificate vault object: one vault, made on first use, filled
// with certificates, PFX content and PEM, saved and loaded as XML. The
// certificate, PFX and key store objects take its certificates (with their
// keys) into their own sources.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "pki/containers/CertMgr.h"

class Certificate;
class ClsCert;
class ClsCertChain;
class ClsPfx;
class DataBuffer;
class XString;

class ClsXmlCertVault : public ClsBase {
public:
    static constexpr int32_t kClassId = 62;

    ClsXmlCertVault();
    ~ClsXmlCertVault() override = default;
    static ClsXmlCertVault *createNewCls();
    bool toString(XString &out) override;
    void resetContent() override;

    // Read and written as UTF-8; both are secure texts.
    void get_VaultPassword(XString &out);
    void put_VaultPassword(XString &password);

    bool AddCert(ClsCert &cert);
    bool AddCertBinary(DataBuffer &bytes);
    bool AddCertString(XString &text);
    bool AddCertEncoded(XString &encoded, XString &encoding);
    bool AddCertFile(XString &path);
    bool AddCertChain(ClsCertChain &chain);
    bool AddPfx(ClsPfx &pfx);
    bool AddPfxBinary(DataBuffer &bytes, XString &password);
    bool AddPfxEncoded(XString &encoded, XString &encoding, XString &password);
    bool AddPfxFile(XString &path, XString &password);
    bool AddPemFile(XString &pathOrPem, XString &password);
    bool LoadXml(XString &xml);
    bool LoadXmlFile(XString &path);
    bool SaveXml(XString &path);
    bool GetXml(XString &out);

    bool addCertificate_1(Certificate *cert, LogBase &log);
    bool getXml(XString &out);
    // The vault, or null when none was made yet (never creates one).
    CertMgr *getCertMgr();

private:
    bool addCertBytes(const DataBuffer &bytes, LogBase &log);
    bool decoded(XString &encoded, XString &encoding, DataBuffer &out, LogBase &log);

    CertMgrHolder m_holder;
};
