#include "http/cloud/S3Request.h"

#include <cstring>

#include "core/strings/UrlEncode.h"
#include "core/strings/XString.h"

S3Request::S3Request(const char *verbText, XString &bucketName, XString *object, const StringBuffer &sub)
    : verb(verbText)
{
    query.setSb(sub);
    subResources.setSb(sub);
    bucket.setString(bucketName.getUtf8());
    bucket.toLowerCase();
    if (object) {
        objectRequest = true;
        encodeObjectPath(object->getUtf8(), objectPath);
    }
}

S3Request::S3Request(const char *verbText) : verb(verbText) {}

void S3Request::encodeObjectPath(const char *name, StringBuffer &out)
{
    while (*name == '/')
        ++name;
    for (const char *seg = name;;) {
        const char *end = std::strchr(seg, '/');
        const uint32_t n = end ? static_cast<uint32_t>(end - seg) : static_cast<uint32_t>(std::strlen(seg));
        _zdUrlEncode::percentEncodeRfc3986(seg, n, out);
        if (!end)
            break;
        out.append("/");
        seg = end + 1;
    }
}

void S3Request::authorizationForLog(const StringBuffer &value, StringBuffer &out)
{
    // "AWS KEYID:signature" or "AWS4-HMAC-SHA256 Credential=KEYID/scope,...".
    const char *text = value.getString();
    const char *blank = std::strchr(text, ' ');
    if (!blank) {
        out.append(text);
        return;
    }
    out.appendN(text, static_cast<uint32_t>(blank - text + 1));
    const char *id = blank + 1;
    if (std::strncmp(id, "Credential=", 11) == 0)
        id += 11;
    const size_t n = std::strcspn(id, ":/,");
    out.appendN(id, static_cast<uint32_t>(n));
}
