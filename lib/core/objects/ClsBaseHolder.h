// Keeps one reference to an implementation object.
#pragma once

#include "core/objects/ZandrelObject.h"

class ClsBase;

class _clsBaseHolder : public ZandrelObject {
public:
    _clsBaseHolder() = default;
    ~_clsBaseHolder() override;
    _clsBaseHolder(const _clsBaseHolder &) = delete;
    _clsBaseHolder &operator=(const _clsBaseHolder &) = delete;

    static _clsBaseHolder *createNew();

    // The held object; no reference added.
    ClsBase *getCls() const { return m_cls; }
    // Holds obj with a reference of its own; the object held before is released.
    void setClsRef(ClsBase *obj);
    // Holds obj, taking over the caller's reference.
    void takeCls(ClsBase *obj);

private:
    ClsBase *m_cls = nullptr;
};
