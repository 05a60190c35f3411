/*
 * Holds one private key and converts it between DER, PEM, XML and JWK forms, plain or encrypted;
 * PVK can be read too. A loader parses into a local _zdPublicKey and hands it to acceptLoaded,
 * which replaces m_key only when a private key came out, so a failed load keeps the earlier key.
 * The public load, get and save methods open a ClsMethodScope, work through shared helpers and end
 * in finish, which logs the outcome. Encrypted output depends on m_pkcs8Cipher, so the cipher must
 * be chosen before the call.
 */
#include "pki/keys/ClsPrivateKey.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsPem.h"
#include "pki/capi/MsCryptoKey.h"
#include "pki/containers/Pkcs8.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/keys/KeyText.h"
#include "text/ClsMethodScope.h"

ClsPrivateKey::ClsPrivateKey()
{
    m_classId = kClassId;
    // The cipher for encrypted PKCS#8 output until put_Pkcs8Cipher names another.
    m_pkcs8Cipher.setFromUtf8("3des");
}

// Returns its argument unchanged, so a public method can log its outcome and return it in one
// expression. Call it once on each way out, or the log shows no result or two.
bool ClsPrivateKey::finish(bool ok)
{
    logSuccessFailure(ok);
    return ok;
}

// The loaders here change m_key only through this call. The key is taken out of loaded, so the
// caller's object should not be used afterwards.
bool ClsPrivateKey::acceptLoaded(_zdPublicKey &loaded, LogBase &log)
{
    if (!loaded.isPrivateKey()) {
        // A parse can succeed and still yield no private key, so the two cases get separate
        // messages: nothing loaded, or just the public half.
        log.logError(loaded.isEmpty() ? "No key was loaded." : "This is a public key, not a private key.");
        return false;
    }
    m_key.takeKeyFrom(loaded);
    return true;
}

// --- Internal ---

bool ClsPrivateKey::copyKeyTo(_zdPublicKey &out, LogBase &log)
{
    // The lock lasts until the method returns, so another thread that takes it cannot replace
    // m_key during the copy.
    CritSecExitor lock(this);
    return out.copyFromPublicKey(m_key, log);
}

bool ClsPrivateKey::getPkcs1Der(DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    // Marked before the export, so the buffer is already secure when key bytes reach it.
    out.setSecure(true);
    return m_key.toPrivKeyDer(true, out, log);
}

bool ClsPrivateKey::loadAnyDer(const DataBuffer &der, LogBase &log)
{
    CritSecExitor lock(this);
    _zdPublicKey loaded;
    return loaded.loadAnyDer(der, log) && acceptLoaded(loaded, log);
}

// Works on a copy because acceptLoaded takes the key out of its argument, while the caller's key
// is const and must stay whole.
bool ClsPrivateKey::loadFromKey(const _zdPublicKey &key, LogBase &log)
{
    CritSecExitor lock(this);
    _zdPublicKey loaded;
    return loaded.copyFromPublicKey(key, log) && acceptLoaded(loaded, log);
}

bool ClsPrivateKey::loadXmlText(const StringBuffer &xml, LogBase &log)
{
    _zdPublicKey loaded;
    return loaded.loadAnyXml(xml, log) && acceptLoaded(loaded, log);
}

// Differs from the public LoadJwk only in the case of its first letter. This one opens no method
// scope and logs to the caller's log, so other code can use it as a step of a larger operation.
bool ClsPrivateKey::loadJwk(XString &json, LogBase &log)
{
    CritSecExitor lock(this);
    _zdPublicKey loaded;
    return loaded.loadJwk(json.getUtf8Sb(), log) && acceptLoaded(loaded, log);
}

bool ClsPrivateKey::getJwk(XString &out, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer jwk;
    jwk.setSecure(true);
    // Both the working text and the result hold the private members of the key, so both are marked
    // before toJwk fills the first.
    out.setSecure(true);
    return m_key.toJwk(true, jwk, log) && out.setFromSbUtf8(jwk);
}

bool ClsPrivateKey::loadPrivateKey(const DataBuffer &bytes, const XString &password, int format, LogBase &log)
{
    // Only format 3 uses the password. For other values the bytes go to loadAnyDer as they are,
    // and a password passed along has no effect.
    if (format != 3)
        return loadAnyDer(bytes, log);
    CritSecExitor lock(this);
    // The caller's password is const, so a local copy is made that can be marked secure and handed
    // on.
    XString pw;
    pw.setSecure(true);
    pw.copyFromX(password);
    _zdPublicKey loaded;
    return Pkcs8::pkcs8DerToKey(bytes, pw, loaded, log) && acceptLoaded(loaded, log);
}

