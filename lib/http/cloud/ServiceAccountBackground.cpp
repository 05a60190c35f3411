// The background row of the service-account token: the claims table and the
// certificate each get one more reference for the call, released after it.
#include "http/client/ClsHttp.h"

#include "core/containers/ClsHashtable.h"
#include "http/client/HttpBgMethodIds.h"
#include "pki/api/ClsCert.h"

bool ClsHttp::runBgTokenCall(int32_t id, bool &ok)
{
    if (id != HttpBgMethod::kSvcOauthAccessToken)
        return false;
    // Stored as claims table, seconds, certificate.
    RefCountedObject *tableRef = m_bg.argRefAt(0);
    RefCountedObject *certRef = m_bg.argRefAt(2);
    auto *table = dynamic_cast<ClsHashtable *>(tableRef);
    auto *cert = dynamic_cast<ClsCert *>(certRef);
    ok = table && cert &&
         svcOauthTokenWorker(*table, m_bg.argValueAt(1), *cert, m_bg.resultString(), &m_bg.events(), m_bg.log());
    if (tableRef)
        tableRef->release();
    if (certRef)
        certRef->release();
    return true;
}
