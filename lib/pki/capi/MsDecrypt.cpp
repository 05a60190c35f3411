// Enveloped data opened through CryptoAPI: the one-call CryptDecryptMessage
// over both MY stores, else step by step over the current user's MY store
// for recipient 0.
#include <memory>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/capi/CertificateStore.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

using namespace capi;

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

HCERTSTORE openMy(const char *context, const char *info, DWORD location, LogBase &log)
{
    LogContextExitor ctx(log, context);
    if (log.m_verboseLogging)
        log.logInfo(info);
    HCERTSTORE s = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location | CERT_STORE_READONLY_FLAG, L"MY");
    if (!s)
        log.logLastWindowsError();
    return s;
}

// The message handle and the buffers of the step-by-step path, released on every way out.
struct AltSession {
    HCRYPTMSG msg = nullptr;
    ~AltSession()
    {
        if (msg)
            CryptMsgClose(msg);
    }
};

bool failWith(const char *error, LogBase &log)
{
    log.logLastWindowsError();
    log.logError(error);
    return false;
}

// Two-call CryptMsgGetParam into buf; firstError/secondError for the size and the read.
bool getParam(HCRYPTMSG msg, DWORD type, std::vector<BYTE> &buf, const char *firstError, const char *secondError,
              LogBase &log)
{
    DWORD size = 0;
    if (!CryptMsgGetParam(msg, type, 0, nullptr, &size))
        return failWith(firstError, log);
    buf.assign(size, 0);
    if (size && !CryptMsgGetParam(msg, type, 0, buf.data(), &size))
        return failWith(secondError, log);
    buf.resize(size);
    return true;
}

} // namespace

bool _zdMsCrypto::msDecrypt(DataBuffer &der, DataBuffer &out, CertificateHolder **outCert, LogBase &log)
{
    LogContextExitor ctx(log, "msDecrypt");
    if (msDecryptInner(der, out, outCert, log))
        return true;
    out.clearData();
    return msDecryptInnerAlt(der, out, outCert, log);
}

bool _zdMsCrypto::msDecryptInner(DataBuffer &der, DataBuffer &out, CertificateHolder **outCert, LogBase &log)
{
    LogContextExitor ctx(log, "msDecryptInner");
    out.clearData();
    if (outCert)
        *outCert = nullptr;
    HCERTSTORE user = openMy("CertOpenStoreCU", "Opening current-user cert store...", CERT_SYSTEM_STORE_CURRENT_USER, log);
    HCERTSTORE machine =
        openMy("CertOpenStoreLM", "Opening local machine cert store...", CERT_SYSTEM_STORE_LOCAL_MACHINE, log);
    if (!user && !machine) {
        log.logLastWindowsError();
        log.logError("Failed to open Windows certificate stores.");
        return false;
    }
    HCERTSTORE stores[2];
    DWORD n = 0;
    for (HCERTSTORE s : {user, machine})
        if (s)
            stores[n++] = s;
    CRYPT_DECRYPT_MESSAGE_PARA para{sizeof(CRYPT_DECRYPT_MESSAGE_PARA), kEncoding, n, stores};
    DWORD size = der.getSize() + 2048;
    bool ok = out.ensureBuffer(size + 32);
    if (!ok)
        log.logError("Out of memory.");
    PCCERT_CONTEXT recipient = nullptr;
    if (ok) {
        LogContextExitor dc(log, "CryptDecryptMessage2");
        if (log.m_verboseLogging)
            log.logInfo("CryptDecryptMessage to decrypt...");
        ok = CryptDecryptMessage(&para, der.getData(), der.getSize(), out.getData(), &size,
                                 outCert ? &recipient : nullptr);
        if (log.m_verboseLogging)
            log.logDataLong("CryptDecryptMessage_decryptedSize", int32_t(ok ? size : 0));
        if (ok) {
            out.setSize(size);
        } else {
            log.logLastWindowsError();
            log.logError("cryptoAPI decrypt failed (2)");
        }
    }
    if (recipient && outCert) {
        LogNull discard;
        Certificate *cert = Certificate::createFromMsContext(recipient, false, discard);
        *outCert = cert ? CertificateHolder::createFromCert(cert, discard) : nullptr;
    }
    for (DWORD i = 0; i < n; ++i)
        CertCloseStore(stores[i], 0);
    return ok;
}

