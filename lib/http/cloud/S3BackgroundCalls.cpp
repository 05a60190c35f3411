// The S3 rows of the background method table: each stored call runs its
// worker on the thread's log, its output going to the call's results.
#include "http/client/ClsHttp.h"

#include "core/buffers/DataBuffer.h"
#include "http/client/HttpBgMethodIds.h"
#include "http/client/HttpBodySource.h"
#include "http/cloud/S3Request.h"

bool ClsHttp::runBgS3Call(int32_t id, bool &ok)
{
    using namespace HttpBgMethod;
    LogBase &lg = m_bg.log();
    ProgressEvent *events = &m_bg.events();
    XString *a0 = bgStringArg(0), *a1 = bgStringArg(1), *a2 = bgStringArg(2);
    switch (id) {
    case kS3ListBuckets:
        ok = s3ListBucketsWorker(m_bg.resultString(), events, lg);
        return true;
    case kS3CreateBucket:
    case kS3DeleteBucket:
        ok = a0 && s3DeleteOrCreateWorker(id == kS3CreateBucket ? "S3_CreateBucket" : "S3_DeleteBucket",
                                          id == kS3CreateBucket ? "PUT" : "DELETE", *a0, nullptr, events, lg);
        return true;
    case kS3DeleteObject:
        ok = a0 && a1 && s3DeleteOrCreateWorker("S3_DeleteObject", "DELETE", *a0, a1, events, lg);
        return true;
    case kS3ListBucketObjects:
        ok = a0 && s3ListObjectsWorker(*a0, m_bg.resultString(), events, lg);
        return true;
    case kS3DownloadBytes:
        ok = a0 && a1 &&
             s3DownloadWorker("S3_DownloadBytes", *a0, *a1, S3DownloadTarget{&m_bg.resultBytes()}, events, lg);
        return true;
    case kS3DownloadFile: {
        DataBuffer unused;
        ok = a0 && a1 && a2 &&
             s3DownloadWorker("S3_DownloadFile", *a0, *a1, S3DownloadTarget{&unused, a2}, events, lg);
        return true;
    }
    case kS3DownloadString: {
        DataBuffer bytes;
        ok = a0 && a1 && a2 &&
             s3DownloadWorker("S3_DownloadString", *a0, *a1,
                              S3DownloadTarget{&bytes, nullptr, a2, &m_bg.resultString()}, events, lg);
        return true;
    }
    case kS3FileExists:
        m_bg.setResultInt(a0 && a1 ? s3FileExistsWorker(*a0, *a1, events, lg) : -1);
        ok = false;
        return true;
    default:
        return runBgS3Upload(id, ok);
    }
}

bool ClsHttp::runBgS3Upload(int32_t id, bool &ok)
{
    using namespace HttpBgMethod;
    LogBase &lg = m_bg.log();
    ProgressEvent *events = &m_bg.events();
    XString *a0 = bgStringArg(0), *a1 = bgStringArg(1), *a2 = bgStringArg(2), *a3 = bgStringArg(3),
            *a4 = bgStringArg(4);
    const DataBuffer none;
    switch (id) {
    case kS3UploadBytes: {
        // The bytes come first, then content type, bucket and object.
        const DataBuffer *bytes = dynamic_cast<DataBuffer *>(m_bg.argAt(0));
        ok = bytes && a1 && a2 && a3 &&
             s3UploadWorker("S3_UploadBytes", HttpBodySource{bytes}, *a1, *a2, *a3, events, lg);
        return true;
    }
    case kS3UploadFile:
        ok = a0 && a1 && a2 && a3 &&
             s3UploadWorker("S3_UploadFile", HttpBodySource{&none, a0->getUtf8()}, *a1, *a2, *a3, events, lg);
        return true;
    case kS3UploadString:
        ok = a0 && a1 && a2 && a3 && a4 &&
             s3UploadWorker("S3_UploadString", HttpBodySource{&none, nullptr, a0, a1}, *a2, *a3, *a4, events, lg);
        return true;
    default:
        return false;
    }
}
