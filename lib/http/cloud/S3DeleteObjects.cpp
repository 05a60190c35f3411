// Deleting several S3 objects in one signed POST of a "Delete" document.
#include "http/client/ClsHttp.h"

#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "http/client/ClsHttpResponse.h"
#include "http/cloud/S3Request.h"
#include "http/cloud/S3RequestScope.h"
#include "http/engine/ZdHttpRequest.h"
#include "http/url/UrlObject.h"
#include "text/ClsStringArray.h"
#include "xml/ClsXml.h"

namespace {

// "key;VersionId=id" names a version; any other text is the key itself.
void splitVersion(const StringBuffer &entry, StringBuffer &key, StringBuffer &version)
{
    const char *text = entry.getString();
    const char *semi = std::strchr(text, ';');
    if (!semi || !entry.containsSubstring("VersionId=")) {
        key.setSb(entry);
        return;
    }
    key.appendN(text, static_cast<uint32_t>(semi - text));
    const char *eq = std::strchr(semi + 1, '=');
    if (!eq)
        return;
    version.append(eq + 1);
    version.trimWhitespace();
    const uint32_t n = version.getSize();
    if (n >= 2 && version.charAt(0) == '"' && version.charAt(n - 1) == '"') {
        version.shorten(1);
        version.removeRange(0, 1);
    }
}

} // namespace

bool ClsHttp::s3DeleteObjectsXml(ClsStringArray &names, StringBuffer &out, LogBase &lg)
{
    ClsXml *doc = ClsXml::create();
    if (!doc)
        return false;
    doc->setTag("Delete");
    doc->newChild2("Quiet", "true");
    const int32_t n = names.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        StringBuffer entry, key, version;
        names.getStringSb(i, entry);
        splitVersion(entry, key, version);
        ClsXml *object = doc->newChild("Object", "", &lg);
        if (!object)
            break;
        object->newChild2("Key", key.getString());
        if (version.getSize())
            object->newChild2("VersionId", version.getString());
        object->release();
    }
    const bool ok = doc->getXml(false, out, lg);
    doc->release();
    return ok;
}

ClsHttpResponse *ClsHttp::S3_DeleteMultipleObjects(XString &bucket, ClsStringArray &names, ProgressEvent *progress)
{
    CritSecExitor lock(this);
    LogBase &lg = log();
    enterMethodWithLog("S3_DeleteMultipleObjects", lg);
    lg.logDataXString("bucketName", bucket);
    StringBuffer xml;
    ClsHttpResponse *response = nullptr;
    if (s3DeleteObjectsXml(names, xml, lg)) {
        lg.logDataSb("xmlBody", xml);
        response = s3PostDelete(bucket, xml, progress, lg);
    }
    logSuccessFailureTo(response != nullptr, lg);
    lg.leaveContext();
    return response;
}

ClsHttpResponse *ClsHttp::s3PostDelete(XString &bucket, const StringBuffer &xml, ProgressEvent *progress,
                                       LogBase &lg)
{
    DataBuffer body;
    body.append(xml.getString(), xml.getSize());
    StringBuffer none;
    S3Request req("POST", bucket, nullptr, none);
    req.subResources.setString("delete");
    req.query.setString("delete");
    req.body = &body;
    req.contentType = "application/xml";
    req.md5 = S3Md5::Body;
    S3RequestScope scope(settings());
    if (!s3SignRequest(scope, req, lg))
        return nullptr;
    settings().DefaultHeaders.replaceField("Content-Type", "application/xml", lg);

    XString url;
    url.setFromSbUtf8(req.url);
    substituteUrlVars(url);
    UrlObject parsed;
    if (!parsed.urlObject_loadUrl(url.getUtf8(), lg))
        return nullptr;
    _zdHttpRequest request;
    request.setVerb("POST");
    request.setBodyBytes(body);
    request.setPath("/?delete");
    finalizeRequestHeader(request, parsed.host.getString(), parsed.port, lg);
    settings().PercentDoneOnDownload = body.getSize() <= kPercentDoneBodyLimit;
    ClsHttpResponse *response = requestToNewResponse(parsed, request, progress, lg);
    if (response)
        response->setDomainFromUrl(url.getUtf8(), lg);
    XString header;
    get_LastResponseHeader(header);
    lg.logDataXString("responseHeader", header);
    return response;
}
