#include "json/ZdJsonObject.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZdWeakPtr.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonValue.h"

_zdJsonObject *_zdJsonObject::createNew(_zdJsonDoc *doc)
{
    return new (doc ? doc->pool() : nullptr, std::nothrow) _zdJsonObject(doc);
}

_zdJsonObject::~_zdJsonObject()
{
    dropSelfRef();
    dropMembers();
}

void _zdJsonObject::dropMembers()
{
    if (m_nodeForm)
        deleteJsonNodeList(m_members, nodePool());
    m_nodeForm = 0;
}

void _zdJsonObject::detachChildren(JsonStack<_zdJsonBase *> &out)
{
    if (m_nodeForm && detachJsonNodeList(m_members, nodePool(), out))
        m_nodeForm = 0;
}

int32_t _zdJsonObject::getNumMembers() const { return m_members.getSize(); }

_zdJsonMember *_zdJsonObject::getMemberAt(int32_t i) const
{
    return static_cast<_zdJsonMember *>(m_members.elementAt(i));
}

int32_t _zdJsonObject::findMember(const char *name, uint32_t n) const
{
    const int32_t count = getNumMembers();
    for (int32_t i = 0; i < count; ++i) {
        _zdJsonMember *member = getMemberAt(i);
        if (member && member->nameEquals(name, n))
            return i;
    }
    return -1;
}

bool _zdJsonObject::nameAt(int32_t i, StringBuffer &out) const
{
    _zdJsonMember *member = getMemberAt(i);
    return member && member->getName(out);
}

_zdJsonValue *_zdJsonObject::memberValueAt(int32_t i) const
{
    _zdJsonMember *member = getMemberAt(i);
    return member ? member->value() : nullptr;
}

int32_t _zdJsonObject::typeAt(int32_t i) const
{
    _zdJsonMember *member = getMemberAt(i);
    return member ? member->valueType() : -1;
}

bool _zdJsonObject::stringAt(int32_t i, StringBuffer &out) const
{
    _zdJsonMember *member = getMemberAt(i);
    return member && member->getValueText(out);
}

_zdJsonValue *_zdJsonObject::valueAt(int32_t i) const { return memberValueAt(i); }

_zdJsonValue *_zdJsonObject::containerAt(int32_t i) const
{
    _zdJsonMember *member = getMemberAt(i);
    return member ? member->valueNode() : nullptr;
}

_zdJsonObject *_zdJsonObject::objectAt(int32_t i) const
{
    _zdJsonValue *value = containerAt(i);
    return value ? value->object() : nullptr;
}

_zdJsonBase *_zdJsonObject::resolveValueAt(int32_t i, bool valueNode) const
{
    _zdJsonValue *value = memberValueAt(i);
    if (!value || valueNode || value->kind() != _zdJsonValue::kObject)
        return value;
    return value->object();
}

bool _zdJsonObject::ensureMembers()
{
    m_nodeForm = 1;
    return true;
}

void _zdJsonObject::logMembers(LogBase &log)
{
    LogContextExitor ctx(log, "logMembers");
    if (!members()) {
        log.logInfo("No members.");
        return;
    }
    const int32_t count = getNumMembers();
    for (int32_t i = 0; i < count; ++i) {
        StringBuffer name;
        if (nameAt(i, name))
            log.logDataSb("name", name);
    }
}

bool _zdJsonObject::insertMember(int32_t i, _zdJsonMember *member, LogBase *log)
{
    if (!ensureMembers())
        return false;
    bool ok;
    const char *failure;
    if (i < 0) {
        ok = m_members.append(nodePool(), member);
        failure = "Failed to append member object.";
    } else if (i < m_members.getSize()) {
        ok = m_members.insertAt(nodePool(), i, member);
        failure = "Failed to insert member object.";
    } else {
        ok = m_members.append(nodePool(), member);
        failure = "Failed to append member object..";
    }
    if (!ok && log)
        log->logError(failure);
    return ok;
}

bool _zdJsonObject::insertNewMember(int32_t i, _zdJsonMember *member, LogBase *log)
{
    if (insertMember(i, member, log))
        return true;
    deleteJsonTree(member);
    return false;
}

bool _zdJsonObject::addObjectAt(int32_t i, const StringBuffer &name, LogBase &log)
{
    if (!ensureMembers()) {
        log.logError("Failed to create members array.");
        return false;
    }
    _zdJsonMember *member = newObjectMember(doc(), name, log);
    if (!member) {
        log.logError("newObjectMember failed.");
        return false;
    }
    if (!insertNewMember(i, member, &log)) {
        log.logError("insertMember failed.");
        return false;
    }
    return true;
}

bool _zdJsonObject::addArrayAt(int32_t i, const StringBuffer &name)
{
    _zdJsonMember *member = newArrayMember(doc(), name);
    return member && insertNewMember(i, member, nullptr);
}

bool _zdJsonObject::addValueAt(int32_t i, const StringBuffer &name, const StringBuffer &text, bool stringFlag,
                               LogBase &log)
{
    _zdJsonMember *member = newValueMember(doc(), name, text, stringFlag, log);
    return member && insertNewMember(i, member, nullptr);
}

bool _zdJsonObject::removeMemberAt(int32_t i)
{
    deleteJsonTree(m_members.removeAt(i));
    return true;
}

bool _zdJsonObject::clearMembers()
{
    dropMembers();
    return ensureMembers();
}

_zdWeakPtr *_zdJsonObject::getWeakRef() { return sharedSelfRef(); }

_zdWeakPtr *_zdJsonObject::objectRefAt(int32_t i) const
{
    if (i < 0)
        i = getNumMembers() - 1;
    _zdJsonObject *object = objectAt(i);
    return object ? object->getWeakRef() : nullptr;
}

_zdWeakPtr *_zdJsonObject::arrayRefAt(int32_t i) const
{
    if (i < 0)
        i = getNumMembers() - 1;
    _zdJsonValue *value = containerAt(i);
    return value ? value->getWeakRef() : nullptr;
}
