// The single-owner handle that holds one reference to a ZandrelX509.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

class ExtPtrArray;
class LogBase;
class ZandrelX509;

class ZandrelX509Holder : public NonRefCountedObj {
public:
    // Holds a new empty model (none when memory runs out).
    ZandrelX509Holder();
    ~ZandrelX509Holder() override;
    ZandrelX509Holder(const ZandrelX509Holder &) = delete;
    ZandrelX509Holder &operator=(const ZandrelX509Holder &) = delete;

    static ZandrelX509Holder *createFromX509(ZandrelX509 *x509);
    // Null when the bytes do not load.
    static ZandrelX509Holder *createFromDer(const unsigned char *der, uint32_t n, LogBase &log);
    static bool appendX509(ZandrelX509 *x509, ExtPtrArray &holders, LogBase &log);
    // The model held at index (no reference added), or null.
    static ZandrelX509 *x509At(const ExtPtrArray &holders, int32_t index);

    ZandrelX509 *getX509() const { return m_x509; }
    // Holds x509 instead of the current model; null or the same model changes nothing.
    void setX509(ZandrelX509 *x509);

private:
    ZandrelX509 *m_x509;
};
