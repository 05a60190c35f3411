// One signed S3 request as the S3 methods describe it to the signer: the
// names, the body and its digests, and what the signing leaves for sending.
#pragma once

#include "core/strings/StringBuffer.h"

class DataBuffer;
class LogBase;
class XString;

// What becomes of the client's Content-MD5 field: removed, the signed value
// of an upload, or the MD5 of the body set before signing.
enum class S3Md5 { Remove, Signed, Body };

struct S3Request {
    // The bucket lower-cased; without an object name the request is a bucket
    // request. The sub-resources go into the URL and both signatures.
    S3Request(const char *verb, XString &bucket, XString *object, const StringBuffer &subResources);
    // No bucket: the service itself (the bucket list).
    explicit S3Request(const char *verb);

    // The object name without leading '/', every byte but the unreserved
    // ones and '/' percent-encoded, so URL, start line and both signatures
    // carry the same text and '%', '?', '#' or '&' are plain characters.
    static void encodeObjectPath(const char *name, StringBuffer &out);
    // The scheme and access key id of an "Authorization" value, never its signature.
    static void authorizationForLog(const StringBuffer &value, StringBuffer &out);

    const char *verb;
    StringBuffer bucket;
    StringBuffer objectPath;
    bool objectRequest = false;
    // Sent in the URL and signed by version 4; version 2 signs only subResources.
    StringBuffer query;
    StringBuffer subResources;
    const DataBuffer *body = nullptr;
    const char *contentType = nullptr;
    // A file's MD5 in base64 (version 2) or SHA-256 in hex (version 4).
    StringBuffer fileDigest;
    S3Md5 md5 = S3Md5::Remove;

    // Filled by the signing step.
    StringBuffer host;
    StringBuffer url;
};

// Where a download goes: the bytes in memory or a file, and with a charset
// the bytes converted into text as well.
struct S3DownloadTarget {
    DataBuffer *bytes;
    XString *localPath = nullptr;
    XString *charset = nullptr;
    XString *text = nullptr;
};
