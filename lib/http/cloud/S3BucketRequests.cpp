// The S3 requests whose answer is text: the bucket list, bucket creation and
// deletion, the object listing and the object deletion.
#include "http/client/ClsHttp.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/cloud/S3Request.h"
#include "http/cloud/S3RequestScope.h"

bool ClsHttp::s3TextRequest(S3Request &req, XString &out, ProgressEvent *progress, LogBase &lg)
{
    S3RequestScope scope(settings());
    settings().PercentDoneOnDownload = 1;
    if (!s3SignRequest(scope, req, lg))
        return false;
    m_bg.events().clearEvents();
    ProgressMonitorHolder holder(progress, static_cast<uint32_t>(get_HeartbeatIntervalMs()),
                                 static_cast<uint32_t>(get_PercentScale()), 0);
    XString url;
    url.setFromSbUtf8(req.url);
    return httpRequestStr(req.verb, url, out, holder.getPm(), lg);
}

void ClsHttp::s3LogAnswer(LogBase &lg)
{
    lg.logDataXString("responseBody", lastResponseBody());
    XString header;
    get_LastResponseHeader(header);
    lg.logDataXString("responseHeader", header);
}

bool ClsHttp::S3_ListBuckets(XString &outXml, ProgressEvent *progress)
{
    auto work = [&] { return s3ListBucketsWorker(outXml, progress, log()); };
    return runOrStore("S3_ListBuckets", HttpBgMethod::kS3ListBuckets, work);
}

bool ClsHttp::s3ListBucketsWorker(XString &outXml, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("S3_ListBuckets", lg);
    S3Request req("GET");
    const bool ok = s3TextRequest(req, outXml, progress, lg);
    if (ok)
        lg.logDataXString("responseBody", outXml);
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::S3_CreateBucket(XString &bucket, ProgressEvent *progress)
{
    return s3DeleteOrCreate("S3_CreateBucket", HttpBgMethod::kS3CreateBucket, "PUT", bucket, nullptr, progress);
}

bool ClsHttp::S3_DeleteBucket(XString &bucket, ProgressEvent *progress)
{
    return s3DeleteOrCreate("S3_DeleteBucket", HttpBgMethod::kS3DeleteBucket, "DELETE", bucket, nullptr, progress);
}

bool ClsHttp::S3_DeleteObject(XString &bucket, XString &object, ProgressEvent *progress)
{
    return s3DeleteOrCreate("S3_DeleteObject", HttpBgMethod::kS3DeleteObject, "DELETE", bucket, &object, progress);
}

bool ClsHttp::s3DeleteOrCreate(const char *name, int32_t bgId, const char *verb, XString &bucket, XString *object,
                               ProgressEvent *progress)
{
    auto work = [&] { return s3DeleteOrCreateWorker(name, verb, bucket, object, progress, log()); };
    return object ? runOrStore(name, bgId, work, bucket, *object) : runOrStore(name, bgId, work, bucket);
}

bool ClsHttp::s3DeleteOrCreateWorker(const char *name, const char *verb, XString &bucket, XString *object,
                                     ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    lg.logDataXString("bucketName", bucket);
    if (object)
        lg.logDataXString("objectName", *object);
    const bool create = std::strcmp(verb, "PUT") == 0;
    S3Request req(verb, bucket, object, m_awsSubResources);
    XString answer;
    bool ok = s3TextRequest(req, answer, progress, lg);
    if (!create) {
        // A deletion is done only when the service answers 204 No Content.
        s3LogAnswer(lg);
        ok = ok && lastResult().response.statusCode == 204;
    }
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

bool ClsHttp::S3_ListBucketObjects(XString &bucket, XString &outXml, ProgressEvent *progress)
{
    auto work = [&] { return s3ListObjectsWorker(bucket, outXml, progress, log()); };
    return runOrStore("S3_ListBucketObjects", HttpBgMethod::kS3ListBucketObjects, work, bucket);
}

bool ClsHttp::s3ListObjectsWorker(XString &bucket, XString &outXml, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("S3_ListBucketObjects", lg);
    outXml.clear();
    lg.logDataXString("bucketName", bucket);
    XString name;
    name.copyFromX(bucket);
    StringBuffer params;
    const char *text = bucket.getUtf8();
    if (const char *q = std::strchr(text, '?')) {
        lg.logInfo("Using params...");
        lg.logData("params", q);
        params.append(q + 1);
        name.setFromUtf8N(text, static_cast<uint32_t>(q - text));
    }
    S3Request req("GET", name, nullptr, m_awsSubResources);
    // The list parameters are sent and signed by version 4, never by version 2.
    if (params.getSize())
        req.query.setSb(params);
    bool ok = s3TextRequest(req, outXml, progress, lg);
    ok = ok && lastResult().response.statusCode == 200;
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}
