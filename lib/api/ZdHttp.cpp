#include "api/ZdHttp.h"

#include <new>

#include "api/ZdBaseProgress.h"
#include "core/objects/ZdWeakPtr.h"
#include "http/client/ClsHttp.h"

namespace {
// The callback kind of the HTTP client's progress interface.
constexpr int32_t kHttpCallbackKind = 3;
} // namespace

ZdHttp::ZdHttp() { m_core.attach(ClsHttp::createNew()); }

ZdHttp::ZdHttp(int) {}

ZdHttp *ZdHttp::createNew() { return new (std::nothrow) ZdHttp(); }

void ZdHttp::attachImpl(ClsHttp *impl) { m_core.attach(impl); }

void ZdHttp::resetContent()
{
    if (ClsBase *impl = m_core.liveImpl())
        impl->resetContent();
}

void ZdHttp::put_EventCallbackObject(ZdBaseProgress *obj)
{
    _zdWeakPtr *weak = obj ? obj->getWeakPtr() : nullptr;
    if (weak == getEventCallbackRef())
        return;
    if (!weak) {
        setEventCallbackRef(nullptr, callbackKind());
        return;
    }
    weak->addRef();
    setEventCallbackRef(weak, kHttpCallbackKind);
}

ZdBaseProgress *ZdHttp::get_EventCallbackObject()
{
    _zdWeakPtr *weak = getEventCallbackRef();
    if (!weak)
        return nullptr;
    void *target = weak->lockTarget();
    if (target)
        weak->unlockTarget();
    return static_cast<ZdBaseProgress *>(target);
}