// Exports the key as PKCS#8 (the false argument) and wraps that under the password with
// encapsulateJks. out is what a private key entry stores as its protected key.
bool ClsPrivateKey::toJksProtectedKey(const XString &password, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer der;
    der.setSecure(true);
    if (!m_key.toPrivKeyDer(false, der, log)) {
        log.logError("Failed to get PKCS8 bytes.");
        return false;
    }
    XString pw;
    pw.setSecure(true);
    pw.copyFromX(password);
    return Pkcs8::encapsulateJks(der, pw, out, log);
}

bool ClsPrivateKey::loadAnyDerPw(const DataBuffer &der, XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    // Marks the caller's own object, not a copy, so the password stays marked after the call.
    password.setSecure(true);
    _zdPublicKey loaded;
    return loaded.loadAnyDerPw(der, password, log) && acceptLoaded(loaded, log);
}

bool ClsPrivateKey::getEncryptedPkcs8(XString &password, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    int cipherId = 0, keyBits = 0, ivLen = 0;
    out.setSecure(true);
    // The order matters: the first call turns the cipher name into the id, key size and IV length
    // that the second one uses. A name it rejects ends the method before anything is encrypted.
    return _zdPublicKey::pkcs8EncryptionParams(m_pkcs8Cipher.getUtf8(), cipherId, keyBits, ivLen, log) &&
           m_key.toEncryptedPkcs8Der(password, cipherId, keyBits, ivLen, out, log);
}

bool ClsPrivateKey::getEncryptedPkcs8Pem(XString &password, StringBuffer &out, LogBase &log)
{
    // The PEM twin of getEncryptedPkcs8; a change in how the cipher is chosen belongs in both.
    CritSecExitor lock(this);
    int cipherId = 0, keyBits = 0, ivLen = 0;
    return _zdPublicKey::pkcs8EncryptionParams(m_pkcs8Cipher.getUtf8(), cipherId, keyBits, ivLen, log) &&
           m_key.toEncryptedPkcs8Pem(password, cipherId, keyBits, ivLen, out, log);
}

// --- Properties ---

int32_t ClsPrivateKey::get_BitLength()
{
    CritSecExitor lock(this);
    return int32_t(m_key.getBitLength());
}

void ClsPrivateKey::get_KeyType(XString &out)
{
    CritSecExitor lock(this);
    out.setFromUtf8(keytext::keyType(m_key));
}

void ClsPrivateKey::get_Pkcs8Cipher(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_pkcs8Cipher);
}

void ClsPrivateKey::put_Pkcs8Cipher(XString &name)
{
    // The name is stored unchecked. A wrong one shows up later, when an encrypted export asks
    // pkcs8EncryptionParams for its settings.
    CritSecExitor lock(this);
    m_pkcs8Cipher.copyFromX(name);
}

// --- Loading ---

bool ClsPrivateKey::loadDerMethod(const char *name, DataBuffer &der)
{
    // The name serves only the scope; it does not affect how the bytes are parsed.
    ClsMethodScope scope(*this, name);
    return finish(loadAnyDer(der, log()));
}

// These three share one path and accept the same input: the method name does not restrict which
// DER form is loaded.
bool ClsPrivateKey::LoadPkcs1(DataBuffer &der) { return loadDerMethod("LoadPkcs1", der); }
bool ClsPrivateKey::LoadPkcs8(DataBuffer &der) { return loadDerMethod("LoadPkcs8", der); }
bool ClsPrivateKey::LoadRsaDer(DataBuffer &der) { return loadDerMethod("LoadRsaDer", der); }

bool ClsPrivateKey::LoadXml(XString &xml)
{
    ClsMethodScope scope(*this, "LoadXml");
    return finish(loadXmlText(xml.getUtf8Sb(), log()));
}

bool ClsPrivateKey::LoadJwk(XString &json)
{
    ClsMethodScope scope(*this, "LoadJwk");
    return finish(loadJwk(json, log()));
}

// Common body of the file loaders. With xml false the bytes go to the DER loader; with xml true
// they are first copied into a text buffer for the XML parser.
bool ClsPrivateKey::loadFileMethod(const char *name, XString &path, bool xml)
{
    ClsMethodScope scope(*this, name);
    log().logData("path", path.getUtf8());
    DataBuffer bytes;
    // The file holds key material, so the buffer is marked before it is filled.
    bytes.setSecure(true);
    if (!bytes.loadFileX(path, log()))
        return finish(false);
    if (!xml)
        return finish(loadAnyDer(bytes, log()));
    StringBuffer text;
    text.setSecure(true);
    text.appendN(bytes.getData(), bytes.getSize());
    return finish(loadXmlText(text, log()));
}

