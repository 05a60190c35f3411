#include "api/ZdHashtable.h"

#include <new>

#include "api/WrapperCalls.h"
#include "core/containers/ClsHashtable.h"

using Table = ClsHashtable;

ZdHashtable::ZdHashtable() { m_core.attach(Table::createNewCls()); }

ZdHashtable *ZdHashtable::createNew() { return new (std::nothrow) ZdHashtable(); }

void ZdHashtable::attachImpl(ClsHashtable *impl) { m_core.attach(impl); }

void ZdHashtable::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

bool ZdHashtable::AddStr(const char *key, const char *value) { return callFlag<&Table::AddStr>(*this, key, value); }
bool ZdHashtable::Contains(const char *key) { return callKept<&Table::Contains>(*this, false, key); }
bool ZdHashtable::Remove(const char *key) { return callKept<&Table::Remove>(*this, false, key); }
bool ZdHashtable::LookupStr(const char *key, ZdString &out) { return callText<&Table::LookupStr>(*this, out, key); }
const char *ZdHashtable::lookupStr(const char *key) { return textRing<&Table::LookupStr>(*this, key); }
void ZdHashtable::Clear() { callDone<&Table::Clear>(*this); }
