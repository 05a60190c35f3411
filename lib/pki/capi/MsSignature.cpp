// Signed data made and checked through the CryptoAPI message calls.
#include <memory>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/CryptoSP.h"
#include "pki/capi/CryptoSettings2.h"
#include "pki/capi/MsCertificate.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// Counts the signing certificate too, so at most 19 more come from the chain.
constexpr size_t kMaxMessageCerts = 20;

// The provider named in the settings (verify-only); none when it names none or cannot be had.
CryptoSP *settingsProvider(CryptoSettings2 &settings, LogBase &log)
{
    // Null is an ordinary result: the verifying methods then pass a zero provider handle, which
    // lets CryptoAPI choose its own default.
    if (!settings.cspName.getSize())
        return nullptr;
    log.logData("csp_provider", settings.cspName.getString());
    CryptoSP *sp =
        CryptoSP::acquireCSPUserThenMachine(settings.cspName.getString(), settings.keyContainer.getString(), true, log);
    if (!sp)
        log.logError("(warning) Unable to acquire requested CSP.");
    return sp;
}

// Turns a signer's context into a holder for the caller's list. A null context or a failed
// conversion adds nothing and logs nothing, so the list can be shorter than the number of signers
// verified.
void appendSigner(PCCERT_CONTEXT ctx, ExtPtrArray &signerCerts)
{
    if (!ctx)
        return;
    LogNull quiet;
    Certificate *cert = Certificate::createFromMsContext(ctx, true, quiet);
    if (CertificateHolder *h = cert ? CertificateHolder::createFromCert(cert, quiet) : nullptr)
        signerCerts.appendObject(h);
}

} // namespace

// Gathers the signing certificate and its chain, then calls CryptSignMessage twice, first for the
// size and then for the bytes. No provider handle or container is passed on: CryptoAPI finds the
// private key through the properties of the signing certificate's context. out is cleared at the
// start and filled only at the end, so it is empty after a failure.
bool _zdMsCrypto::msCryptoSignature(Certificate &cert, bool bDetached, SystemCerts &systemCerts,
                                    const unsigned char *data, uint32_t dataLen, int hashId, DataBuffer &out,
                                    LogBase &log)
{
    LogContextExitor ctx(log, "msCryptoSignature");
    log.logDataLong("bDetached", bDetached ? 1 : 0);
    out.clearData();
    StringBuffer container, provider;
    MsCertificate *ms = keyedContext(cert, container, provider, log);
    if (!ms)
        return false;
    log.logData("cert_def_provider", provider.getString());
    // Only the chain building is told about this; the signing parameters below are the same either
    // way.
    const bool gost = provider.containsSubstring("Crypto-Pro GOST");
    StringBuffer hashOid, hashName;
    AlgorithmIdentifier::hashIdToOid(hashId, hashOid);
    _zdHash::hashDisplayName(hashId, hashName);
    log.logData("hashAlgorithmName", hashName.getString());
    log.logData("hashAlgorithmOid", hashOid.getString());
    ExtPtrArray chain;
    // The chain frees its holders on return. It must outlive the signing calls, because
    // messageCerts takes contexts from the certificates those holders lead to.
    chain.setOwnsItems(true);
    bool reachedRoot = false;
    if (!systemCerts.buildCertChain(&cert, true, gost, chain, reachedRoot, log)) {
        log.logError("Failed to build certificate chain.");
        return false;
    }
    XString subject;
    cert.getSubjectDnValues(subject, log);
    log.logDataXString("signingCert", subject);
    // The signing certificate goes in first, so the limit on the loop below can never push it out.
    std::vector<PCCERT_CONTEXT> messageCerts{ms->getCertContext()};
    for (int32_t i = 0; i < chain.getSize() && messageCerts.size() < kMaxMessageCerts; ++i) {
        auto *h = static_cast<CertificateHolder *>(chain.elementAt(i));
        Certificate *c = h ? h->getCertPtr(log) : nullptr;
        MsCertificate *cms = c ? c->getMsCertificate(log) : nullptr;
        // A chain certificate without a system context is left out of the message; it does not
        // stop the signing.
        if (!cms)
            continue;
        messageCerts.push_back(cms->getCertContext());
        XString dn;
        c->getSubjectDnValues(dn, log);
        log.logDataXString("includedCert", dn);
    }
    CRYPT_SIGN_MESSAGE_PARA para{};
    para.cbSize = sizeof para;
    para.dwMsgEncodingType = kEncoding;
    para.pSigningCert = ms->getCertContext();
    // Only the pointer is stored, so hashOid has to stay unchanged until the second
    // CryptSignMessage call.
    para.HashAlgorithm.pszObjId = const_cast<char *>(hashOid.getString());
    para.cMsgCert = DWORD(messageCerts.size());
    para.rgpMsgCert = messageCerts.data();
    // CryptSignMessage takes the content as a list of blocks; here it is always one block holding
    // all of data.
    const BYTE *blocks[1] = {data};
    const DWORD sizes[1] = {dataLen};
    DWORD size = 0;
    // The first call has no output buffer and only sets size. The second gets that size as its
    // limit and overwrites it with the length actually made, which setSize then applies.
    if (!CryptSignMessage(&para, bDetached, 1, blocks, sizes, nullptr, &size)) {
        log.logLastWindowsError();
        return false;
    }
    DataBuffer made;
    if (!made.ensureBuffer(size)) {
        log.logError("Failed to allocate memory for detached signature.");
        return false;
    }
    if (!CryptSignMessage(&para, bDetached, 1, blocks, sizes, made.getData(), &size)) {
        log.logLastWindowsError();
        return false;
    }
    made.setSize(size);
    out.appendDb(made);
    log.logDataLong("pkcs7NumBytes", int32_t(size));
    if (!bDetached)
        log.logInfo("This is an opaque signature that includes the signed data.");
    log.logInfo("successfully created signature.");
    return true;
}

