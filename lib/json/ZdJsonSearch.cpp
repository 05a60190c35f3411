// The search for the first object that has a member of a given name: depth
// first, pre-order, an object's own members before its nested content. The
// walk keeps its pending nodes on a stack of its own, so any depth is searched.
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

static bool hasMemberNamed(const _zdJsonObject &object, const StringBuffer &name)
{
    return object.findMember(name) >= 0;
}

// Pushes the containers below a node in reverse order, so that they pop in document order.
static bool pushNested(_zdJsonBase *node, JsonStack<_zdJsonBase *> &pending)
{
    if (node->nodeType() == _zdJsonBase::kObjectNode) {
        const _zdJsonObject *object = static_cast<_zdJsonObject *>(node);
        for (int32_t i = object->getNumMembers() - 1; i >= 0; --i) {
            _zdJsonValue *value = object->containerAt(i);
            if (!value)
                continue;
            if (value->kind() == _zdJsonValue::kObject && value->object() && !pending.push(value->object()))
                return false;
            if (value->isArray() && !pending.push(value))
                return false;
        }
        return true;
    }
    const _zdJsonValue *array = static_cast<_zdJsonValue *>(node);
    for (int32_t i = array->getArraySize() - 1; i >= 0; --i) {
        _zdJsonBase *element = array->elementAt(i);
        if (!element)
            continue;
        const bool container = element->nodeType() == _zdJsonBase::kObjectNode ||
                               static_cast<_zdJsonValue *>(element)->isArray();
        if (container && !pending.push(element))
            return false;
    }
    return true;
}

static _zdWeakPtr *searchFrom(_zdJsonBase *start, const StringBuffer &name)
{
    JsonStack<_zdJsonBase *> pending;
    if (!pending.push(start))
        return nullptr;
    while (!pending.empty()) {
        _zdJsonBase *node = pending.pop();
        if (node->nodeType() == _zdJsonBase::kObjectNode) {
            _zdJsonObject *object = static_cast<_zdJsonObject *>(node);
            if (hasMemberNamed(*object, name))
                return object->getWeakRef();
        }
        if (!pushNested(node, pending))
            return nullptr;
    }
    return nullptr;
}

_zdWeakPtr *_zdJsonObject::findObjectWithMember(const StringBuffer &name) { return searchFrom(this, name); }
