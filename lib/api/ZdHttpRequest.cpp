#include "api/ZdHttpRequest.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdBinData.h"
#include "api/ZdStringBuilder.h"
#include "http/client/ClsHttpRequest.h"

using Req = ClsHttpRequest;

ZdHttpRequest::ZdHttpRequest() { m_core.attach(Req::createNew()); }

ZdHttpRequest *ZdHttpRequest::createNew() { return new (std::nothrow) ZdHttpRequest(); }

void ZdHttpRequest::attachImpl(ClsHttpRequest *impl) { m_core.attach(impl); }

void ZdHttpRequest::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

// --- Properties ---

void ZdHttpRequest::get_Boundary(ZdString &out) { getText<&Req::get_Boundary>(*this, out); }
const char *ZdHttpRequest::boundary() { return textProperty<&Req::get_Boundary>(*this); }
void ZdHttpRequest::put_Boundary(const char *text) { putText<&Req::put_Boundary>(*this, text); }

void ZdHttpRequest::get_Charset(ZdString &out) { getText<&Req::get_Charset>(*this, out); }
const char *ZdHttpRequest::charset() { return textProperty<&Req::get_Charset>(*this); }
void ZdHttpRequest::put_Charset(const char *name) { putText<&Req::put_Charset>(*this, name); }

void ZdHttpRequest::get_ContentType(ZdString &out) { getText<&Req::get_ContentType>(*this, out); }
const char *ZdHttpRequest::contentType() { return textProperty<&Req::get_ContentType>(*this); }
void ZdHttpRequest::put_ContentType(const char *type) { putText<&Req::put_ContentType>(*this, type); }

void ZdHttpRequest::get_EntireHeader(ZdString &out) { getText<&Req::get_EntireHeader>(*this, out); }
const char *ZdHttpRequest::entireHeader() { return textProperty<&Req::get_EntireHeader>(*this); }
void ZdHttpRequest::put_EntireHeader(const char *header) { putText<&Req::put_EntireHeader>(*this, header); }

void ZdHttpRequest::get_Verb(ZdString &out) { getText<&Req::get_Verb>(*this, out); }
const char *ZdHttpRequest::verb() { return textProperty<&Req::get_Verb>(*this); }
void ZdHttpRequest::put_Verb(const char *verb) { putText<&Req::put_Verb>(*this, verb); }

void ZdHttpRequest::get_HttpVersion(ZdString &out) { getText<&Req::get_HttpVersion>(*this, out); }
const char *ZdHttpRequest::httpVersion() { return textProperty<&Req::get_HttpVersion>(*this); }
void ZdHttpRequest::put_HttpVersion(const char *version) { putText<&Req::put_HttpVersion>(*this, version); }

void ZdHttpRequest::get_Path(ZdString &out) { getText<&Req::get_Path>(*this, out); }
const char *ZdHttpRequest::path() { return textProperty<&Req::get_Path>(*this); }
void ZdHttpRequest::put_Path(const char *path) { putText<&Req::put_Path>(*this, path); }

int ZdHttpRequest::get_NumHeaderFields() { return getValue<&Req::get_NumHeaderFields>(*this); }
int ZdHttpRequest::get_NumParams() { return getValue<&Req::get_NumParams>(*this); }
bool ZdHttpRequest::get_SendCharset() { return getValue<&Req::get_SendCharset>(*this); }
void ZdHttpRequest::put_SendCharset(bool send) { putValue<&Req::put_SendCharset>(*this, send); }

// --- Methods with a flag result ---

bool ZdHttpRequest::AddBytesForUpload(const char *name, const char *filename, ZdByteData &bytes)
{
    return callFlag<&Req::AddBytesForUpload>(*this, name, filename, bytes);
}

bool ZdHttpRequest::AddBytesForUpload2(const char *name, const char *filename, ZdByteData &bytes,
                                       const char *contentType)
{
    return callFlag<&Req::AddBytesForUpload2>(*this, name, filename, bytes, contentType);
}

bool ZdHttpRequest::AddFileForUpload(const char *name, const char *path)
{
    return callFlag<&Req::AddFileForUpload>(*this, name, path);
}

bool ZdHttpRequest::AddFileForUpload2(const char *name, const char *path, const char *contentType)
{
    return callFlag<&Req::AddFileForUpload2>(*this, name, path, contentType);
}

bool ZdHttpRequest::AddMwsSignature(const char *domain, const char *secretKey)
{
    return callFlag<&Req::AddMwsSignature>(*this, domain, secretKey);
}

bool ZdHttpRequest::AddStringForUpload(const char *name, const char *filename, const char *text,
                                       const char *charset)
{
    return callFlag<&Req::AddStringForUpload>(*this, name, filename, text, charset);
}

bool ZdHttpRequest::AddStringForUpload2(const char *name, const char *filename, const char *text,
                                        const char *charset, const char *contentType)
{
    return callFlag<&Req::AddStringForUpload2>(*this, name, filename, text, charset, contentType);
}

bool ZdHttpRequest::AddSubHeader(int index, const char *name, const char *value)
{
    return callFlag<&Req::AddSubHeader>(*this, index, name, value);
}

