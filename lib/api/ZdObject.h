// The root of every public class, so that any public object can be deleted
// through a ZdObject pointer.
#pragma once

class ZdObject {
public:
    ZdObject() = default;
    virtual ~ZdObject() = default;
    ZdObject(const ZdObject &) = delete;
    ZdObject &operator=(const ZdObject &) = delete;
};
