/*
 * Keeps one reference to a certificate model for as long as the holder lives: the constructor
 * takes it on a new empty model, setX509 exchanges it and the destructor gives it back.
 */
#include "pki/x509/ZandrelX509Holder.h"

#include <new>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/x509/HeldReference.h"
#include "pki/x509/ZandrelX509.h"

ZandrelX509Holder::ZandrelX509Holder() : m_x509(ZandrelX509::create())
{
    if (m_x509)
        m_x509->addRef();
}

ZandrelX509Holder::~ZandrelX509Holder()
{
    if (m_x509)
        m_x509->release();
}

ZandrelX509Holder *ZandrelX509Holder::createFromX509(ZandrelX509 *x509)
{
    if (!x509)
        return nullptr;
    // The constructor has already made an empty model; setX509 puts x509 in its place.
    auto *h = new (std::nothrow) ZandrelX509Holder();
    if (h)
        h->setX509(x509);
    return h;
}

ZandrelX509Holder *ZandrelX509Holder::createFromDer(const unsigned char *der, uint32_t n, LogBase &log)
{
    auto *h = new (std::nothrow) ZandrelX509Holder();
    // A holder whose model is absent or does not load is deleted here, so a caller gets a loaded
    // model or null.
    if (h && (!h->m_x509 || !h->m_x509->loadX509DerAlt(der, n, nullptr, log))) {
        delete h;
        return nullptr;
    }
    return h;
}

bool ZandrelX509Holder::appendX509(ZandrelX509 *x509, ExtPtrArray &holders, LogBase &)
{
    return appendOrDelete(holders, createFromX509(x509));
}

ZandrelX509 *ZandrelX509Holder::x509At(const ExtPtrArray &holders, int32_t index)
{
    auto *h = static_cast<ZandrelX509Holder *>(holders.elementAt(index));
    return h ? h->m_x509 : nullptr;
}

void ZandrelX509Holder::setX509(ZandrelX509 *x509) { holdReference(m_x509, x509); }