bool ZdHttpRequest::GenerateRequestFile(const char *path)
{
    return callFlag<&Req::GenerateRequestFile>(*this, path);
}

bool ZdHttpRequest::GenerateRequestText(ZdString &out) { return callText<&Req::GenerateRequestText>(*this, out); }
const char *ZdHttpRequest::generateRequestText() { return textRing<&Req::GenerateRequestText>(*this); }

bool ZdHttpRequest::GetHeaderField(const char *name, ZdString &out)
{
    return callText<&Req::GetHeaderField>(*this, out, name);
}
const char *ZdHttpRequest::getHeaderField(const char *name) { return textRing<&Req::GetHeaderField>(*this, name); }

bool ZdHttpRequest::GetHeaderName(int index, ZdString &out)
{
    return callText<&Req::GetHeaderName>(*this, out, index);
}
const char *ZdHttpRequest::getHeaderName(int index) { return textRing<&Req::GetHeaderName>(*this, index); }

bool ZdHttpRequest::GetHeaderValue(int index, ZdString &out)
{
    return callText<&Req::GetHeaderValue>(*this, out, index);
}
const char *ZdHttpRequest::getHeaderValue(int index) { return textRing<&Req::GetHeaderValue>(*this, index); }

bool ZdHttpRequest::GetParam(const char *name, ZdString &out) { return callText<&Req::GetParam>(*this, out, name); }
const char *ZdHttpRequest::getParam(const char *name) { return textRing<&Req::GetParam>(*this, name); }

bool ZdHttpRequest::GetParamName(int index, ZdString &out)
{
    return callText<&Req::GetParamName>(*this, out, index);
}
const char *ZdHttpRequest::getParamName(int index) { return textRing<&Req::GetParamName>(*this, index); }

bool ZdHttpRequest::GetParamValue(int index, ZdString &out)
{
    return callText<&Req::GetParamValue>(*this, out, index);
}
const char *ZdHttpRequest::getParamValue(int index) { return textRing<&Req::GetParamValue>(*this, index); }

bool ZdHttpRequest::GetUrlEncodedParams(ZdString &out) { return callText<&Req::GetUrlEncodedParams>(*this, out); }
const char *ZdHttpRequest::getUrlEncodedParams() { return textRing<&Req::GetUrlEncodedParams>(*this); }

bool ZdHttpRequest::LoadBodyFromBytes(ZdByteData &bytes) { return callFlag<&Req::LoadBodyFromBytes>(*this, bytes); }

bool ZdHttpRequest::LoadBodyFromFile(const char *path) { return callFlag<&Req::LoadBodyFromFile>(*this, path); }

bool ZdHttpRequest::LoadBodyFromBd(ZdBinData &bd) { return callFlag<&Req::LoadBodyFromBd>(*this, bd); }

bool ZdHttpRequest::LoadBodyFromSb(ZdStringBuilder &sb, const char *charset)
{
    return callFlag<&Req::LoadBodyFromSb>(*this, sb, charset);
}

bool ZdHttpRequest::LoadBodyFromString(const char *text, const char *charset)
{
    return callFlag<&Req::LoadBodyFromString>(*this, text, charset);
}

bool ZdHttpRequest::RemoveHeader(const char *name) { return callFlag<&Req::RemoveHeader>(*this, name); }

bool ZdHttpRequest::StreamBodyFromFile(const char *path) { return callFlag<&Req::StreamBodyFromFile>(*this, path); }

bool ZdHttpRequest::StreamChunkFromFile(const char *path, const char *offset, const char *numBytes)
{
    return callFlag<&Req::StreamChunkFromFile>(*this, path, offset, numBytes);
}

// --- Methods without a result ---

void ZdHttpRequest::AddHeader(const char *name, const char *value) { callDone<&Req::AddHeader>(*this, name, value); }
void ZdHttpRequest::AddParam(const char *name, const char *value) { callDone<&Req::AddParam>(*this, name, value); }
void ZdHttpRequest::RemoveAllParams() { callDone<&Req::RemoveAllParams>(*this); }
void ZdHttpRequest::RemoveParam(const char *name) { callDone<&Req::RemoveParam>(*this, name); }
void ZdHttpRequest::SetFromUrl(const char *url) { callDone<&Req::SetFromUrl>(*this, url, true); }
void ZdHttpRequest::UseXmlHttp(const char *xml) { callDone<&Req::UseXmlHttp>(*this, xml); }
void ZdHttpRequest::SetupGet() { callDone<&Req::SetupGet>(*this); }
void ZdHttpRequest::SetupHead() { callDone<&Req::SetupHead>(*this); }
void ZdHttpRequest::SetupPostForm() { callDone<&Req::SetupPostForm>(*this); }
void ZdHttpRequest::SetupPostMultipart() { callDone<&Req::SetupPostMultipart>(*this); }
void ZdHttpRequest::SetupPut() { callDone<&Req::SetupPut>(*this); }
void ZdHttpRequest::SetupUploadPost() { callDone<&Req::SetupUploadPost>(*this); }
void ZdHttpRequest::SetupUploadPut() { callDone<&Req::SetupUploadPut>(*this); }
