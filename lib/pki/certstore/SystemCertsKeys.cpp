// Private keys through the certificate sources: the key a certificate keeps.
// Keys only a CryptoAPI container holds need the CryptoAPI bridge, which this
// build does not have; such a certificate has no key here.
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
    if (!cert->hasPrivateKey(false, log) || !cert->getPrivateKeyDer(keyDer, log)) {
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
