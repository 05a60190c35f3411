#include "api/ZdPrivateKey.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdPublicKey.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"

using K = ClsPrivateKey;

ZdPrivateKey::ZdPrivateKey() { m_core.attach(K::createNewCls()); }

ZdPrivateKey *ZdPrivateKey::createNew() { return new (std::nothrow) ZdPrivateKey(); }

void ZdPrivateKey::attachImpl(ClsPrivateKey *impl) { m_core.attach(impl); }

void ZdPrivateKey::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Properties ---

int ZdPrivateKey::get_BitLength() { return getValue<&K::get_BitLength>(*this); }
void ZdPrivateKey::get_KeyType(ZdString &out) { getText<&K::get_KeyType>(*this, out); }
const char *ZdPrivateKey::keyType() { return textProperty<&K::get_KeyType>(*this); }
void ZdPrivateKey::get_Pkcs8Cipher(ZdString &out) { getText<&K::get_Pkcs8Cipher>(*this, out); }
const char *ZdPrivateKey::pkcs8Cipher() { return textProperty<&K::get_Pkcs8Cipher>(*this); }
void ZdPrivateKey::put_Pkcs8Cipher(const char *name) { putText<&K::put_Pkcs8Cipher>(*this, name); }

// --- Loading ---

bool ZdPrivateKey::LoadPem(const char *text) { return callFlag<&K::LoadPem>(*this, text); }
bool ZdPrivateKey::LoadXml(const char *xml) { return callFlag<&K::LoadXml>(*this, xml); }
bool ZdPrivateKey::LoadJwk(const char *json) { return callFlag<&K::LoadJwk>(*this, json); }
bool ZdPrivateKey::LoadPemFile(const char *path) { return callFlag<&K::LoadPemFile>(*this, path); }
bool ZdPrivateKey::LoadPkcs1File(const char *path) { return callFlag<&K::LoadPkcs1File>(*this, path); }
bool ZdPrivateKey::LoadPkcs8File(const char *path) { return callFlag<&K::LoadPkcs8File>(*this, path); }
bool ZdPrivateKey::LoadRsaDerFile(const char *path) { return callFlag<&K::LoadRsaDerFile>(*this, path); }
bool ZdPrivateKey::LoadXmlFile(const char *path) { return callFlag<&K::LoadXmlFile>(*this, path); }
bool ZdPrivateKey::LoadPkcs1(ZdByteData &der) { return callFlag<&K::LoadPkcs1>(*this, der); }
bool ZdPrivateKey::LoadPkcs8(ZdByteData &der) { return callFlag<&K::LoadPkcs8>(*this, der); }
bool ZdPrivateKey::LoadRsaDer(ZdByteData &der) { return callFlag<&K::LoadRsaDer>(*this, der); }

bool ZdPrivateKey::LoadPkcs8Encrypted(ZdByteData &der, const char *password)
{
    return callFlag<&K::LoadPkcs8Encrypted>(*this, der, ZdSecretText{password});
}

bool ZdPrivateKey::LoadPvk(ZdByteData &bytes, const char *password)
{
    return callFlag<&K::LoadPvk>(*this, bytes, ZdSecretText{password});
}

bool ZdPrivateKey::LoadEncryptedPem(const char *pem, const char *password)
{
    return callFlag<&K::LoadEncryptedPem>(*this, pem, ZdSecretText{password});
}

bool ZdPrivateKey::LoadEncryptedPemFile(const char *path, const char *password)
{
    return callFlag<&K::LoadEncryptedPemFile>(*this, path, ZdSecretText{password});
}

bool ZdPrivateKey::LoadPkcs8EncryptedFile(const char *path, const char *password)
{
    return callFlag<&K::LoadPkcs8EncryptedFile>(*this, path, ZdSecretText{password});
}

bool ZdPrivateKey::LoadPvkFile(const char *path, const char *password)
{
    return callFlag<&K::LoadPvkFile>(*this, path, ZdSecretText{password});
}

// --- Binary forms ---

bool ZdPrivateKey::GetPkcs1(ZdByteData &out) { return callFlag<&K::GetPkcs1>(*this, out); }
bool ZdPrivateKey::GetPkcs8(ZdByteData &out) { return callFlag<&K::GetPkcs8>(*this, out); }
bool ZdPrivateKey::GetRsaDer(ZdByteData &out) { return callFlag<&K::GetRsaDer>(*this, out); }

bool ZdPrivateKey::GetPkcs8Encrypted(const char *password, ZdByteData &out)
{
    return callFlag<&K::GetPkcs8Encrypted>(*this, ZdSecretText{password}, out);
}

// --- Text forms ---

