// The method ids of the HTTP client's background calls: what a stored call
// runs when its thread starts.
#pragma once

#include <cstdint>

namespace HttpBgMethod {

constexpr int32_t kDownload = 1;
constexpr int32_t kQuickGetStr = 2;
constexpr int32_t kDownloadAppend = 3;
constexpr int32_t kGetHead = 4;
constexpr int32_t kPostBinary = 5;
constexpr int32_t kPostUrlEncoded = 6;
constexpr int32_t kPostXml = 7;
constexpr int32_t kPutBinary = 8;
constexpr int32_t kPutText = 9;
constexpr int32_t kQuickDeleteStr = 10;
constexpr int32_t kQuickGet = 11;
constexpr int32_t kQuickGetObj = 12;
constexpr int32_t kQuickPutStr = 13;
constexpr int32_t kResumeDownload = 14;
constexpr int32_t kSynchronousRequest = 15;
constexpr int32_t kXmlRpc = 16;
constexpr int32_t kXmlRpcPut = 17;
constexpr int32_t kS3DeleteBucket = 19;
constexpr int32_t kS3DeleteObject = 20;
constexpr int32_t kS3DownloadBytes = 21;
constexpr int32_t kS3DownloadFile = 22;
constexpr int32_t kS3DownloadString = 23;
constexpr int32_t kS3ListBucketObjects = 24;
constexpr int32_t kS3ListBuckets = 25;
constexpr int32_t kS3UploadBytes = 26;
constexpr int32_t kS3UploadFile = 27;
constexpr int32_t kS3UploadString = 28;
constexpr int32_t kS3CreateBucket = 29;
constexpr int32_t kDownloadHash = 30;
constexpr int32_t kPostJson2 = 31;
constexpr int32_t kS3FileExists = 32;
constexpr int32_t kSvcOauthAccessToken = 33;
constexpr int32_t kPBinary = 34;
constexpr int32_t kPText = 35;

} // namespace HttpBgMethod