bool ClsPrivateKey::LoadPkcs1File(XString &path) { return loadFileMethod("LoadPkcs1File", path, false); }
bool ClsPrivateKey::LoadPkcs8File(XString &path) { return loadFileMethod("LoadPkcs8File", path, false); }
bool ClsPrivateKey::LoadRsaDerFile(XString &path) { return loadFileMethod("LoadRsaDerFile", path, false); }
bool ClsPrivateKey::LoadXmlFile(XString &path) { return loadFileMethod("LoadXmlFile", path, true); }

bool ClsPrivateKey::loadPemText(const char *text, XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    password.setSecure(true);
    // Receives the first key found in the text; m_key is touched only after acceptLoaded has seen
    // that it is private.
    _zdPublicKey loaded;
    return ClsPem::loadFirstKey(text, password, true, loaded, log) && acceptLoaded(loaded, log);
}

// A null path means that textOrPath is the PEM text itself. Otherwise the text is read from path
// and textOrPath is not used, which is why the file methods can pass the same object for both.
bool ClsPrivateKey::loadPemMethod(const char *name, XString *path, XString &textOrPath, XString &password)
{
    ClsMethodScope scope(*this, name);
    password.setSecure(true);
    if (!path)
        return finish(loadPemText(textOrPath.getUtf8(), password, log()));
    log().logData("path", path->getUtf8());
    StringBuffer text;
    text.setSecure(true);
    return finish(text.loadFileUtf8(*path, &log()) && loadPemText(text.getString(), password, log()));
}

bool ClsPrivateKey::LoadPem(XString &text)
{
    // The helper takes the password by reference and marks it secure, so a named local is needed
    // even where the method has no password to offer.
    XString none;
    return loadPemMethod("LoadPem", nullptr, text, none);
}
bool ClsPrivateKey::LoadPemFile(XString &path)
{
    XString none;
    return loadPemMethod("LoadPemFile", &path, path, none);
}
bool ClsPrivateKey::LoadEncryptedPem(XString &text, XString &password)
{
    return loadPemMethod("LoadEncryptedPem", nullptr, text, password);
}
bool ClsPrivateKey::LoadEncryptedPemFile(XString &path, XString &password)
{
    return loadPemMethod("LoadEncryptedPemFile", &path, path, password);
}
bool ClsPrivateKey::LoadPkcs8Encrypted(DataBuffer &der, XString &password)
{
    ClsMethodScope scope(*this, "LoadPkcs8Encrypted");
    return finish(loadAnyDerPw(der, password, log()));
}
bool ClsPrivateKey::LoadPkcs8EncryptedFile(XString &path, XString &password)
{
    ClsMethodScope scope(*this, "LoadPkcs8EncryptedFile");
    log().logData("path", path.getUtf8());
    DataBuffer bytes;
    bytes.setSecure(true);
    // The parse runs only if the file could be read, so a missing file leaves the current key in
    // place.
    return finish(bytes.loadFileX(path, log()) && loadAnyDerPw(bytes, password, log()));
}
// Works in two steps: importPvk unpacks the key into DER, using the password, and the ordinary DER
// loader takes it from there. The export flag is an output that importPvk requires; it has no
// influence on the load.
bool ClsPrivateKey::loadPvk(const DataBuffer &pvk, XString &password, LogBase &log)
{
    DataBuffer der;
    bool notExportable = false;
    return MsCryptoKey::importPvk(pvk, password, der, notExportable, log) && loadAnyDer(der, log);
}
bool ClsPrivateKey::LoadPvk(DataBuffer &bytes, XString &password)
{
    ClsMethodScope scope(*this, "LoadPvk");
    password.setSecure(true);
    return finish(loadPvk(bytes, password, log()));
}
bool ClsPrivateKey::LoadPvkFile(XString &path, XString &password)
{
    ClsMethodScope scope(*this, "LoadPvkFile");
    password.setSecure(true);
    log().logData("path", path.getUtf8());
    DataBuffer bytes;
    bytes.setSecure(true);
    return finish(bytes.loadFileX(path, log()) && loadPvk(bytes, password, log()));
}

// --- Writing ---

