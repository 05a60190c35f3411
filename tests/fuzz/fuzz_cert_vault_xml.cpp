// Loads hostile text as a certificate vault's XML, then runs the look-ups a
// caller runs next: every certificate with its key, by index and by name.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/containers/CertMgr.h"
#include "pki/x509/CertificateHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    StringBuffer xml;
    xml.appendN(data, uint32_t(size));
    CertMgr *vault = CertMgr::create();
    if (!vault)
        return 0;
    vault->loadXml(xml, log);
    for (int32_t i = 0; i < vault->getNumCerts() && i < 8; ++i)
        delete vault->getCertHolder(i, log);
    DataBuffer der, key;
    vault->getCertDerBySubjectDN("Jks Test CA, Zandrel Tests", der, log);
    vault->findPrivateKey("0abc", "Jks Test CA", key, log);
    vault->findPrivateKeyBySubjectKeyId("AAECAw==", key, log);
    delete vault->findCertByEmailAddress("a@b.c", log);
    vault->setVaultPassword("another", log);
    vault->release();
    return 0;
}