// Checks the first signer only (index 0) and returns the content carried inside the message. No
// chain is built or judged here: a true result says that the signature fits the signer's
// certificate, and whether to accept that certificate is left to the caller.
bool _zdMsCrypto::msVerifySignature(CryptoSettings2 &settings, DataBuffer &signedData, DataBuffer &content,
                                    ExtPtrArray &signerCerts, LogBase &log)
{
    if (signedData.isEmpty())
        return false;
    LogContextExitor ctx(log, "msVerifySignature");
    content.clearData();
    std::unique_ptr<CryptoSP> sp(settingsProvider(settings, log));
    // The null callback makes CryptoAPI look for the signer's certificate among those in the
    // message itself. A zero handle selects its default provider.
    CRYPT_VERIFY_MESSAGE_PARA para{sizeof(CRYPT_VERIFY_MESSAGE_PARA), kEncoding, sp ? sp->getHandle() : 0, nullptr,
                                   nullptr};
    DWORD size = 0;
    if (!CryptVerifyMessageSignature(&para, 0, signedData.getData(), signedData.getSize(), nullptr, &size, nullptr)) {
        log.logLastWindowsError();
        log.logError("CryptVerifyMessageSignature failed (1)");
        return false;
    }
    DataBuffer decoded;
    // The extra byte keeps the request above zero when the signed content is empty: a size of 0
    // still asks for 1.
    if (!decoded.ensureBuffer(size + 1))
        return false;
    PCCERT_CONTEXT signer = nullptr;
    const bool ok = CryptVerifyMessageSignature(&para, 0, signedData.getData(), signedData.getSize(),
                                                decoded.getData(), &size, &signer);
    if (ok) {
        decoded.setSize(size);
        log.logInfo("Opaque signature verified.");
        log.logDataLong("decodedMsgSize", int32_t(size));
    } else {
        log.logLastWindowsError();
        log.logError("CryptVerifyMessageSignature failed (1)");
    }
    // Done whether or not the signature held, so an entry in signerCerts is no proof of a good
    // signature; only the return value tells. content, in contrast, is filled on success alone.
    appendSigner(signer, signerCerts);
    if (ok)
        content.appendDb(decoded);
    return ok;
}

// Verifies a signature kept apart from its data by asking for signer 0, 1, 2 and so on, since
// CryptoAPI checks one signer per call and does not say here how many there are. Each signer that
// verifies adds its certificate to signerCerts.
bool _zdMsCrypto::msVerifyDetachedSignature(CryptoSettings2 &settings, DataBuffer &signature,
                                            const unsigned char *data, uint32_t dataLen, ExtPtrArray &signerCerts,
                                            LogBase &log)
{
    LogContextExitor ctx(log, "msVerifyDetachedSignature");
    if (!data || dataLen == 0) {
        log.logError(!data ? "signed data is null" : "length of signed data is 0");
        return false;
    }
    if (signature.isEmpty()) {
        log.logError("signature is empty");
        return false;
    }
    std::unique_ptr<CryptoSP> sp(settingsProvider(settings, log));
    CRYPT_VERIFY_MESSAGE_PARA para{sizeof(CRYPT_VERIFY_MESSAGE_PARA), kEncoding, sp ? sp->getHandle() : 0, nullptr,
                                   nullptr};
    // The data goes in as a single block, matching how msCryptoSignature hands it over for
    // signing.
    const BYTE *blocks[1] = {data};
    const DWORD sizes[1] = {dataLen};
    int verified = 0;
    for (DWORD index = 0;; ++index) {
        LogContextExitor one(log, "CryptVerifyDetachedMessageSignature");
        log.logDataLong("signerIndex", int32_t(index));
        // Fresh for every index, so a certificate from the signer before cannot be appended a
        // second time.
        PCCERT_CONTEXT signer = nullptr;
        if (CryptVerifyDetachedMessageSignature(&para, index, signature.getData(), signature.getSize(), 1, blocks,
                                                sizes, &signer)) {
            log.logInfo("Signature verified (2)");
            appendSigner(signer, signerCerts);
            ++verified;
            continue;
        }
        // Running out of signers is the normal end, but only after one has verified. With two good
        // signers, indexes 0 and 1 verify and index 2 reports CRYPT_E_NO_SIGNER, giving true; a
        // message with no signers reports it at index 0 and fails. The error is read before any
        // logging call can replace it.
        if (win32::GetLastError() == CRYPT_E_NO_SIGNER && verified) {
            log.logInfo("No more signers...");
            return true;
        }
        log.logLastWindowsError();
        appendSigner(signer, signerCerts);
        if (!verified) {
            log.logError("Failed to verify signature;");
            return false;
        }
        log.logInfo("Signature verified (1)");
        return true;
    }
}