bool ClsPrivateKey::getDerMethod(const char *name, bool traditional, DataBuffer &out)
{
    // traditional chooses the form: true gives the PKCS#1 style, false gives PKCS#8.
    ClsMethodScope scope(*this, name);
    out.setSecure(true);
    return finish(m_key.toPrivKeyDer(traditional, out, log()));
}

// GetPkcs1 and GetRsaDer pass the same flag and so return the same bytes; only the logged name
// differs.
bool ClsPrivateKey::GetPkcs1(DataBuffer &out) { return getDerMethod("GetPkcs1", true, out); }
bool ClsPrivateKey::GetPkcs8(DataBuffer &out) { return getDerMethod("GetPkcs8", false, out); }
bool ClsPrivateKey::GetRsaDer(DataBuffer &out) { return getDerMethod("GetRsaDer", true, out); }

bool ClsPrivateKey::getPemMethod(const char *name, bool traditional, XString &out)
{
    ClsMethodScope scope(*this, name);
    StringBuffer pem;
    pem.setSecure(true);
    out.setSecure(true);
    // The text reaches out only after a successful export, so a failure does not put partial PEM
    // there.
    return finish(m_key.toPrivateKeyPem(traditional, pem, log()) && out.setFromSbUtf8(pem));
}

bool ClsPrivateKey::GetPkcs1Pem(XString &out) { return getPemMethod("GetPkcs1Pem", true, out); }
bool ClsPrivateKey::GetPkcs8Pem(XString &out) { return getPemMethod("GetPkcs8Pem", false, out); }
bool ClsPrivateKey::GetRsaPem(XString &out) { return getPemMethod("GetRsaPem", true, out); }

bool ClsPrivateKey::GetXml(XString &out)
{
    ClsMethodScope scope(*this, "GetXml");
    StringBuffer xml;
    out.setSecure(true);
    return finish(m_key.toPrivKeyXml(xml, log()) && out.setFromSbUtf8(xml));
}

bool ClsPrivateKey::GetJwk(XString &out)
{
    ClsMethodScope scope(*this, "GetJwk");
    // Calls the internal getJwk, which differs only in the case of its first letter, takes the
    // lock and marks out as secure.
    return finish(getJwk(out, log()));
}

bool ClsPrivateKey::getEncMethod(const char *name, bool traditional, XString &encoding, XString &out)
{
    ClsMethodScope scope(*this, name);
    DataBuffer der;
    // The key passes through three buffers on its way: DER, encoded text and the caller's string.
    // Each is marked before it is filled.
    der.setSecure(true);
    StringBuffer text;
    text.setSecure(true);
    out.setSecure(true);
    // Each step needs the one before it, and && stops the chain at the first failure, for example
    // at an encoding that encodeDer refuses.
    return finish(m_key.toPrivKeyDer(traditional, der, log()) &&
                  keytext::encodeDer(der, encoding.getUtf8(), text, log()) && out.setFromSbUtf8(text));
}

bool ClsPrivateKey::GetPkcs1ENC(XString &encoding, XString &out)
{
    return getEncMethod("GetPkcs1ENC", true, encoding, out);
}
bool ClsPrivateKey::GetPkcs8ENC(XString &encoding, XString &out)
{
    return getEncMethod("GetPkcs8ENC", false, encoding, out);
}

bool ClsPrivateKey::GetJwkThumbprint(XString &hashAlg, XString &out)
{
    // A JWK thumbprint is a hash over public members of the key, so the result identifies the key
    // without revealing it.
    ClsMethodScope scope(*this, "GetJwkThumbprint");
    StringBuffer thumbprint;
    return finish(m_key.getJwkThumbprint(hashAlg.getUtf8(), thumbprint, log()) && out.setFromSbUtf8(thumbprint));
}

