#include "core/objects/ZandrelObject.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"

namespace {
// Ids are handed out from several threads; an atomic keeps them unique.
std::atomic<uint64_t> g_nextObjectId{100};
}

void ZandrelObject::deleteObject(ZandrelObject *obj)
{
    if (!obj)
        return;
    if (obj->m_objTag != kTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    delete obj;
}

NonRefCountedObj *NonRefCountedObj::createNew() { return new (std::nothrow) NonRefCountedObj(); }

ZandrelObjectWithId::ZandrelObjectWithId() : m_objectId(g_nextObjectId.fetch_add(1))
{
    if (m_objectId == 0)
        m_objectId = 1;
}

ZandrelInt *ZandrelInt::createNew() { return new (std::nothrow) ZandrelInt(); }

ZandrelInt *ZandrelInt::createNew(int32_t value) { return new (std::nothrow) ZandrelInt(value); }

void ObjectOwner::set(ZandrelObject *obj)
{
    if (m_obj != obj)
        ZandrelObject::deleteObject(m_obj);
    m_obj = obj;
}

ZandrelObject *ObjectOwner::release()
{
    ZandrelObject *obj = m_obj;
    m_obj = nullptr;
    return obj;
}

ByteArrayOwner::~ByteArrayOwner() { freeNullSafe(m_block); }

void ByteArrayOwner::set(void *block)
{
    if (m_block != block)
        freeNullSafe(m_block);
    m_block = block;
}

void *ByteArrayOwner::release()
{
    void *block = m_block;
    m_block = nullptr;
    return block;
}

char *Utf8StringOwner::takeSbString(zandrel::StringBuffer &sb)
{
    freeString();
    m_str = sb.detachString(nullptr);
    return m_str;
}

char *Utf8StringOwner::copySbString(const zandrel::StringBuffer &sb)
{
    freeString();
    m_str = sb.copyToNewArray(nullptr);
    return m_str;
}

void Utf8StringOwner::freeString()
{
    freeNullSafe(m_str);
    m_str = nullptr;
}
