#include "pki/keys/ClsPublicKey.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/keys/KeyText.h"
#include "text/ClsMethodScope.h"
#include "text/coding/ContentCoding.h"

ClsPublicKey::ClsPublicKey()
{
    m_classId = kClassId;
}

bool ClsPublicKey::finish(bool ok)
{
    logSuccessFailure(ok);
    return ok;
}

bool ClsPublicKey::acceptLoaded(_zdPublicKey &loaded, LogBase &log)
{
    // Only the public part is kept, whatever the form carried.
    DataBuffer spki;
    _zdPublicKey pub;
    if (!loaded.toPubKeyDer(false, spki, log) || !pub.loadAnyDer(spki, log))
        return false;
    m_key.takeKeyFrom(pub);
    return true;
}

// --- Internal ---

bool ClsPublicKey::getKeyDer(DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    return m_key.toPubKeyDer(true, out, log);
}

bool ClsPublicKey::loadAnyDer(const DataBuffer &der, LogBase &log)
{
    CritSecExitor lock(this);
    _zdPublicKey loaded;
    return loaded.loadAnyDer(der, log) && acceptLoaded(loaded, log);
}

bool ClsPublicKey::loadFromKey(const _zdPublicKey &key, LogBase &log)
{
    CritSecExitor lock(this);
    _zdPublicKey copy;
    return copy.copyFromPublicKey(key, log) && !copy.isEmpty() && acceptLoaded(copy, log);
}

int32_t ClsPublicKey::get_BitLength()
{
    CritSecExitor lock(this);
    return int32_t(m_key.getBitLength());
}

void ClsPublicKey::get_KeyType(XString &out)
{
    CritSecExitor lock(this);
    out.setFromUtf8(keytext::keyType(m_key));
}

// --- Loading ---

bool ClsPublicKey::loadText(const StringBuffer &text, LogBase &log)
{
    const char *p = keytext::skipBlanks(text.getString());
    _zdPublicKey loaded;
    bool ok = false;
    if (*p == '<') {
        ok = loaded.loadAnyXml(text, log);
    } else if (*p == '{') {
        ok = loaded.loadJwk(text, log);
    } else if (StringBuffer(p).beginsWith("-----BEGIN ") || StringBuffer(p).beginsWith("ssh-") || StringBuffer(p).beginsWith("ecdsa-") ||
               StringBuffer(p).beginsWith("---- BEGIN SSH2")) {
        ok = loaded.loadPem(false, p, log);
    } else {
        DataBuffer der;
        ok = ContentCoding::decodeBase64ToDb(p, uint32_t(text.getSize() - (p - text.getString())), der) &&
             der.getSize() && loaded.loadAnyDer(der, log);
    }
    return ok && acceptLoaded(loaded, log);
}

bool ClsPublicKey::loadBytes(const DataBuffer &bytes, LogBase &log)
{
    // DER starts with a SEQUENCE tag; anything else is one of the text forms.
    if (bytes.getSize() && bytes.getData()[0] == 0x30) {
        _zdPublicKey loaded;
        return loaded.loadAnyDer(bytes, log) && acceptLoaded(loaded, log);
    }
    StringBuffer text;
    text.appendN(bytes.getData(), bytes.getSize());
    return loadText(text, log);
}

bool ClsPublicKey::LoadBase64(XString &text)
{
    ClsMethodScope scope(*this, "LoadBase64");
    DataBuffer der;
    const StringBuffer &b64 = text.getUtf8Sb();
    return finish(ContentCoding::decodeBase64ToDb(b64.getString(), b64.getSize(), der) && loadAnyDer(der, log()));
}

bool ClsPublicKey::LoadFromString(XString &text)
{
    ClsMethodScope scope(*this, "LoadFromString");
    return finish(loadText(text.getUtf8Sb(), log()));
}

bool ClsPublicKey::LoadXml(XString &xml)
{
    ClsMethodScope scope(*this, "LoadXml");
    _zdPublicKey loaded;
    return finish(loaded.loadAnyXml(xml.getUtf8Sb(), log()) && acceptLoaded(loaded, log()));
}

bool ClsPublicKey::loadDerMethod(const char *name, DataBuffer &der)
{
    ClsMethodScope scope(*this, name);
    return finish(loadAnyDer(der, log()));
}

bool ClsPublicKey::LoadFromBinary(DataBuffer &der) { return loadDerMethod("LoadFromBinary", der); }
bool ClsPublicKey::LoadOpenSslDer(DataBuffer &der) { return loadDerMethod("LoadOpenSslDer", der); }
bool ClsPublicKey::LoadRsaDer(DataBuffer &der) { return loadDerMethod("LoadRsaDer", der); }

bool ClsPublicKey::loadFileMethod(const char *name, XString &path)
{
    ClsMethodScope scope(*this, name);
    log().logData("path", path.getUtf8());
    DataBuffer bytes;
    return finish(bytes.loadFileX(path, log()) && loadBytes(bytes, log()));
}

bool ClsPublicKey::LoadFromFile(XString &path) { return loadFileMethod("LoadFromFile", path); }
bool ClsPublicKey::LoadOpenSslDerFile(XString &path) { return loadFileMethod("LoadOpenSslDerFile", path); }
bool ClsPublicKey::LoadRsaDerFile(XString &path) { return loadFileMethod("LoadRsaDerFile", path); }
bool ClsPublicKey::LoadXmlFile(XString &path) { return loadFileMethod("LoadXmlFile", path); }

bool ClsPublicKey::loadPemMethod(const char *name, XString &text)
{
    ClsMethodScope scope(*this, name);
    _zdPublicKey loaded;
    return finish(loaded.loadPem(false, text.getUtf8(), log()) && acceptLoaded(loaded, log()));
}

