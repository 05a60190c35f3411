#include "http/cloud/ZdAwsS3.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Md5.h"
#include "crypto/hash/Sha2.h"
#include "crypto/mac/Hmac.h"
#include "http/cloud/S3Request.h"
#include "http/mime/MimeField.h"
#include "http/mime/MimeHeader.h"
#include "os/time/ZandrelSysTime.h"

namespace {

constexpr const char *kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct SignedField {
    std::string name;   // lower-cased
    std::string value;  // trimmed; the values of repeated fields joined with ","
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The value trimmed; with collapse, each inner run of blanks is one space.
std::string trimmed(const StringBuffer &sb, bool collapse)
{
    StringBuffer t(sb);
    t.trimWhitespace();
    std::string v(t.getString(), t.getSize());
    if (!collapse)
        return v;
    std::string out;
    out.reserve(v.size());
    for (char c : v) {
        if (!isBlank(c))
            out += c;
        else if (out.empty() || out.back() != ' ')
            out += ' ';
    }
    return out;
}

// The fields that pass keep(), lower-cased, once per name with their values
// joined in header order, sorted by name (the published canonical form).
// Version 4 signs each value with its inner runs of blanks as one space.
template <typename Keep>
std::vector<SignedField> canonicalFields(const MimeHeader &header, bool collapse, Keep keep)
{
    std::vector<SignedField> fields;
    for (int32_t i = 0; i < header.getNumFields(); ++i) {
        const MimeField *f = header.getFieldAt(i);
        if (!f)
            continue;
        StringBuffer name(f->m_mfName);
        name.trimWhitespace();
        name.toLowerCase();
        if (!keep(name))
            continue;
        const std::string n(name.getString(), name.getSize());
        const std::string v = trimmed(f->m_value, collapse);
        auto hit = std::find_if(fields.begin(), fields.end(), [&](const SignedField &s) { return s.name == n; });
        if (hit == fields.end())
            fields.push_back({n, v});
        else
            hit->value += "," + v;
    }
    std::sort(fields.begin(), fields.end(), [](const SignedField &a, const SignedField &b) { return a.name < b.name; });
    return fields;
}

void appendLines(const std::vector<SignedField> &fields, StringBuffer &out)
{
    for (const auto &f : fields) {
        out.appendN(f.name.data(), static_cast<uint32_t>(f.name.size()));
        out.append(":");
        out.appendN(f.value.data(), static_cast<uint32_t>(f.value.size()));
        out.append("\n");
    }
}

void encodeResource(const char *resource, StringBuffer &out)
{
    const char *q = std::strchr(resource, '?');
    StringBuffer path;
    path.appendN(resource, q ? static_cast<uint32_t>(q - resource) : static_cast<uint32_t>(std::strlen(resource)));
    path.urlEncodeKeepPath();
    out.append(path.getString());
    if (q) {
        StringBuffer query(q);
        query.urlEncodeKeepQuery();
        out.append(query.getString());
    }
}

void appendHexLower(const unsigned char *bytes, uint32_t n, StringBuffer &out)
{
    static const char kHex[] = "0123456789abcdef";
    for (uint32_t i = 0; i < n; ++i) {
        const char pair[2] = {kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
        out.appendN(pair, 2);
    }
}

} // namespace

void _zdAwsS3::constructAmzHeadersV2(const MimeHeader &header, StringBuffer &lines, LogBase &log)
{
    const auto fields = canonicalFields(header, false, [](const StringBuffer &n) {
        return n.beginsWith("x-amz-") && !n.equals("x-amz-date");
    });
    appendLines(fields, lines);
    if (log.m_verboseLogging && !fields.empty())
        log.logDataSb("sbAmzHeaders", lines);
}

void _zdAwsS3::s3_buildStringToSign(const char *verb, MimeHeader &header, const unsigned char *body,
                                    uint32_t bodyLen, const char *contentMd5, const char *contentType,
                                    const char *date, const StringBuffer &amzLines, const char *resource,
                                    StringBuffer &outMd5, StringBuffer &out, LogBase &log)
{
    LogContextExitor context(log, "s3_buildStringToSign");
    out.append(verb);
    out.append("\n");
    outMd5.clear();
    if (body && bodyLen) {
        unsigned char digest[16];
        _zdMd5 md5;
        md5.digestBytes(body, bodyLen, digest);
        outMd5.appendBase64(digest, 16);
    } else if (contentMd5) {
        outMd5.append(contentMd5);
    }
    out.append(outMd5.getString());
    out.append("\n");
    out.append(contentType ? contentType : "");
    out.append("\n");
    StringBuffer amzDate;
    LogNull quiet;
    if (header.getFieldValue("x-amz-date", amzDate, quiet))
        amzDate.trimWhitespace();
    out.append(amzDate.getSize() ? amzDate.getString() : (date ? date : ""));
    out.append("\n");
    out.append(amzLines.getString());
    if (resource)
        encodeResource(resource, out);
}

void _zdAwsS3::signatureV2(const StringBuffer &toSign, StringBuffer &out) const
{
    DataBuffer mac;
    Hmac::doHMAC(toSign.getString(), toSign.getSize(), m_secretKey.getString(), static_cast<int>(m_secretKey.getSize()),
                 kHashSha1, mac);
    out.appendBase64(mac.getData(), mac.getSize());
}

bool _zdAwsS3::awsAuthHeaderV2(const char *verb, MimeHeader &header, const char *resource, const unsigned char *body,
                               uint32_t bodyLen, const char *contentMd5, const char *contentType, const char *date,
                               StringBuffer &outMd5, StringBuffer &outValue, LogBase &log)
{
    LogContextExitor context(log, "awsAuthHeaderV2");
    if (log.m_verboseLogging) {
        if (resource)
            log.logData("resource", resource);
        else
            log.logInfo("resource is NULL.");
    }
    StringBuffer amzLines, toSign;
    constructAmzHeadersV2(header, amzLines, log);
    s3_buildStringToSign(verb, header, body, bodyLen, contentMd5, contentType, date, amzLines, resource, outMd5,
                         toSign, log);
    if (log.m_verboseLogging) {
        StringBuffer shown("[");
        shown.append(toSign.getString());
        shown.append("]");
        log.logDataSb("stringToSign", shown);
    }
    StringBuffer signature;
    signatureV2(toSign, signature);
    outValue.setString("AWS ");
    outValue.append(m_accessKey.getString());
    outValue.append(":");
    outValue.append(signature.getString());
    return true;
}

void _zdAwsS3::awsUriEncode(const char *text, StringBuffer &out)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        const unsigned char c = *p;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '~' || c == '.') {
            out.appendChar(static_cast<char>(c));
        } else if (c == '%') {
            out.appendChar('%');
            for (int k = 0; k < 2 && p[1]; ++k) {
                ++p;
                out.appendChar(static_cast<char>(*p >= 'a' && *p <= 'f' ? *p - 32 : *p));
            }
        } else {
            const char esc[3] = {'%', kHex[c >> 4], kHex[c & 15]};
            out.appendN(esc, 3);
        }
    }
}

