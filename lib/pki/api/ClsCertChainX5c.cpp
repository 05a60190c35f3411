// A chain from a JSON Web Key's "x5c" member.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "json/ClsJsonObject.h"
#include "pki/api/ClsCertChain.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

bool ClsCertChain::LoadX5C(ClsJsonObject &json)
{
    ClsMethodScope scope(*this, "LoadX5C");
    const bool ok = loadX5C(json, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCertChain::loadX5C(ClsJsonObject &json, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "loadX5C");
    resetContent();
    const int n = json.sizeOfArray("x5c", log);
    if (log.m_verboseLogging)
        log.logDataLong("numCerts", n);
    const int savedI = json.getI();
    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
        json.setI(i);
        StringBuffer text;
        if (!json.stringOfSb("x5c[i]", text, log)) {
            log.logError("Failed to get cert at index.");
            log.logDataLong("index", i);
            ok = false;
            break;
        }
        CertificateHolder *holder = CertificateHolder::createFromText(text.getString(), text.getSize(), nullptr);
        if (!holder) {
            log.logError("Failed to parse cert at index.");
            log.logDataLong("index", i);
            ok = false;
            break;
        }
        if (log.m_verboseLogging)
            if (Certificate *cert = holder->getCertPtr(log)) {
                XString dn;
                cert->getSubjectDN(dn, log);
                log.logDataXString("subjectDN", dn);
            }
        if (!m_certs.appendObject(holder)) {
            delete holder;
            ok = false;
        }
    }
    json.setI(savedI);
    return ok;
}
