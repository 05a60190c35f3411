// Private keys through the certificate sources: the key a certificate keeps,
// else the one its CryptoAPI key container holds.
#include "pki/certstore/SystemCerts.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/x509/Certificate.h"

namespace {

bool keyOf(Certificate *cert, DataBuffer &keyDer, DataBuffer *certDer, bool &notExportable, LogBase &log)
{
    notExportable = false;
    keyDer.setSecure(true);
    keyDer.secureClear();
    if (!cert)
        return false;
    if (!cert->certGetPrivateKeyAsDER(keyDer, notExportable, log)) {
        log.logInfo("No private key available.");
        return false;
    }
    if (certDer) {
        certDer->clearData();
        cert->getDer(*certDer);
    }
    return true;
}

} // namespace

bool SystemCerts::findPrivateKey(const char *serialHex, const char *issuerCn, const char *issuerDn,
                                 DataBuffer &keyDer, DataBuffer *certDer, bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "findPrivateKey");
    return keyOf(findCertificate(serialHex, issuerCn, issuerDn, log), keyDer, certDer, notExportable, log);
}

bool SystemCerts::findPrivateKeyBySubjectKeyId(const char *keyIdBase64, DataBuffer &keyDer, DataBuffer *certDer,
                                               bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "findPrivateKeyBySubjectKeyId");
    return keyOf(findBySubjectKeyId(keyIdBase64, log), keyDer, certDer, notExportable, log);
}
