#include "api/ZdHttpResponse.h"

#include <new>

#include "api/WrapperCalls.h"
#include "http/client/ClsHttpResponse.h"

ZdHttpResponse::ZdHttpResponse() { m_core.attach(ClsHttpResponse::createNew()); }

ZdHttpResponse::ZdHttpResponse(int) {}

ZdHttpResponse *ZdHttpResponse::createNew() { return new (std::nothrow) ZdHttpResponse(); }

void ZdHttpResponse::attachImpl(ClsHttpResponse *impl) { m_core.attach(impl); }

void ZdHttpResponse::get_BodyStr(ZdString &out) { getText<&ClsHttpResponse::BodyStr>(*this, out); }

const char *ZdHttpResponse::bodyStr() { return textProperty<&ClsHttpResponse::BodyStr>(*this); }

int ZdHttpResponse::get_StatusCode() { return getValue<&ClsHttpResponse::get_StatusCode>(*this); }
