#include "api/ZdHttpRequest.h"

#include "api/WrapperCalls.h"
#include "http/client/ClsHttpRequest.h"

ZdHttpRequest::ZdHttpRequest() { m_core.attach(ClsHttpRequest::createNew()); }

void ZdHttpRequest::put_Verb(const char *verb) { putText<&ClsHttpRequest::put_Verb>(*this, verb); }

void ZdHttpRequest::put_Path(const char *path) { putText<&ClsHttpRequest::put_Path>(*this, path); }

void ZdHttpRequest::put_ContentType(const char *type) { putText<&ClsHttpRequest::put_ContentType>(*this, type); }

void ZdHttpRequest::AddHeader(const char *name, const char *value)
{
    callDone<&ClsHttpRequest::AddHeader>(*this, name, value);
}

bool ZdHttpRequest::AddFileForUpload2(const char *name, const char *path, const char *contentType)
{
    return callFlag<&ClsHttpRequest::AddFileForUpload2>(*this, name, path, contentType);
}
