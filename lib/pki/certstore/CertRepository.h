// The in-memory certificate store of one SystemCerts: certificates indexed
// under "serial:issuer" keys, with maps from subject DN, e-mail address and
// subject key identifier. The maps are made on first use, so an unused
// repository costs only its key list. Certificates handed out are borrowed.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelCritSec.h"

class Certificate;
class LogBase;
class XString;
class _zdHashMap;

class CertRepository : public ZandrelCritSec {
public:
    static constexpr uint32_t kValidTag = 0x66890AFF;

    CertRepository();
    ~CertRepository() override;
    CertRepository(const CertRepository &) = delete;
    CertRepository &operator=(const CertRepository &) = delete;

    bool createHashMaps(LogBase &log);
    bool addCertificate_3(Certificate *cert, LogBase &log);
    static bool constructSerialIssuerHashKey(Certificate *cert, XString &subjectDnValues, XString &key, LogBase &log);
    Certificate *findCertB(const char *serialHex, const char *issuerCn, const char *issuerDn, LogBase &log);
    Certificate *crpFindBySubjectDN(const char *subjectDnValues, LogBase &log);
    Certificate *crpFindByEmailAddr(XString &email, LogBase &log);
    Certificate *crpFindBySubjectKeyId(const char *keyIdBase64, LogBase &log);
    Certificate *certReposFindIssuer(Certificate *cert, LogBase &log);
    Certificate *findByKey(const char *key, LogBase &log);
    bool replaceCertUnderKey(const char *key, Certificate *cert, LogBase &log);
    int32_t getNumKeys() const { return m_keys.getSize(); }
    Certificate *getCertByIndex(int32_t index, LogBase &log);
    bool addAllFrom(CertRepository &source, LogBase &log);
    void logContents(LogBase &log);

private:
    bool insertHolder(const char *key, Certificate *cert);
    bool indexSubjectKeyId(Certificate *cert, LogBase &log);
    bool indexEmail(Certificate *cert, const char *key, LogBase &log);

    uint32_t m_tag = kValidTag;
    ExtPtrArraySb m_keys;
    _zdHashMap *m_subjectDnToKey = nullptr;
    _zdHashMap *m_keyToIssuerDn = nullptr;
    _zdHashMap *m_emailToKey = nullptr;
    _zdHashMap *m_keyToHolder = nullptr;
};
