#include "api/ZdPublicKey.h"

#include <new>

#include "api/WrapperCalls.h"
#include "pki/keys/ClsPublicKey.h"

using K = ClsPublicKey;

ZdPublicKey::ZdPublicKey() { m_core.attach(K::createNewCls()); }

ZdPublicKey *ZdPublicKey::createNew() { return new (std::nothrow) ZdPublicKey(); }

void ZdPublicKey::attachImpl(ClsPublicKey *impl) { m_core.attach(impl); }

void ZdPublicKey::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Properties ---

int ZdPublicKey::get_BitLength() { return getValue<&K::get_BitLength>(*this); }
void ZdPublicKey::get_KeyType(ZdString &out) { getText<&K::get_KeyType>(*this, out); }
const char *ZdPublicKey::keyType() { return textProperty<&K::get_KeyType>(*this); }

// --- Loading ---

bool ZdPublicKey::LoadBase64(const char *text) { return callFlag<&K::LoadBase64>(*this, text); }
bool ZdPublicKey::LoadFromString(const char *text) { return callFlag<&K::LoadFromString>(*this, text); }
bool ZdPublicKey::LoadOpenSslPem(const char *text) { return callFlag<&K::LoadOpenSslPem>(*this, text); }
bool ZdPublicKey::LoadXml(const char *xml) { return callFlag<&K::LoadXml>(*this, xml); }
bool ZdPublicKey::LoadPkcs1Pem(const char *text) { return callKept<&K::LoadPkcs1Pem>(*this, false, text); }
bool ZdPublicKey::LoadFromFile(const char *path) { return callFlag<&K::LoadFromFile>(*this, path); }
bool ZdPublicKey::LoadOpenSslDerFile(const char *path) { return callFlag<&K::LoadOpenSslDerFile>(*this, path); }
bool ZdPublicKey::LoadOpenSslPemFile(const char *path) { return callFlag<&K::LoadOpenSslPemFile>(*this, path); }
bool ZdPublicKey::LoadRsaDerFile(const char *path) { return callFlag<&K::LoadRsaDerFile>(*this, path); }
bool ZdPublicKey::LoadXmlFile(const char *path) { return callFlag<&K::LoadXmlFile>(*this, path); }
bool ZdPublicKey::LoadFromBinary(ZdByteData &der) { return callFlag<&K::LoadFromBinary>(*this, der); }
bool ZdPublicKey::LoadOpenSslDer(ZdByteData &der) { return callFlag<&K::LoadOpenSslDer>(*this, der); }
bool ZdPublicKey::LoadRsaDer(ZdByteData &der) { return callFlag<&K::LoadRsaDer>(*this, der); }

// --- Binary forms ---

bool ZdPublicKey::GetDer(bool preferPkcs1, ZdByteData &out) { return callFlag<&K::GetDer>(*this, preferPkcs1, out); }
bool ZdPublicKey::GetOpenSslDer(ZdByteData &out) { return callFlag<&K::GetOpenSslDer>(*this, out); }
bool ZdPublicKey::GetRsaDer(ZdByteData &out) { return callFlag<&K::GetRsaDer>(*this, out); }

// --- Text forms ---

bool ZdPublicKey::GetPem(bool preferPkcs1, ZdString &out) { return callText<&K::GetPem>(*this, out, preferPkcs1); }
const char *ZdPublicKey::getPem(bool preferPkcs1) { return textRing<&K::GetPem>(*this, preferPkcs1); }
const char *ZdPublicKey::pem(bool preferPkcs1) { return textRing<&K::GetPem>(*this, preferPkcs1); }

bool ZdPublicKey::GetEncoded(bool preferPkcs1, const char *encoding, ZdString &out)
{
    return callText<&K::GetEncoded>(*this, out, preferPkcs1, encoding);
}
const char *ZdPublicKey::getEncoded(bool preferPkcs1, const char *encoding)
{
    return textRing<&K::GetEncoded>(*this, preferPkcs1, encoding);
}
const char *ZdPublicKey::encoded(bool preferPkcs1, const char *encoding)
{
    return textRing<&K::GetEncoded>(*this, preferPkcs1, encoding);
}

bool ZdPublicKey::GetOpenSslPem(ZdString &out) { return callText<&K::GetOpenSslPem>(*this, out); }
const char *ZdPublicKey::getOpenSslPem() { return textRing<&K::GetOpenSslPem>(*this); }
const char *ZdPublicKey::openSslPem() { return textRing<&K::GetOpenSslPem>(*this); }
bool ZdPublicKey::GetXml(ZdString &out) { return callText<&K::GetXml>(*this, out); }
const char *ZdPublicKey::getXml() { return textRing<&K::GetXml>(*this); }
const char *ZdPublicKey::xml() { return textRing<&K::GetXml>(*this); }
bool ZdPublicKey::GetJwk(ZdString &out) { return callText<&K::GetJwk>(*this, out); }
const char *ZdPublicKey::getJwk() { return textRing<&K::GetJwk>(*this); }
const char *ZdPublicKey::jwk() { return textRing<&K::GetJwk>(*this); }

bool ZdPublicKey::GetPkcs1ENC(const char *encoding, ZdString &out)
{
    return callText<&K::GetPkcs1ENC>(*this, out, encoding);
}
const char *ZdPublicKey::getPkcs1ENC(const char *encoding) { return textRing<&K::GetPkcs1ENC>(*this, encoding); }
const char *ZdPublicKey::pkcs1ENC(const char *encoding) { return textRing<&K::GetPkcs1ENC>(*this, encoding); }

bool ZdPublicKey::GetPkcs8ENC(const char *encoding, ZdString &out)
{
    return callText<&K::GetPkcs8ENC>(*this, out, encoding);
}
const char *ZdPublicKey::getPkcs8ENC(const char *encoding) { return textRing<&K::GetPkcs8ENC>(*this, encoding); }
const char *ZdPublicKey::pkcs8ENC(const char *encoding) { return textRing<&K::GetPkcs8ENC>(*this, encoding); }

bool ZdPublicKey::GetJwkThumbprint(const char *hashAlg, ZdString &out)
{
    return callText<&K::GetJwkThumbprint>(*this, out, hashAlg);
}
const char *ZdPublicKey::getJwkThumbprint(const char *hashAlg) { return textRing<&K::GetJwkThumbprint>(*this, hashAlg); }
const char *ZdPublicKey::jwkThumbprint(const char *hashAlg) { return textRing<&K::GetJwkThumbprint>(*this, hashAlg); }

// --- Files ---

bool ZdPublicKey::SaveDerFile(bool preferPkcs1, const char *path)
{
    return callFlag<&K::SaveDerFile>(*this, preferPkcs1, path);
}
bool ZdPublicKey::SavePemFile(bool preferPkcs1, const char *path)
{
    return callFlag<&K::SavePemFile>(*this, preferPkcs1, path);
}
bool ZdPublicKey::SaveOpenSslDerFile(const char *path) { return callFlag<&K::SaveOpenSslDerFile>(*this, path); }
bool ZdPublicKey::SaveOpenSslPemFile(const char *path) { return callFlag<&K::SaveOpenSslPemFile>(*this, path); }
bool ZdPublicKey::SaveRsaDerFile(const char *path) { return callFlag<&K::SaveRsaDerFile>(*this, path); }
bool ZdPublicKey::SaveXmlFile(const char *path) { return callFlag<&K::SaveXmlFile>(*this, path); }
