// A key container's keys in and out: the private key as PKCS#1 DER or key
// XML, the public key as PKCS#1 DER, and both kinds of key from key XML.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/capi/KeyContainer.h"
#include "pki/capi/MsCryptoKey.h"

using namespace capi;

bool KeyContainer::kcExportPrivateKeyToDER(bool bExchangeKey, DataBuffer &der, bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "kcExportPrivateKeyToDER");
    der.setSecure(true);
    log.logDataLong("bExchangeKey", bExchangeKey ? 1 : 0);
    notExportable = false;
    der.secureClear();
    if (!getKey(bExchangeKey, log)) {
        log.logError(bExchangeKey ? "Failed to access private key (1)" : "Failed to access private key (2)");
        return false;
    }
    const bool ok = MsCryptoKey::cryptoKeyExport(slot(bExchangeKey), der, notExportable, log);
    if (!ok)
        log.logError("(warning) Cannot export private key.");
    if (log.m_verboseLogging)
        log.logDataLong("privateKeySizeInBytes", int32_t(der.getSize()));
    return ok;
}

bool KeyContainer::exportPrivateKeyXml(bool bExchange, XString &xml, bool &notExportable, LogBase &log)
{
    xml.clear();
    if (!getKey(bExchange, log))
        return false;
    StringBuffer text;
    text.setSecure(true);
    if (!MsCryptoKey::exportPrivateKeyXml(slot(bExchange), text, notExportable, log))
        return false;
    xml.setSecure(true);
    return xml.setFromSbUtf8(text);
}

bool KeyContainer::exportPublicKeyDer(bool bExchange, DataBuffer &der, LogBase &log)
{
    der.clearData();
    return getKey(bExchange, log) && MsCryptoKey::exportPublicKeyDer(slot(bExchange), der, log);
}

bool KeyContainer::importPublicKeyXml(bool bExchange, XString &xml, LogBase &log)
{
    StringBuffer text;
    text.append(xml.getAnsi());
    HCRYPTKEY key = 0;
    uint32_t bits = 0;
    if (!MsCryptoKey::importPublicKeyXml(m_hProv, bExchange, text, log, &key, &bits))
        return false;
    replaceKey(bExchange, key);
    return true;
}

bool KeyContainer::ImportPrivateKeyXml(bool bExchange, XString &xml, LogBase &log)
{
    LogContextExitor ctx(log, "ImportPrivateKeyXml");
    xml.setSecure(true);
    HCRYPTKEY key = 0;
    uint32_t bits = 0;
    if (!MsCryptoKey::msCryptoKey_import(m_hProv, bExchange, xml.getUtf8Sb(), log, &key, &bits))
        return false;
    replaceKey(bExchange, key);
    return true;
}
