// The wrapper base that keeps the application's callback object: its weak
// pointer (one reference held) and the callback kind, the number of the
// public interface the object implements (3: the HTTP client's).
#pragma once

#include <cstdint>

#include "api/ZdMultiByteBase.h"

class _zdWeakPtr;

class ZdClassWithCallbacks : public ZdMultiByteBase {
public:
    ZdClassWithCallbacks() = default;
    ~ZdClassWithCallbacks() override;

    // Takes over the caller's reference; the pointer already held changes nothing.
    void setEventCallbackRef(_zdWeakPtr *weak, int32_t kind);
    _zdWeakPtr *getEventCallbackRef() const { return m_callback; }
    int32_t callbackKind() const { return m_kind; }

private:
    _zdWeakPtr *m_callback = nullptr;
    int32_t m_kind = 0;
};
