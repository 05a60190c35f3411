// The common steps of every signed S3 request: the date, the version 2 or 4
// signature over the client's default header list, the S3 host as the Host
// field and the request URL. All of it lives in an S3RequestScope, so the
// fields go out with this one request only.
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "http/cloud/S3Request.h"
#include "http/cloud/S3RequestScope.h"
#include "http/engine/ZdHttpRequest.h"
#include "os/time/DateParser.h"

bool ClsHttp::s3SignRequest(S3RequestScope &scope, S3Request &req, LogBase &lg)
{
    MimeHeader &fields = settings().DefaultHeaders;
    StringBuffer date;
    DateParser::getCurrentGmtRfc822(date);
    const unsigned char *body = req.body ? req.body->getData() : nullptr;
    const uint32_t bodyLen = req.body ? req.body->getSize() : 0;
    // Decided before signing: version 4 signs a Content-MD5 field it finds.
    if (req.md5 == S3Md5::Body && req.body) {
        StringBuffer md5;
        _zdHttpRequest::contentMd5Base64(*req.body, md5);
        fields.replaceField("Content-MD5", md5.getString(), lg);
    } else if (req.md5 == S3Md5::Remove) {
        fields.removeField("Content-MD5", true);
    }

    req.host.clear();
    if (req.bucket.getSize()) {
        req.host.append(req.bucket.getString());
        req.host.append(".");
    }
    req.host.append(m_awsEndpoint.getString());
    scope.setHost(req.host.getString(), lg);

    StringBuffer value;
    if (m_aws.m_signatureVersion == 4) {
        StringBuffer uri("/");
        uri.append(req.objectPath.getString());
        StringBuffer payloadHash(req.fileDigest);
        if (!m_aws.awsAuthHeaderV4(req.verb, uri.getString(), req.query.getString(), fields, body, bodyLen,
                                   payloadHash, value, lg))
            return false;
    } else {
        StringBuffer resource("/");
        if (req.bucket.getSize()) {
            resource.append(req.bucket.getString());
            resource.append("/");
            resource.append(req.objectPath.getString());
        }
        if (req.subResources.getSize()) {
            resource.append("?");
            resource.append(req.subResources.getString());
        }
        StringBuffer signedMd5;
        m_aws.awsAuthHeaderV2(req.verb, fields, resource.getString(), body, bodyLen,
                              req.fileDigest.getSize() ? req.fileDigest.getString() : nullptr, req.contentType,
                              date.getString(), signedMd5, value, lg);
        if (req.md5 == S3Md5::Signed)
            setDefaultHeader("Content-MD5", signedMd5.getString());
    }
    StringBuffer shown;
    S3Request::authorizationForLog(value, shown);
    lg.logDataSb("Authorization", shown);
    fields.replaceField("Authorization", value.getString(), lg);
    fields.replaceField("Date", date.getString(), lg);
    value.secureClear();

    req.url.setString(m_awsUseHttps ? "https://" : "http://");
    req.url.append(req.host.getString());
    req.url.append("/");
    req.url.append(req.objectPath.getString());
    // Sent as it is signed: raw bytes of other characters would not be a URL.
    if (req.query.getSize()) {
        req.url.append("?");
        _zdAwsS3::encodeQueryForUrl(req.query.getString(), req.url);
    }
    return true;
}