bool ClsPublicKey::LoadOpenSslPem(XString &text) { return loadPemMethod("LoadOpenSslPem", text); }
bool ClsPublicKey::LoadPkcs1Pem(XString &text) { return loadPemMethod("LoadPkcs1Pem", text); }

bool ClsPublicKey::LoadOpenSslPemFile(XString &path)
{
    ClsMethodScope scope(*this, "LoadOpenSslPemFile");
    log().logData("path", path.getUtf8());
    StringBuffer text;
    _zdPublicKey loaded;
    return finish(text.loadFileUtf8(path, &log()) && loaded.loadPem(false, text.getString(), log()) &&
                  acceptLoaded(loaded, log()));
}

// --- Writing ---

bool ClsPublicKey::getDerMethod(const char *name, bool pkcs1, DataBuffer &out)
{
    ClsMethodScope scope(*this, name);
    return finish(m_key.toPubKeyDer(pkcs1, out, log()));
}

bool ClsPublicKey::GetDer(bool preferPkcs1, DataBuffer &out) { return getDerMethod("GetDer", preferPkcs1, out); }
bool ClsPublicKey::GetOpenSslDer(DataBuffer &out) { return getDerMethod("GetOpenSslDer", false, out); }
bool ClsPublicKey::GetRsaDer(DataBuffer &out) { return getDerMethod("GetRsaDer", true, out); }

bool ClsPublicKey::getPemMethod(const char *name, bool pkcs1, XString &out)
{
    ClsMethodScope scope(*this, name);
    StringBuffer pem;
    return finish(m_key.toPublicKeyPem(pkcs1, pem, log()) && out.setFromSbUtf8(pem));
}

bool ClsPublicKey::GetPem(bool preferPkcs1, XString &out) { return getPemMethod("GetPem", preferPkcs1, out); }
bool ClsPublicKey::GetOpenSslPem(XString &out) { return getPemMethod("GetOpenSslPem", false, out); }

bool ClsPublicKey::getEncMethod(const char *name, bool pkcs1, XString &encoding, XString &out)
{
    ClsMethodScope scope(*this, name);
    DataBuffer der;
    StringBuffer text;
    return finish(m_key.toPubKeyDer(pkcs1, der, log()) && keytext::encodeDer(der, encoding.getUtf8(), text, log()) &&
                  out.setFromSbUtf8(text));
}

bool ClsPublicKey::GetEncoded(bool preferPkcs1, XString &encoding, XString &out)
{
    return getEncMethod("GetEncoded", preferPkcs1, encoding, out);
}
bool ClsPublicKey::GetPkcs1ENC(XString &encoding, XString &out) { return getEncMethod("GetPkcs1ENC", true, encoding, out); }
bool ClsPublicKey::GetPkcs8ENC(XString &encoding, XString &out)
{
    return getEncMethod("GetPkcs8ENC", false, encoding, out);
}

bool ClsPublicKey::GetXml(XString &out)
{
    ClsMethodScope scope(*this, "GetXml");
    StringBuffer xml;
    return finish(m_key.toPubKeyXml(xml, log()) && out.setFromSbUtf8(xml));
}

bool ClsPublicKey::GetJwk(XString &out)
{
    ClsMethodScope scope(*this, "GetJwk");
    StringBuffer jwk;
    return finish(m_key.toJwk(false, jwk, log()) && out.setFromSbUtf8(jwk));
}

bool ClsPublicKey::GetJwkThumbprint(XString &hashAlg, XString &out)
{
    ClsMethodScope scope(*this, "GetJwkThumbprint");
    StringBuffer thumbprint;
    return finish(m_key.getJwkThumbprint(hashAlg.getUtf8(), thumbprint, log()) && out.setFromSbUtf8(thumbprint));
}

bool ClsPublicKey::saveDerMethod(const char *name, bool pkcs1, XString &path)
{
    ClsMethodScope scope(*this, name);
    log().logData("path", path.getUtf8());
    DataBuffer der;
    return finish(m_key.toPubKeyDer(pkcs1, der, log()) && der.saveToFile(path.getUtf8(), &log()));
}

bool ClsPublicKey::savePemMethod(const char *name, bool pkcs1, XString &path)
{
    ClsMethodScope scope(*this, name);
    log().logData("path", path.getUtf8());
    StringBuffer pem;
    return finish(m_key.toPublicKeyPem(pkcs1, pem, log()) && pem.saveToFile(path.getUtf8(), &log()));
}

bool ClsPublicKey::SaveDerFile(bool preferPkcs1, XString &path) { return saveDerMethod("SaveDerFile", preferPkcs1, path); }
bool ClsPublicKey::SavePemFile(bool preferPkcs1, XString &path) { return savePemMethod("SavePemFile", preferPkcs1, path); }
bool ClsPublicKey::SaveOpenSslDerFile(XString &path) { return saveDerMethod("SaveOpenSslDerFile", false, path); }
bool ClsPublicKey::SaveOpenSslPemFile(XString &path) { return savePemMethod("SaveOpenSslPemFile", false, path); }
bool ClsPublicKey::SaveRsaDerFile(XString &path) { return saveDerMethod("SaveRsaDerFile", true, path); }

bool ClsPublicKey::SaveXmlFile(XString &path)
{
    ClsMethodScope scope(*this, "SaveXmlFile");
    log().logData("path", path.getUtf8());
    StringBuffer xml;
    return finish(m_key.toPubKeyXml(xml, log()) && xml.saveToFile(path.getUtf8(), &log()));
}
