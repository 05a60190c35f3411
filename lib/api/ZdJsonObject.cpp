#include "api/ZdJsonObject.h"

#include <new>

#include "api/WrapperCalls.h"
#include "json/ClsJsonObject.h"

using Json = ClsJsonObject;

ZdJsonObject::ZdJsonObject() { m_core.attach(Json::createNewCls()); }

ZdJsonObject *ZdJsonObject::createNew() { return new (std::nothrow) ZdJsonObject(); }

void ZdJsonObject::attachImpl(ClsJsonObject *impl) { m_core.attach(impl); }

void ZdJsonObject::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

int ZdJsonObject::get_Size() { return getValue<&Json::get_Size>(*this); }
bool ZdJsonObject::get_EmitCompact() { return getValue<&Json::get_EmitCompact>(*this); }
void ZdJsonObject::put_EmitCompact(bool compact) { putValue<&Json::put_EmitCompact>(*this, compact); }
bool ZdJsonObject::Load(const char *json) { return callFlag<&Json::Load>(*this, json); }
bool ZdJsonObject::Emit(ZdString &out) { return callText<&Json::Emit>(*this, out); }
const char *ZdJsonObject::emit() { return textRing<&Json::Emit>(*this); }
bool ZdJsonObject::StringOf(const char *path, ZdString &out) { return callText<&Json::StringOf>(*this, out, path); }
const char *ZdJsonObject::stringOf(const char *path) { return textRing<&Json::StringOf>(*this, path); }

bool ZdJsonObject::UpdateString(const char *path, const char *value)
{
    return callFlag<&Json::UpdateString>(*this, path, value);
}