bool ClsPrivateKey::GetPkcs8Encrypted(XString &password, DataBuffer &out)
{
    ClsMethodScope scope(*this, "GetPkcs8Encrypted");
    password.setSecure(true);
    // The cipher is not a parameter: getEncryptedPkcs8 takes it from m_pkcs8Cipher at the moment
    // of the call.
    return finish(getEncryptedPkcs8(password, out, log()));
}
bool ClsPrivateKey::GetPkcs8EncryptedPem(XString &password, XString &out)
{
    ClsMethodScope scope(*this, "GetPkcs8EncryptedPem");
    password.setSecure(true);
    out.setSecure(true);
    StringBuffer pem;
    return finish(getEncryptedPkcs8Pem(password, pem, log()) && out.setFromSbUtf8(pem));
}
bool ClsPrivateKey::GetPkcs8EncryptedENC(XString &encoding, XString &password, XString &out)
{
    ClsMethodScope scope(*this, "GetPkcs8EncryptedENC");
    out.setSecure(true);
    DataBuffer der;
    StringBuffer text;
    return finish(getEncryptedPkcs8(password, der, log()) &&
                  keytext::encodeDer(der, encoding.getUtf8(), text, log()) && out.setFromSbUtf8(text));
}
// The password comes first and the path second, the reverse of LoadPkcs8EncryptedFile. Both are
// XString, so swapped arguments would compile, and the password would then be logged as the path
// and used as the file name.
bool ClsPrivateKey::SavePkcs8EncryptedFile(XString &password, XString &path)
{
    ClsMethodScope scope(*this, "SavePkcs8EncryptedFile");
    password.setSecure(true);
    log().logData("path", path.getUtf8());
    DataBuffer der;
    return finish(getEncryptedPkcs8(password, der, log()) && der.saveToFile(path.getUtf8(), &log()));
}
// Takes password before path, like SavePkcs8EncryptedFile.
bool ClsPrivateKey::SavePkcs8EncryptedPemFile(XString &password, XString &path)
{
    ClsMethodScope scope(*this, "SavePkcs8EncryptedPemFile");
    password.setSecure(true);
    log().logData("path", path.getUtf8());
    StringBuffer pem;
    return finish(getEncryptedPkcs8Pem(password, pem, log()) && pem.saveToFile(path.getUtf8(), &log()));
}

bool ClsPrivateKey::saveDerMethod(const char *name, bool traditional, XString &path)
{
    ClsMethodScope scope(*this, name);
    log().logData("path", path.getUtf8());
    DataBuffer der;
    der.setSecure(true);
    // The file is opened only after the export has succeeded, so an empty or unexportable key does
    // not overwrite an existing file.
    return finish(m_key.toPrivKeyDer(traditional, der, log()) && der.saveToFile(path.getUtf8(), &log()));
}

// The PEM counterpart of saveDerMethod, with the same meaning of traditional and the same order of
// export before writing.
bool ClsPrivateKey::savePemMethod(const char *name, bool traditional, XString &path)
{
    ClsMethodScope scope(*this, name);
    log().logData("path", path.getUtf8());
    StringBuffer pem;
    pem.setSecure(true);
    return finish(m_key.toPrivateKeyPem(traditional, pem, log()) && pem.saveToFile(path.getUtf8(), &log()));
}

// Writes PKCS#8, exactly as SavePkcs8PemFile does; SaveRsaPemFile is the one that writes the
// traditional form.
bool ClsPrivateKey::SavePemFile(XString &path) { return savePemMethod("SavePemFile", false, path); }
bool ClsPrivateKey::SavePkcs1File(XString &path) { return saveDerMethod("SavePkcs1File", true, path); }
bool ClsPrivateKey::SavePkcs8File(XString &path) { return saveDerMethod("SavePkcs8File", false, path); }
bool ClsPrivateKey::SavePkcs8PemFile(XString &path) { return savePemMethod("SavePkcs8PemFile", false, path); }
bool ClsPrivateKey::SaveRsaDerFile(XString &path) { return saveDerMethod("SaveRsaDerFile", true, path); }
bool ClsPrivateKey::SaveRsaPemFile(XString &path) { return savePemMethod("SaveRsaPemFile", true, path); }

bool ClsPrivateKey::SaveXmlFile(XString &path)
{
    ClsMethodScope scope(*this, "SaveXmlFile");
    log().logData("path", path.getUtf8());
    StringBuffer xml;
    xml.setSecure(true);
    return finish(m_key.toPrivKeyXml(xml, log()) && xml.saveToFile(path.getUtf8(), &log()));
}

// Returns a new object that the caller must release, or null. The result of finish is dropped on
// each path because the method returns a pointer, not a success flag.
ClsPublicKey *ClsPrivateKey::GetPublicKey()
{
    ClsMethodScope scope(*this, "GetPublicKey");
    // Checked first so that an object without a key reports that cause, rather than a failure
    // inside loadFromKey.
    if (!m_key.isPrivateKey()) {
        log().logError("No private key is loaded.");
        finish(false);
        return nullptr;
    }
    ClsPublicKey *pub = ClsPublicKey::createNewCls();
    // The new object is not yet in the caller's hands, so a failed load must release it here or it
    // would leak.
    if (!pub || !pub->loadFromKey(m_key, log())) {
        ClsBase::releaseIfValid(pub);
        finish(false);
        return nullptr;
    }
    finish(true);
    return pub;
}
