// The AWS credentials and signing settings of one HTTP client, and the
// "Authorization" values of AWS signature versions 2 and 4.
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"

class LogBase;
class MimeHeader;

class _zdAwsS3 {
public:
    _zdAwsS3() = default;
    virtual ~_zdAwsS3() = default;

    bool awsAuthHeaderV2(const char *verb, MimeHeader &header, const char *resource, const unsigned char *body,
                         uint32_t bodyLen, const char *contentMd5, const char *contentType, const char *date,
                         StringBuffer &outMd5, StringBuffer &outValue, LogBase &log);
    // Sets "x-amz-date" and "x-amz-content-sha256" in header; payloadHash is
    // computed when empty.
    bool awsAuthHeaderV4(const char *verb, const char *canonicalUri, const char *query, MimeHeader &header,
                         const unsigned char *body, uint32_t bodyLen, StringBuffer &payloadHash,
                         StringBuffer &outValue, LogBase &log);

    void s3_buildStringToSign(const char *verb, MimeHeader &header, const unsigned char *body, uint32_t bodyLen,
                              const char *contentMd5, const char *contentType, const char *date,
                              const StringBuffer &amzLines, const char *resource, StringBuffer &outMd5,
                              StringBuffer &out, LogBase &log);
    static void constructAmzHeadersV2(const MimeHeader &header, StringBuffer &lines, LogBase &log);
    static bool constructAmzHeadersV4(const MimeHeader &header, StringBuffer &lines, StringBuffer &signedHeaders,
                                      LogBase &log);
    void signatureV2(const StringBuffer &toSign, StringBuffer &out) const;
    static void canonicalQueryV4(const char *query, StringBuffer &out);
    // The query as a URL carries it: the pieces in their order, each encoded
    // as the version 4 canonical query encodes it (a piece without "=" keeps none).
    static void encodeQueryForUrl(const char *query, StringBuffer &out);
    static void awsUriEncode(const char *text, StringBuffer &out);
    static void appendSha256HexLower(const unsigned char *bytes, uint32_t n, StringBuffer &out);
    // The current UTC time as an amz date (yyyymmddThhmmssZ).
    static void amzDateNow(StringBuffer &out);
    // scope = date stamp/region/service/aws4_request; toSign the version 4 string to sign.
    void stringToSignV4(const StringBuffer &amzDate, const char *service, const StringBuffer &canonicalRequest,
                        StringBuffer &scope, StringBuffer &toSign) const;
    // The lower-case hex signature over toSign with the key chain of the date and service.
    void signatureV4(const char *dateStamp, const char *service, const StringBuffer &toSign,
                     StringBuffer &out) const;
    static void hmacSha256(const unsigned char *key, uint32_t keyLen, const char *data, unsigned char out[32]);

    int32_t m_signatureVersion = 2;
    StringBuffer m_accessKey;
    StringBuffer m_secretKey;
    StringBuffer m_region{"us-east-1"};
    StringBuffer m_service{"s3"};
};
