// The marketplace-service signature of a request's parameters: signature
// version 2, HMAC-SHA256 over the sorted, RFC 3986 encoded parameters.
#include "http/client/ClsHttpRequest.h"

#include <cstdio>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ZdParamSet.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/UrlEncode.h"
#include "crypto/mac/Hmac.h"
#include "os/time/ZandrelSysTime.h"

namespace {

constexpr int kSha256 = 7;

void appendEncoded(const StringBuffer &text, StringBuffer &out)
{
    _zdUrlEncode::percentEncodeRfc3986(text.getString(), text.getSize(), out);
}

} // namespace

bool ClsHttpRequest::AddMwsSignature(XString &domain, XString &secretKey)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "AddMwsSignature");
    LogBase &lg = log();
    m_request.removeParam("Signature");
    m_request.removeParam("Timestamp");

    ZandrelSysTime now;
    now.setCurrentGmt();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    lg.logData("timestamp", stamp);
    m_request.addParam("Timestamp", stamp);

    _zdParamSet params;
    if (!m_request.reqData.copyToParamSet(params, lg))
        return false;
    params.sortByName(true);

    StringBuffer toSign;
    StringBuffer verb;
    m_request.getVerb(verb);
    toSign.append(verb.getString());
    toSign.append("\n");
    toSign.append(domain.getUtf8());
    toSign.append("\n");
    toSign.append(m_request.path.getString());
    toSign.append("\n");
    for (int32_t i = 0; i < params.getNumParams(); ++i) {
        StringBuffer name, value;
        params.getParamAt(i, name, value);
        if (i)
            toSign.append("&");
        appendEncoded(name, toSign);
        toSign.append("=");
        appendEncoded(value, toSign);
    }
    lg.logDataSb("stringToSign", toSign);

    DataBuffer mac;
    const StringBuffer &key = secretKey.getUtf8Sb();
    Hmac::doHMAC(toSign.getString(), toSign.getSize(), key.getString(), static_cast<int>(key.getSize()), kSha256,
                 mac);
    if (mac.getSize() != 32)
        return false;
    StringBuffer signature;
    mac.encodeDb("base64", signature);
    lg.logDataSb("signature", signature);
    m_request.addParam("Signature", signature.getString());
    lg.logInfo("Success.");
    return true;
}
