#include "core/tasks/ZdTaskArg.h"

#include <new>

#include "core/objects/ClsBaseHolder.h"
#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"

_zdTaskArg *_zdTaskArg::createNew() { return new (std::nothrow) _zdTaskArg(); }

const char *_zdTaskArg::typeName() const
{
    switch (m_type) {
    case kObject: return "int";
    case kInt64: return "int64";
    case kUint32: return "ulong";
    case kBool: return "bool";
    case kString: return "string";
    case kBytes: return "bytes";
    case kCls: return "object";
    default: return "void";
    }
}

void _zdTaskArg::reset()
{
    if (m_type == kString || m_type == kBytes || m_type == kCls)
        ZandrelObject::deleteObject(m_obj);
    m_obj = nullptr;
    m_type = kNone;
    m_word = m_high = 0;
}

void _zdTaskArg::setWords(Type type, uint32_t low, uint32_t high)
{
    reset();
    m_type = type;
    m_word = low;
    m_high = high;
}

void _zdTaskArg::setPointer(Type type, ZandrelObject *obj)
{
    reset();
    m_type = type;
    m_obj = obj;
}

void _zdTaskArg::setObject(ZandrelObject *obj) { setPointer(kObject, obj); }
void _zdTaskArg::setInt(int32_t value) { setWords(kObject, uint32_t(value), 0); }
void _zdTaskArg::setInt64(int64_t value) { setWords(kInt64, uint32_t(value), uint32_t(uint64_t(value) >> 32)); }
void _zdTaskArg::setUint32(uint32_t value) { setWords(kUint32, value, 0); }
void _zdTaskArg::setBool(bool value) { setWords(kBool, value ? 1 : 0, 0); }
void _zdTaskArg::setString(XString *text) { setPointer(kString, text); }
void _zdTaskArg::setBytes(DataBuffer *bytes) { setPointer(kBytes, bytes); }
void _zdTaskArg::setCls(_clsBaseHolder *holder) { setPointer(kCls, holder); }

XString *_zdTaskArg::string() const { return m_type == kString ? static_cast<XString *>(m_obj) : nullptr; }

DataBuffer *_zdTaskArg::bytes() const { return m_type == kBytes ? static_cast<DataBuffer *>(m_obj) : nullptr; }

ClsBase *_zdTaskArg::cls() const
{
    return m_type == kCls && m_obj ? static_cast<_clsBaseHolder *>(m_obj)->getCls() : nullptr;
}
