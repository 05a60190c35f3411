// S3 object downloads into a file, bytes or text, and the existence test:
// one signed GET or HEAD each, judged by its status code.
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/cloud/S3Request.h"
#include "http/cloud/S3RequestScope.h"

bool ClsHttp::s3DownloadData(S3Request &req, XString *localPath, DataBuffer &out, int32_t &status,
                             ProgressEvent *progress, LogBase &lg)
{
    status = 0;
    out.clearData();
    settings().PercentDoneOnDownload = 1;
    S3RequestScope scope(settings());
    if (!s3SignRequest(scope, req, lg))
        return false;
    XString url;
    url.setFromSbUtf8(req.url);
    bool ok;
    if (localPath) {
        ok = downloadToFile(url, *localPath, false, false, progress, lg);
    } else {
        clearLastResult();
        ok = quickRequestDb(req.verb, url, lastResult(), out, progress, lg);
    }
    status = lastResult().response.statusCode;
    return ok && status == 200;
}

bool ClsHttp::s3DownloadWorker(const char *name, XString &bucket, XString &object, const S3DownloadTarget &target,
                               ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog(name, lg);
    lg.logDataXString("bucketName", bucket);
    lg.logDataXString("objectName", object);
    if (target.localPath)
        lg.logDataXString("localFilePath", *target.localPath);
    if (target.text) {
        lg.logDataXString("charset", *target.charset);
        target.text->clear();
    }
    S3Request req("GET", bucket, &object, m_awsSubResources);
    int32_t status = 0;
    bool ok = s3DownloadData(req, target.localPath, *target.bytes, status, progress, lg);
    if (ok && target.text) {
        lg.logDataUint32("numContentBytes", target.bytes->getSize());
        ok = charsetBytesToString(*target.charset, *target.bytes, *target.text, lg);
    }
    logSuccessFailureTo(ok, lg);
    lg.leaveContext();
    return ok;
}

int32_t ClsHttp::s3FileExistsWorker(XString &bucket, XString &object, ProgressEvent *progress, LogBase &lg)
{
    CritSecExitor lock(this);
    enterMethodWithLog("S3_FileExists", lg);
    lg.logDataXString("bucketName", bucket);
    lg.logDataXString("objectName", object);
    S3Request req("HEAD", bucket, &object, m_awsSubResources);
    DataBuffer discarded;
    int32_t status = 0;
    s3DownloadData(req, nullptr, discarded, status, progress, lg);
    const int32_t answer = status == 0 ? -1 : (status >= 200 && status <= 399 ? 1 : 0);
    logSuccessFailureTo(answer >= 0, lg);
    lg.leaveContext();
    return answer;
}

bool ClsHttp::S3_DownloadFile(XString &bucket, XString &object, XString &localPath, ProgressEvent *progress)
{
    auto work = [&] {
        DataBuffer unused;
        return s3DownloadWorker("S3_DownloadFile", bucket, object, S3DownloadTarget{&unused, &localPath}, progress,
                                log());
    };
    return runOrStore("S3_DownloadFile", HttpBgMethod::kS3DownloadFile, work, bucket, object, localPath);
}

bool ClsHttp::S3_DownloadBytes(XString &bucket, XString &object, DataBuffer &out, ProgressEvent *progress)
{
    auto work = [&] {
        return s3DownloadWorker("S3_DownloadBytes", bucket, object, S3DownloadTarget{&out}, progress, log());
    };
    return runOrStore("S3_DownloadBytes", HttpBgMethod::kS3DownloadBytes, work, bucket, object);
}

bool ClsHttp::S3_DownloadString(XString &bucket, XString &object, XString &charset, XString &out,
                                ProgressEvent *progress)
{
    auto work = [&] {
        DataBuffer bytes;
        return s3DownloadWorker("S3_DownloadString", bucket, object,
                                S3DownloadTarget{&bytes, nullptr, &charset, &out}, progress, log());
    };
    return runOrStore("S3_DownloadString", HttpBgMethod::kS3DownloadString, work, bucket, object, charset);
}

int32_t ClsHttp::S3_FileExists(XString &bucket, XString &object, ProgressEvent *progress)
{
    if (!bgAllowsCall("S3_FileExists"))
        return -1;
    CritSecExitor lock(this);
    if (get_UseBgThread())
        return dispatchBgCall("S3_FileExists", HttpBgMethod::kS3FileExists, bucket, object) ? 2 : -1;
    return s3FileExistsWorker(bucket, object, progress, log());
}