namespace {

// The pieces of a query between "&"s; an "&" inside double quotes or after a backslash does not split.
std::vector<std::string> queryPieces(const char *query)
{
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (const char *p = query; *p; ++p) {
        if (*p == '\\' && p[1]) {
            pieces.back() += *p;
            pieces.back() += *++p;
            continue;
        }
        if (*p == '"')
            quoted = !quoted;
        if (*p == '&' && !quoted)
            pieces.emplace_back();
        else
            pieces.back() += *p;
    }
    return pieces;
}

void appendEncodedPieces(const std::vector<std::string> &pieces, bool emptyValueEq, StringBuffer &out)
{
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out.append("&");
        const std::string &piece = pieces[i];
        const size_t eq = piece.find('=');
        _zdAwsS3::awsUriEncode(piece.substr(0, eq).c_str(), out);
        if (eq != std::string::npos || emptyValueEq)
            out.append("=");
        if (eq != std::string::npos)
            _zdAwsS3::awsUriEncode(piece.substr(eq + 1).c_str(), out);
    }
}

} // namespace

void _zdAwsS3::canonicalQueryV4(const char *query, StringBuffer &out)
{
    if (!query || !*query)
        return;
    std::vector<std::string> pieces = queryPieces(query);
    std::sort(pieces.begin(), pieces.end());
    appendEncodedPieces(pieces, true, out);
}

void _zdAwsS3::encodeQueryForUrl(const char *query, StringBuffer &out)
{
    if (query && *query)
        appendEncodedPieces(queryPieces(query), false, out);
}

bool _zdAwsS3::constructAmzHeadersV4(const MimeHeader &header, StringBuffer &lines, StringBuffer &signedHeaders,
                                     LogBase &log)
{
    LogContextExitor context(log, "constructAmzHeadersV4");
    const auto fields = canonicalFields(header, true, [](const StringBuffer &n) {
        return n.beginsWith("x-amz-") || n.equals("host") || n.equals("content-type") || n.equals("content-md5");
    });
    auto has = [&](const char *name) {
        return std::any_of(fields.begin(), fields.end(), [&](const SignedField &f) { return f.name == name; });
    };
    if (!has("host")) {
        log.logError("The AWS Signature Version 4 algorithm requires the HOST header to be present.");
        return false;
    }
    if (!has("x-amz-content-sha256")) {
        log.logError("The AWS Signature Version 4 algorithm requires the x-amz-content-sha256 header to be present.");
        return false;
    }
    appendLines(fields, lines);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            signedHeaders.append(";");
        signedHeaders.append(fields[i].name.c_str());
    }
    if (log.m_verboseLogging) {
        log.logDataSb("sbAmzHeaders", lines);
        log.logDataSb("sbSignedHeaders", signedHeaders);
    }
    return true;
}

