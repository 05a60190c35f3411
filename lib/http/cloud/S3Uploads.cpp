// S3 uploads of bytes, text and files: one signed PUT, sent once more when
// the service answers 307 with a new location, and done on a 200 answer.
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "crypto/hash/HashRegistry.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/client/HttpBodySource.h"
#include "http/cloud/S3Request.h"
#include "http/cloud/S3RequestScope.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "os/io/FileDataSource.h"

namespace {

constexpr int32_t kStatusTemporaryRedirect = 307;

} // namespace

bool ClsHttp::s3PutBody(const char *url, const char *localPath, const DataBuffer &bytes, XString &contentType,
                        XString &out, ProgressEvent *progress, LogBase &lg)
{
    UrlObject parsed;
    _zdHttpRequest request;
    if (!buildBodyRequest("PUT", url, HttpBodySource{&bytes, localPath}, contentType, false, false, parsed, request,
                          lg))
        return false;
    // Signed as given, so sent even with an empty body.
    request.contentTypeSet = !contentType.isEmpty();
    DataBuffer body;
    const bool ok = fullRequest(parsed.host.getString(), parsed.port, parsed.tls != 0, parsed.ipv6 != 0, request,
                                lastResult(), body, progress, lg);
    responseBodyText(lastResult(), body, out);
    return ok;
}

bool ClsHttp::s3UploadData(const char *localPath, const StringBuffer &fileDigest, const DataBuffer &bytes,
                           XString &contentType, XString &bucket, XString &object, ProgressEvent *progress,
                           LogBase &lg)
{
    settings().PercentDoneOnDownload = 0;
    S3Request req("PUT", bucket, &object, m_awsSubResources);
    req.body = localPath ? nullptr : &bytes;
    req.contentType = contentType.getUtf8();
    req.fileDigest.setSb(fileDigest);
    req.md5 = S3Md5::Signed;
    S3RequestScope scope(settings());
    if (!s3SignRequest(scope, req, lg))
        return false;
    scope.stopRedirects();
    XString answer;
    bool sent = s3PutBody(req.url.getString(), localPath, bytes, contentType, answer, progress, lg);
    StringBuffer location, next;
    // One 307 is followed, with the same signed request; nothing further.
    if (sent && lastResult().response.statusCode == kStatusTemporaryRedirect &&
        lastResult().getRedirectUrl(req.url.getString(), location, next, lg))
        sent = s3PutBody(next.getString(), localPath, bytes, contentType, answer, progress, lg);
    lg.logDataXString("responseBody", answer);
    return sent && lastResult().response.statusCode == 200;
}

bool ClsHttp::s3UploadWorker(const char *name, const HttpBodySource &source, XString &contentType, XString &bucket,
                             XString &object, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    lg.logDataXString("bucketName", bucket);
    lg.logDataXString("objectName", object);
    lg.logDataXString("contentType", contentType);
    bool ok = true;
    StringBuffer digest;
    DataBuffer converted;
    const DataBuffer *bytes = source.bytes;
    if (source.localPath) {
        lg.logData("localFilePath", source.localPath);
        ok = s3FileDigest(source.localPath, digest, progress, lg);
    } else if (source.text) {
        lg.logDataXString("charset", *source.charset);
        ok = stringToCharsetBytes(*source.charset, *source.text, converted, false, false, lg);
        if (ok)
            lg.logDataUint32("numBytesToUpload", converted.getSize());
        bytes = &converted;
    } else {
        lg.logDataUint32("numBytes", bytes->getSize());
    }
    ok = ok && s3UploadData(source.localPath, digest, *bytes, contentType, bucket, object, progress, lg);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::s3FileDigest(const char *localPath, StringBuffer &out, ProgressEvent *progress, LogBase &lg)
{
    FileDataSource file;
    if (!file.openFileUtf8(localPath, lg))
        return false;
    if (file.getFileSize64(lg) < 0) {
        lg.logError("Failed to get file size.");
        return false;
    }
    const bool v4 = m_aws.m_signatureVersion == 4;
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    DataBuffer digest;
    if (!_zdHash::hashDataSource(file, v4 ? kHashSha256 : kHashMd5, nullptr, digest, holder.getPm(), lg))
        return false;
    if (v4) {
        out.appendHexData(digest.getData(), digest.getSize(), false);
        out.toLowerCase();
        lg.logDataSb("fileSha256", out);
    } else {
        out.appendBase64(digest.getData(), digest.getSize());
        lg.logDataSb("fileMd5", out);
    }
    return true;
}

bool ClsHttp::S3_UploadBytes(DataBuffer &bytes, XString &contentType, XString &bucket, XString &object,
                             ProgressEvent *progress)
{
    auto work = [&] {
        return s3UploadWorker("S3_UploadBytes", HttpBodySource{&bytes}, contentType, bucket, object, progress, log());
    };
    return runOrStore("S3_UploadBytes", HttpBgMethod::kS3UploadBytes, work, bytes, contentType, bucket, object);
}

bool ClsHttp::S3_UploadString(XString &text, XString &charset, XString &contentType, XString &bucket,
                              XString &object, ProgressEvent *progress)
{
    auto work = [&] {
        const DataBuffer none;
        return s3UploadWorker("S3_UploadString", HttpBodySource{&none, nullptr, &text, &charset}, contentType, bucket,
                              object, progress, log());
    };
    return runOrStore("S3_UploadString", HttpBgMethod::kS3UploadString, work, text, charset, contentType, bucket,
                      object);
}

bool ClsHttp::S3_UploadFile(XString &localPath, XString &contentType, XString &bucket, XString &object,
                            ProgressEvent *progress)
{
    auto work = [&] {
        const DataBuffer none;
        return s3UploadWorker("S3_UploadFile", HttpBodySource{&none, localPath.getUtf8()}, contentType, bucket,
                              object, progress, log());
    };
    return runOrStore("S3_UploadFile", HttpBgMethod::kS3UploadFile, work, localPath, contentType, bucket, object);
}