bool _zdMsCrypto::msDecryptInnerAlt(DataBuffer &der, DataBuffer &out, CertificateHolder **, LogBase &log)
{
    LogContextExitor ctx(log, "msDecryptInnerAlt");
    if (log.m_verboseLogging)
        log.logInfo("Trying alternative MS Crypto methods for decrypting...");
    out.clearData();
    AltSession s;
    s.msg = CryptMsgOpenToDecode(kEncoding, 0, 0, 0, nullptr, nullptr);
    if (!s.msg)
        return failWith("CryptMsgOpenToDecode failed.", log);
    if (!CryptMsgUpdate(s.msg, der.getData(), der.getSize(), TRUE))
        return failWith("CryptMsgOpenToDecode failed.", log);
    DWORD type = 0, size = sizeof type;
    if (!CryptMsgGetParam(s.msg, CMSG_TYPE_PARAM, 0, &type, &size))
        return failWith("CryptMsgGetParam CMSG_TYPE_PARAM failed.", log);
    if (type != CMSG_ENVELOPED) {
        log.logError("Not a PKCS7 enveloped message.");
        return false;
    }
    std::vector<BYTE> inner, recipientInfo;
    if (!getParam(s.msg, CMSG_INNER_CONTENT_TYPE_PARAM, inner, "CryptMsgGetParam CMSG_INNER_CONTENT_TYPE_PARAM failed.",
                  "CryptMsgGetParam CMSG_INNER_CONTENT_TYPE_PARAM(2) failed.", log))
        return false;
    if (inner.empty()) {
        // Nothing was decrypted: a message without an inner content type is no success.
        log.logError("Inner content is 0-length.");
        return false;
    }
    DWORD infoSize = 0;
    if (!CryptMsgGetParam(s.msg, CMSG_RECIPIENT_INFO_PARAM, 0, nullptr, &infoSize))
        return failWith("CryptMsgGetParam CMSG_RECIPIENT_INFO_PARAM failed.", log);
    log.logDataLong("CertRecipientInfoSize", int32_t(infoSize));
    recipientInfo.assign(infoSize, 0);
    if (!CryptMsgGetParam(s.msg, CMSG_RECIPIENT_INFO_PARAM, 0, recipientInfo.data(), &infoSize))
        return failWith("CryptMsgGetParam CMSG_RECIPIENT_INFO_PARAM(2) failed.", log);
    std::unique_ptr<CertificateStore> store(CertificateStore::openUserMyStore(true, log));
    if (!store) {
        log.logError("Failed to open current-user cert store.");
        return false;
    }
    PCCERT_CONTEXT cert = CertGetSubjectCertificateFromStore(
        store->getStoreHandle(), kEncoding, reinterpret_cast<const CERT_INFO *>(recipientInfo.data()));
    if (!cert)
        return failWith("CertGetSubjectCertificateFromStore failed.", log);
    DWORD provSize = 0;
    std::vector<BYTE> prov;
    bool ok = CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &provSize) && provSize;
    if (ok) {
        prov.assign(provSize, 0);
        ok = CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, prov.data(), &provSize);
    }
    CertFreeCertificateContext(cert);
    if (!ok)
        return failWith("CertGetCertificateContextProperty failed.", log);
    const auto *info = reinterpret_cast<const CRYPT_KEY_PROV_INFO *>(prov.data());
    HCRYPTPROV h = 0;
    const wchar_t *provider = info->pwszProvName && *info->pwszProvName ? info->pwszProvName : nullptr;
    if (!CryptAcquireContextW(&h, info->pwszContainerName, provider, info->dwProvType, info->dwFlags))
        return failWith("CryptAcquireContext failed.", log);
    CMSG_CTRL_DECRYPT_PARA decrypt{sizeof(CMSG_CTRL_DECRYPT_PARA), h, info->dwKeySpec, 0};
    ok = CryptMsgControl(s.msg, 0, CMSG_CTRL_DECRYPT, &decrypt);
    if (!ok) {
        CryptReleaseContext(h, 0);
        return failWith("CryptMsgControl failed.", log);
    }
    std::vector<BYTE> content;
    ok = getParam(s.msg, CMSG_CONTENT_PARAM, content, "CryptMsgControl failed.", "CryptMsgControl failed.", log);
    if (ok)
        out.append(content.data(), uint32_t(content.size()));
    std::fill(content.begin(), content.end(), 0);
    CryptReleaseContext(h, 0);
    return ok;
}