void _zdAwsS3::appendSha256HexLower(const unsigned char *bytes, uint32_t n, StringBuffer &out)
{
    unsigned char digest[32];
    _zdSha2::calcSha256(bytes, n, digest);
    appendHexLower(digest, 32, out);
}

void _zdAwsS3::hmacSha256(const unsigned char *key, uint32_t keyLen, const char *data, unsigned char out[32])
{
    Hmac::doHMACRaw(data, static_cast<uint32_t>(std::strlen(data)), key, static_cast<int>(keyLen), kHashSha256, out);
}

void _zdAwsS3::amzDateNow(StringBuffer &out)
{
    ZandrelSysTime now;
    now.setCurrentGmt();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02uT%02u%02u%02uZ", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    out.setString(stamp);
}

void _zdAwsS3::stringToSignV4(const StringBuffer &amzDate, const char *service, const StringBuffer &canonicalRequest,
                              StringBuffer &scope, StringBuffer &toSign) const
{
    scope.appendN(amzDate.getString(), 8);
    scope.append("/");
    scope.append(m_region.getString());
    scope.append("/");
    scope.append(service);
    scope.append("/aws4_request");
    toSign.setString("AWS4-HMAC-SHA256\n");
    toSign.append(amzDate.getString());
    toSign.append("\n");
    toSign.append(scope.getString());
    toSign.append("\n");
    appendSha256HexLower(reinterpret_cast<const unsigned char *>(canonicalRequest.getString()),
                         canonicalRequest.getSize(), toSign);
}

void _zdAwsS3::signatureV4(const char *dateStamp, const char *service, const StringBuffer &toSign,
                           StringBuffer &out) const
{
    StringBuffer secret("AWS4");
    secret.append(m_secretKey.getString());
    unsigned char key[32], next[32];
    hmacSha256(reinterpret_cast<const unsigned char *>(secret.getString()), secret.getSize(), dateStamp, key);
    secret.secureClear();
    hmacSha256(key, 32, m_region.getString(), next);
    hmacSha256(next, 32, service, key);
    hmacSha256(key, 32, "aws4_request", next);
    unsigned char mac[32];
    hmacSha256(next, 32, toSign.getString(), mac);
    appendHexLower(mac, 32, out);
}

bool _zdAwsS3::awsAuthHeaderV4(const char *verb, const char *canonicalUri, const char *query, MimeHeader &header,
                               const unsigned char *body, uint32_t bodyLen, StringBuffer &payloadHash,
                               StringBuffer &outValue, LogBase &log)
{
    LogContextExitor context(log, "awsAuthHeaderV4");
    if (log.m_verboseLogging) {
        log.logData("canonicalUri", canonicalUri);
        log.logData("canonicalQueryString", query ? query : "");
    }
    StringBuffer amzDate;
    amzDateNow(amzDate);
    LogNull quiet;
    header.replaceField("x-amz-date", amzDate.getString(), quiet);
    if (!payloadHash.getSize()) {
        if (body && bodyLen) {
            LogContextExitor hashContext(log, "sha256_hash");
            appendSha256HexLower(body, bodyLen, payloadHash);
        } else {
            payloadHash.setString(kEmptySha256);
        }
    }
    header.replaceField("x-amz-content-sha256", payloadHash.getString(), quiet);

    StringBuffer lines, signedHeaders;
    if (!constructAmzHeadersV4(header, lines, signedHeaders, log))
        return false;

    StringBuffer request(verb);
    request.trimWhitespace();
    request.toUpperCase();
    request.append("\n");
    StringBuffer uri(canonicalUri);
    uri.urlEncodeKeepPath();
    request.append(uri.getString());
    request.append("\n");
    canonicalQueryV4(query, request);
    request.append("\n");
    request.append(lines.getString());
    request.append("\n");
    request.append(signedHeaders.getString());
    request.append("\n");
    request.append(payloadHash.getString());
    if (log.m_verboseLogging)
        log.logDataSb("canonicalRequest", request);

    StringBuffer dateStamp, scope, toSign;
    dateStamp.appendN(amzDate.getString(), 8);
    stringToSignV4(amzDate, m_service.getString(), request, scope, toSign);
    if (log.m_verboseLogging)
        log.logDataSb("stringToSign", toSign);

    StringBuffer signature;
    signatureV4(dateStamp.getString(), m_service.getString(), toSign, signature);

    outValue.setString("AWS4-HMAC-SHA256 Credential=");
    outValue.append(m_accessKey.getString());
    outValue.append("/");
    outValue.append(scope.getString());
    outValue.append(",SignedHeaders=");
    outValue.append(signedHeaders.getString());
    outValue.append(",Signature=");
    outValue.append(signature.getString());
    // The signature authorizes this request to anyone who reads it: the log
    // shows the scheme and the key id only.
    StringBuffer shown;
    S3Request::authorizationForLog(outValue, shown);
    log.logDataSb("authHeaderValue", shown);
    return true;
}
