// Record search over arrays of objects, the search for an object by member
// name, cloning, and the named texts of the predefined registry.
#include "core/buffers/DataBuffer.h"
#include "json/ClsJsonObject.h"
#include "json/PredefinedJson.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"
#include "text/ClsMethodScope.h"

_zdJsonValue *ClsJsonObject::navigateToArray(JsonObjectLock &node, const char *path, LogBase &log)
{
    LogContextExitor ctx(log, "navigateToArray");
    _zdJsonBase *found = resolvePath(node.node(), path, false, kValueOrObject, log);
    if (found && found->nodeType() == _zdJsonBase::kValueNode && static_cast<_zdJsonValue *>(found)->isArray())
        return static_cast<_zdJsonValue *>(found);
    if (found)
        log.logError("Path did not end at a JSON array.");
    node.unlock();
    return nullptr;
}

bool ClsJsonObject::valueAtPathFrom(_zdJsonBase *object, const char *path, StringBuffer &out, LogBase &log)
{
    out.clear();
    _zdJsonBase *found = resolvePath(object, path, false, kValueOrObject, log);
    return found && found->nodeType() == _zdJsonBase::kValueNode && static_cast<_zdJsonValue *>(found)->getText(out);
}

_zdJsonObject *ClsJsonObject::findRecordNode(JsonObjectLock &node, XString &arrayPath, XString &relPath,
                                             XString &pattern, bool caseSensitive)
{
    _zdJsonValue *array = navigateToArray(node, arrayPath.getUtf8(), log());
    if (!array)
        return nullptr;
    StringBuffer text;
    const int32_t count = array->getArraySize();
    for (int32_t i = 0; i < count; ++i) {
        _zdJsonBase *element = array->elementAt(i);
        if (!element || element->nodeType() != _zdJsonBase::kObjectNode)
            continue;
        if (valueAtPathFrom(element, relPath.getUtf8(), text, log()) &&
            text.matchesWildcard(pattern.getUtf8(), caseSensitive))
            return static_cast<_zdJsonObject *>(element);
    }
    return nullptr;
}

ClsJsonObject *ClsJsonObject::FindRecord(XString &arrayPath, XString &relPath, XString &pattern, bool caseSensitive)
{
    ClsMethodScope scope(*this, "FindRecord");
    if (!ensureDoc())
        return nullptr;
    JsonObjectLock node(*this);
    _zdJsonObject *record = findRecordNode(node, arrayPath, relPath, pattern, caseSensitive);
    if (!record) {
        logSuccessFailure(false);
        return nullptr;
    }
    _zdWeakPtr *ref = record->getWeakRef();
    node.unlock();
    return objectHandle(ref);
}

bool ClsJsonObject::FindRecordString(XString &arrayPath, XString &relPath, XString &pattern, bool caseSensitive,
                                     XString &returnPath, XString &out)
{
    ClsMethodScope scope(*this, "FindRecordString");
    out.clear();
    if (!ensureDoc())
        return false;
    JsonObjectLock node(*this);
    _zdJsonObject *record = findRecordNode(node, arrayPath, relPath, pattern, caseSensitive);
    if (!record) {
        logSuccessFailure(false);
        return false;
    }
    return valueAtPathFrom(record, returnPath.getUtf8(), out.getUtf8SbForWrite(), log());
}

ClsJsonObject *ClsJsonObject::FindObjectWithMember(XString &name)
{
    ClsMethodScope scope(*this, "FindObjectWithMember");
    if (!ensureDoc())
        return nullptr;
    JsonObjectLock node(*this);
    if (!node.node())
        return nullptr;
    _zdWeakPtr *ref = node.node()->findObjectWithMember(name.getUtf8Sb());
    node.unlock();
    return objectHandle(ref);
}

ClsJsonObject *ClsJsonObject::Clone()
{
    ClsMethodScope scope(*this, "Clone");
    ClsJsonObject *copy = createNewCls();
    if (!copy)
        return nullptr;
    StringBuffer text;
    DataBuffer bytes;
    if (!emitToSb(text, log()) || !bytes.takeString(text) || !copy->loadJson(bytes, log())) {
        copy->release();
        return nullptr;
    }
    return copy;
}

bool ClsJsonObject::Predefine(XString &name)
{
    ClsMethodScope scope(*this, "Predefine");
    const bool compact = m_compact;
    m_compact = true;
    StringBuffer text;
    bool ok = emitToSb(text, log());
    m_compact = compact;
    return ok && PredefinedJson::definePredefined(name.getUtf8(), text.getString());
}

bool ClsJsonObject::LoadPredefined(XString &name)
{
    ClsMethodScope scope(*this, "LoadPredefined");
    StringBuffer text;
    return PredefinedJson::getPredefined(name.getUtf8(), text) && loadText(text, log());
}