bool ZdPrivateKey::GetJwk(ZdString &out) { return callText<&K::GetJwk>(*this, out); }
const char *ZdPrivateKey::getJwk() { return textRing<&K::GetJwk>(*this); }
const char *ZdPrivateKey::jwk() { return textRing<&K::GetJwk>(*this); }
bool ZdPrivateKey::GetPkcs1Pem(ZdString &out) { return callText<&K::GetPkcs1Pem>(*this, out); }
const char *ZdPrivateKey::getPkcs1Pem() { return textRing<&K::GetPkcs1Pem>(*this); }
const char *ZdPrivateKey::pkcs1Pem() { return textRing<&K::GetPkcs1Pem>(*this); }
bool ZdPrivateKey::GetPkcs8Pem(ZdString &out) { return callText<&K::GetPkcs8Pem>(*this, out); }
const char *ZdPrivateKey::getPkcs8Pem() { return textRing<&K::GetPkcs8Pem>(*this); }
const char *ZdPrivateKey::pkcs8Pem() { return textRing<&K::GetPkcs8Pem>(*this); }
bool ZdPrivateKey::GetRsaPem(ZdString &out) { return callText<&K::GetRsaPem>(*this, out); }
const char *ZdPrivateKey::getRsaPem() { return textRing<&K::GetRsaPem>(*this); }
const char *ZdPrivateKey::rsaPem() { return textRing<&K::GetRsaPem>(*this); }
bool ZdPrivateKey::GetXml(ZdString &out) { return callText<&K::GetXml>(*this, out); }
const char *ZdPrivateKey::getXml() { return textRing<&K::GetXml>(*this); }
const char *ZdPrivateKey::xml() { return textRing<&K::GetXml>(*this); }

bool ZdPrivateKey::GetPkcs1ENC(const char *encoding, ZdString &out)
{
    return callText<&K::GetPkcs1ENC>(*this, out, encoding);
}
const char *ZdPrivateKey::getPkcs1ENC(const char *encoding) { return textRing<&K::GetPkcs1ENC>(*this, encoding); }
const char *ZdPrivateKey::pkcs1ENC(const char *encoding) { return textRing<&K::GetPkcs1ENC>(*this, encoding); }

bool ZdPrivateKey::GetPkcs8ENC(const char *encoding, ZdString &out)
{
    return callText<&K::GetPkcs8ENC>(*this, out, encoding);
}
const char *ZdPrivateKey::getPkcs8ENC(const char *encoding) { return textRing<&K::GetPkcs8ENC>(*this, encoding); }
const char *ZdPrivateKey::pkcs8ENC(const char *encoding) { return textRing<&K::GetPkcs8ENC>(*this, encoding); }

bool ZdPrivateKey::GetJwkThumbprint(const char *hashAlg, ZdString &out)
{
    return callText<&K::GetJwkThumbprint>(*this, out, hashAlg);
}
const char *ZdPrivateKey::getJwkThumbprint(const char *hashAlg)
{
    return textRing<&K::GetJwkThumbprint>(*this, hashAlg);
}
const char *ZdPrivateKey::jwkThumbprint(const char *hashAlg) { return textRing<&K::GetJwkThumbprint>(*this, hashAlg); }

bool ZdPrivateKey::GetPkcs8EncryptedPem(const char *password, ZdString &out)
{
    return callText<&K::GetPkcs8EncryptedPem>(*this, out, ZdSecretText{password});
}
const char *ZdPrivateKey::getPkcs8EncryptedPem(const char *password)
{
    return textRing<&K::GetPkcs8EncryptedPem>(*this, ZdSecretText{password});
}
const char *ZdPrivateKey::pkcs8EncryptedPem(const char *password)
{
    return textRing<&K::GetPkcs8EncryptedPem>(*this, ZdSecretText{password});
}

bool ZdPrivateKey::GetPkcs8EncryptedENC(const char *encoding, const char *password, ZdString &out)
{
    return callText<&K::GetPkcs8EncryptedENC>(*this, out, encoding, ZdSecretText{password});
}
const char *ZdPrivateKey::getPkcs8EncryptedENC(const char *encoding, const char *password)
{
    return textRing<&K::GetPkcs8EncryptedENC>(*this, encoding, ZdSecretText{password});
}
const char *ZdPrivateKey::pkcs8EncryptedENC(const char *encoding, const char *password)
{
    return textRing<&K::GetPkcs8EncryptedENC>(*this, encoding, ZdSecretText{password});
}

// --- Files ---

bool ZdPrivateKey::SavePemFile(const char *path) { return callFlag<&K::SavePemFile>(*this, path); }
bool ZdPrivateKey::SavePkcs1File(const char *path) { return callFlag<&K::SavePkcs1File>(*this, path); }
bool ZdPrivateKey::SavePkcs8File(const char *path) { return callFlag<&K::SavePkcs8File>(*this, path); }
bool ZdPrivateKey::SavePkcs8PemFile(const char *path) { return callFlag<&K::SavePkcs8PemFile>(*this, path); }
bool ZdPrivateKey::SaveRsaDerFile(const char *path) { return callFlag<&K::SaveRsaDerFile>(*this, path); }
bool ZdPrivateKey::SaveRsaPemFile(const char *path) { return callFlag<&K::SaveRsaPemFile>(*this, path); }
bool ZdPrivateKey::SaveXmlFile(const char *path) { return callFlag<&K::SaveXmlFile>(*this, path); }

bool ZdPrivateKey::SavePkcs8EncryptedFile(const char *password, const char *path)
{
    return callFlag<&K::SavePkcs8EncryptedFile>(*this, ZdSecretText{password}, path);
}

bool ZdPrivateKey::SavePkcs8EncryptedPemFile(const char *password, const char *path)
{
    return callFlag<&K::SavePkcs8EncryptedPemFile>(*this, ZdSecretText{password}, path);
}

ZdPublicKey *ZdPrivateKey::GetPublicKey() { return callNew<ZdPublicKey, &K::GetPublicKey>(*this); }
