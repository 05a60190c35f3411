// Pre-signed S3 URLs, signature versions 2 and 4. The object path is
// percent-encoded once and the same text goes into the URL and the signature.
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/UrlEncode.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "http/cloud/S3Request.h"

namespace {

bool keysMissing(const _zdAwsS3 &aws, LogBase &log)
{
    if (aws.m_accessKey.getSize() && aws.m_secretKey.getSize())
        return false;
    log.logError("AwsAccessKey and AwsSecretKey properties must be set.");
    return true;
}

} // namespace

bool ClsHttp::S3_GenerateUrl(XString &bucket, XString &path, int64_t expiresUnix, XString &outUrl)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "S3_GenerateUrl");
    LogBase &lg = log();
    outUrl.clear();
    lg.logDataXString("bucketName", bucket);
    lg.logDataXString("path", path);
    StringBuffer bucketName(bucket.getUtf8());
    bucketName.toLowerCase();
    StringBuffer objectPath;
    S3Request::encodeObjectPath(path.getUtf8(), objectPath);
    StringBuffer expires;
    expires.appendInt64(expiresUnix);

    StringBuffer toSign("GET\n\n\n");
    toSign.append(expires.getString());
    toSign.append("\n/");
    toSign.append(bucketName.getString());
    toSign.append("/");
    toSign.append(objectPath.getString());
    if (keysMissing(m_aws, lg)) {
        logSuccessFailure(false);
        return false;
    }
    DataBuffer mac;
    Hmac::doHMAC(toSign.getString(), toSign.getSize(), m_aws.m_secretKey.getString(),
                 static_cast<int>(m_aws.m_secretKey.getSize()), kHashSha1, mac);
    StringBuffer b64, signature;
    b64.appendBase64(mac.getData(), mac.getSize());
    _zdUrlEncode::percentEncodeRfc3986(b64.getString(), b64.getSize(), signature);

    StringBuffer url("https://");
    if (bucketName.containsSubstring(".")) {
        url.append(m_awsEndpoint.getString());
        url.append("/");
        url.append(bucketName.getString());
    } else {
        url.append(bucketName.getString());
        url.append(".");
        url.append(m_awsEndpoint.getString());
    }
    url.append("/");
    url.append(objectPath.getString());
    url.append("?AWSAccessKeyId=");
    url.append(m_aws.m_accessKey.getString());
    url.append("&Expires=");
    url.append(expires.getString());
    url.append("&Signature=");
    url.append(signature.getString());
    const bool ok = mac.getSize() != 0 && outUrl.setFromSbUtf8(url);
    logSuccessFailure(ok);
    return ok;
}

bool ClsHttp::S3_GenerateUrlV4(bool useHttps, XString &bucket, XString &path, int32_t secondsValid,
                               XString &service, XString &outUrl)
{
    CritSecExitor lock(this);
    LogContextExitor context(*this, "S3_GenerateUrlV4");
    LogBase &lg = log();
    outUrl.clear();
    lg.logDataXString("bucketName", bucket);
    lg.logDataXString("path", path);
    const bool pathStyle = bucket.getUtf8Sb().containsSubstring(".");
    StringBuffer objectPath;
    if (pathStyle) {
        objectPath.append(bucket.getUtf8());
        objectPath.append("/");
    }
    S3Request::encodeObjectPath(path.getUtf8(), objectPath);
    StringBuffer bucketName(bucket.getUtf8());
    bucketName.toLowerCase();

    StringBuffer amzDate;
    _zdAwsS3::amzDateNow(amzDate);
    StringBuffer dateStamp;
    dateStamp.appendN(amzDate.getString(), 8);

    StringBuffer host;
    if (!pathStyle) {
        host.append(bucketName.getString());
        host.append(".");
    }
    host.append(m_awsEndpoint.getString());

    StringBuffer scope(dateStamp);
    scope.append("%2F");
    scope.append(m_aws.m_region.getString());
    scope.append("%2F");
    scope.append(service.getUtf8());
    scope.append("%2Faws4_request");
    StringBuffer query("X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=");
    query.append(m_aws.m_accessKey.getString());
    query.append("%2F");
    query.append(scope.getString());
    query.append("&X-Amz-Date=");
    query.append(amzDate.getString());
    query.append("&X-Amz-Expires=");
    query.appendInt(secondsValid);
    query.append("&X-Amz-SignedHeaders=host");

    StringBuffer request("GET\n/");
    request.append(objectPath.getString());
    request.append("\n");
    _zdAwsS3::canonicalQueryV4(query.getString(), request);
    request.append("\nhost:");
    request.append(host.getString());
    request.append("\n\nhost\nUNSIGNED-PAYLOAD");

    StringBuffer plainScope, toSign;
    m_aws.stringToSignV4(amzDate, service.getUtf8(), request, plainScope, toSign);
    StringBuffer signature;
    m_aws.signatureV4(dateStamp.getString(), service.getUtf8(), toSign, signature);

    StringBuffer url(useHttps ? "https://" : "http://");
    url.append(host.getString());
    url.append("/");
    url.append(objectPath.getString());
    url.append("?");
    url.append(query.getString());
    url.append("&X-Amz-Signature=");
    url.append(signature.getString());
    const bool ok = outUrl.setFromSbUtf8(url);
    logSuccessFailure(ok);
    return ok;
}
