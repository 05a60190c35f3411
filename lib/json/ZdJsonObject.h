// A JSON object: its members in document order (duplicates allowed; look-ups
// find the first).
#pragma once

#include <cstdint>

#include "core/strings/StringBuffer.h"
#include "json/ZdJsonBase.h"
#include "json/ZdJsonNodeList.h"

class LogBase;
class _zdJsonMember;
class _zdJsonValue;
class _zdWeakPtr;
struct _zdJsonEmitParams;

class _zdJsonObject : public _zdJsonBase {
public:
    // An empty object without member list; null when memory runs out.
    static _zdJsonObject *createNew(_zdJsonDoc *doc);
    ~_zdJsonObject() override;

    // Null while the object has no member list.
    _zdJsonNodeList *members() { return m_nodeForm ? &m_members : nullptr; }
    int32_t getNumMembers() const;
    _zdJsonMember *getMemberAt(int32_t i) const;
    // Index of the first member whose stored name equals the bytes, -1 when none.
    int32_t findMember(const char *name, uint32_t n) const;
    int32_t findMember(const StringBuffer &name) const { return findMember(name.getString(), name.getSize()); }
    bool nameAt(int32_t i, StringBuffer &out) const;
    int32_t typeAt(int32_t i) const;
    bool stringAt(int32_t i, StringBuffer &out) const;
    _zdJsonValue *valueAt(int32_t i) const;
    _zdJsonObject *objectAt(int32_t i) const;
    // The member's value node when one exists, without making one for a
    // scalar held in place: for the look-ups that want containers only.
    _zdJsonValue *containerAt(int32_t i) const;
    // The member's value node, or the object it holds unless valueNode is set.
    _zdJsonBase *resolveValueAt(int32_t i, bool valueNode) const;

    bool ensureMembers();
    // A negative i or one past the members appends; others insert before i.
    bool insertMember(int32_t i, _zdJsonMember *member, LogBase *log);
    bool addObjectAt(int32_t i, const StringBuffer &name, LogBase &log);
    bool addArrayAt(int32_t i, const StringBuffer &name);
    bool addValueAt(int32_t i, const StringBuffer &name, const StringBuffer &text, bool stringFlag, LogBase &log);
    // True also when i is out of range.
    bool removeMemberAt(int32_t i);
    bool clearMembers();

    _zdWeakPtr *getWeakRef();
    // A negative i means the last member.
    _zdWeakPtr *objectRefAt(int32_t i) const;
    _zdWeakPtr *arrayRefAt(int32_t i) const;
    // The first object, in pre-order, that has a member of that stored name.
    _zdWeakPtr *findObjectWithMember(const StringBuffer &name);

    // The decoded name of every member, or "No members." without a member list.
    void logMembers(LogBase &log);
    bool emitObject(StringBuffer &out, _zdJsonEmitParams &params);
    _zdJsonBase *jsonPath2(const char *path, char delimiter, bool autoCreate, int mode, int32_t i, int32_t j,
                           int32_t k, LogBase &log);

    void detachChildren(JsonStack<_zdJsonBase *> &out);

private:
    explicit _zdJsonObject(_zdJsonDoc *doc) : _zdJsonBase(kObjectNode, doc) { m_members.reset(); }
    void dropMembers();
    _zdJsonValue *memberValueAt(int32_t i) const;
    // Inserts a new member, deleting it when that fails.
    bool insertNewMember(int32_t i, _zdJsonMember *member, LogBase *log);

    _zdJsonNodeList m_members;
};
