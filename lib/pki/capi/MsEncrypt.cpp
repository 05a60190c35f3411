// Enveloped data made through CryptoAPI: the provider named in the settings
// (else the default one, verify-only) gives the content-encryption algorithm,
// its first cipher.
#include <memory>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/CryptoAlg.h"
#include "pki/capi/CryptoSP.h"
#include "pki/capi/CryptoSettings2.h"
#include "pki/capi/MsCertificate.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

using namespace capi;

namespace {

// Also handed to CryptEncodeObject as the room available, so parameters that do not fit make that
// call fail instead of running past the array.
constexpr DWORD kMaxParams = 500;

// RC2 parameters carry a version number in place of the key width, and the numbers do not rise
// with the width: 128 bits gives 58, 64 gives 120. Any width not listed, 40 among them, gets 160.
// The receiver takes the effective key width from this number, so it has to agree with the
// cipher's bit length.
DWORD rc2Version(int32_t bits)
{
    switch (bits) {
    case 128:
        return 58;
    case 64:
        return 120;
    case 56:
        return 52;
    default:
        return 160;
    }
}

// The provider of the settings, else the default one; verify-only either way.
CryptoSP *providerFor(CryptoSettings2 &settings, LogBase &log)
{
    CryptoSP *sp = nullptr;
    if (settings.cspName.getSize()) {
        log.logData("csp_provider", settings.cspName.getString());
        log.logData("csp_keyContainer", settings.keyContainer.getString());
        sp = CryptoSP::acquireCSPUserThenMachine(settings.cspName.getString(), settings.keyContainer.getString(), true,
                                                 log);
        if (!sp)
            log.logError("(warning) Unable to acquire requested CSP.");
    }
    // A named provider that cannot be had costs only a warning and the default one steps in, so
    // the cipher may then come from another provider than the settings asked for. The caller owns
    // the result and has to expect null.
    return sp ? sp : CryptoSP::acquireDefaultCSP(false, true, log);
}

} // namespace

// Settles provider, recipients and cipher first, then calls CryptEncryptMessage twice with the
// same para: once for the size, once for the bytes. The result is built in a local buffer, so a
// call that fails leaves out as it was.
bool _zdMsCrypto::msEncrypt(CryptoSettings2 &settings, const unsigned char *data, uint32_t dataLen, DataBuffer &out,
                            ExtPtrArray &recipients, LogBase &log)
{
    LogContextExitor ctx(log, "msEncrypt");
    if (!data || dataLen == 0) {
        log.logError("Nothing to encrypt, data size is zero");
        return false;
    }
    // The loop that collects the contexts calls through each element without testing it, so a null
    // one has to be turned away here.
    for (int32_t i = 0; i < recipients.getSize(); ++i)
        if (!recipients.elementAt(i)) {
            log.logError("Internal error with certificate array.");
            return false;
        }
    // Declared before alg and therefore destroyed after it. Its handle sits in para and must stay
    // open through both CryptEncryptMessage calls.
    std::unique_ptr<CryptoSP> sp(providerFor(settings, log));
    if (!sp)
        return false;
    const int32_t n = recipients.getSize();
    log.logDataLong("numCerts", n);
    // Sized to the full recipient count and filled by index, so a recipient without a context
    // stays a null entry and does not quietly drop out of the list.
    std::vector<PCCERT_CONTEXT> contexts(size_t(n), nullptr);
    if (n) {
        LogContextExitor cc(log, "msEncryptCerts");
        for (int32_t i = 0; i < n; ++i) {
            Certificate *cert = static_cast<CertificateHolder *>(recipients.elementAt(i))->getCertPtr(log);
            MsCertificate *ms = cert ? cert->getMsCertificate(log) : nullptr;
            if (!ms)
                continue; // an unset slot: CryptEncryptMessage refuses the list
            contexts[size_t(i)] = ms->getCertContext();
            XString dn;
            ms->getSubjectDn(dn);
            log.logDataXString("certSubjectDN", dn);
        }
    }
    std::unique_ptr<CryptoAlg> alg(sp->firstCipher());
    if (!alg) {
        log.logError("No encryption algorithms available.");
        return false;
    }
    StringBuffer oid;
    if (!alg->getOid(oid))
        log.logError("Unsupported encryption algorithm.  Please contact Zandrel Software for support.");
    log.logData("alg_name", alg->getName());
    log.logDataLong("alg_bits", alg->getBitLength());

    // para points at params, rc4 and the text of oid, so all three live at function scope until
    // the last CryptEncryptMessage call.
    BYTE params[kMaxParams];
    DWORD paramsLen = 0;
    CMSG_RC4_AUX_INFO rc4{sizeof(CMSG_RC4_AUX_INFO), 88};
    bool useRc4 = false;
    if (oid.equals(szOID_RSA_RC4)) {
        log.logInfo("Need ARC4 Aux Info...");
        BYTE zeros[11] = {};
        CRYPT_DATA_BLOB salt{sizeof zeros, zeros};
        // Goes in as the capacity and comes back as the encoded length, which para later passes on
        // with params.
        paramsLen = kMaxParams;
        if (!CryptEncodeObject(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                               reinterpret_cast<const char *>(X509_OCTET_STRING), &salt, params, &paramsLen))
            paramsLen = 0;
        useRc4 = true;
    } else if (oid.equals(szOID_RSA_RC2CBC)) {
        log.logInfo("Adding RC2CBC parameter (1)");
        log.logDataLong("rc2_numBits", alg->getBitLength());
        CRYPT_RC2_CBC_PARAMETERS rc2{rc2Version(alg->getBitLength()), TRUE, {}};
        paramsLen = kMaxParams;
        if (!CryptEncodeObject(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, szOID_RSA_RC2CBC, &rc2, params, &paramsLen)) {
            log.logLastWindowsError();
            log.logError("CryptEncodeObject failed.");
            paramsLen = 0;
        }
    }
    log.logData("encryptOid", oid.getString());
    CRYPT_ENCRYPT_MESSAGE_PARA para{};
    para.cbSize = sizeof para;
    para.dwMsgEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    // The same provider that alg was picked from, so the one asked to encrypt is the one that
    // listed the cipher.
    para.hCryptProv = sp->getHandle();
    para.ContentEncryptionAlgorithm.pszObjId = const_cast<char *>(oid.getString());
    para.ContentEncryptionAlgorithm.Parameters = {paramsLen, params};
    if (useRc4) {
        log.logInfo("Using ARC4 aux info...");
        para.pvEncryptionAuxInfo = &rc4;
    }
    DWORD size = 0;
    // With a null output this call only reports the size needed.
    bool ok = CryptEncryptMessage(&para, DWORD(n), contexts.data(), data, dataLen, nullptr, &size);
    if (!ok) {
        log.logLastWindowsError();
        return false;
    }
    log.logDataLong("expectedEncryptedSize", int32_t(size));
    DataBuffer made;
    // size goes in as the room available and comes back as the bytes written, which can be fewer
    // than the first call announced. That is why setSize waits until after this call.
    ok = made.ensureBuffer(size + 4) && CryptEncryptMessage(&para, DWORD(n), contexts.data(), data, dataLen,
                                                            made.getData(), &size);
    if (!ok) {
        log.logLastWindowsError();
        return false;
    }
    made.setSize(size);
    out.takeDb(made);
    return true;
}
