/*
 * Loads, emits and navigates JSON through a handle that refers to one node of a shared document.
 * Loading and emitting first give an empty handle a document, while lookups leave it empty and
 * report nothing found. Calls that reach into the tree lock the node, resolve an index or path to
 * an inner node and use that raw pointer only while the lock is held. To hand a node out, they
 * take its weak reference, leave the lock and wrap the reference in a new handle that shares the
 * document.
 */
#include "json/ClsJsonObject.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ClsHashtable.h"
#include "core/objects/ZdWeakPtr.h"
#include "core/strings/ClsStringBuilder.h"
#include "json/ClsJsonArray.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"
#include "text/ClsMethodScope.h"

ClsJsonObject *ClsJsonObject::createNewCls() { return new (std::nothrow) ClsJsonObject(); }

// Lets go of the references here; the base destructor's own clearJson then finds both null and
// does nothing.
ClsJsonObject::~ClsJsonObject() { clearJson(); }

void ClsJsonObject::get_PathDelimiter(XString &out)
{
    const char text[2] = {m_delimiter, 0};
    out.clear();
    out.appendUtf8(text);
}

// Only the first byte left after trimming counts: " / " sets '/', and "->" sets '-'. Blanks alone
// trim to nothing and change nothing.
void ClsJsonObject::put_PathDelimiter(XString &delimiter)
{
    delimiter.trim();
    CritSecExitor lock(this);
    uint32_t n = 0;
    const char *text = delimiter.getCurrentStrAndSize(n);
    if (n)
        m_delimiter = text[0];
}

int ClsJsonObject::get_Size()
{
    CritSecExitor lock(this);
    JsonObjectLock node(*this);
    return node.node() ? node.node()->getNumMembers() : 0;
}

// ----- Documents -----

bool ClsJsonObject::ensureDoc()
{
    // Having a document is enough here, even when this handle's node has been removed from it, so
    // callers still have to test their node lock.
    if (hasDocRef())
        return true;
    _zdJsonDoc *doc = _zdJsonDoc::createNew();
    if (!doc || !doc->resetDoc()) {
        deleteJsonTree(doc);
        return false;
    }
    _zdWeakPtr *docRef = _zdWeakPtr::createNew(doc);
    if (!docRef) {
        deleteJsonTree(doc);
        return false;
    }
    // From here on the handle holds the document through docRef, so a later failure is undone by
    // clearJson, whereas the earlier ones delete the document directly.
    attach(docRef, nullptr);
    _zdWeakPtr *nodeRef = doc->topObject()->getWeakRef();
    if (!nodeRef) {
        clearJson();
        return false;
    }
    setNodeRef(nodeRef);
    return true;
}

// Unlike ensureDoc, this neither resets the new document nor sets a node reference; loadJson sees
// the missing node, lets the parser supply the top object and then refers to that.
bool ClsJsonObject::ensureDocRef()
{
    if (hasDocRef())
        return true;
    _zdJsonDoc *doc = _zdJsonDoc::createNew();
    _zdWeakPtr *docRef = doc ? _zdWeakPtr::createNew(doc) : nullptr;
    if (!docRef) {
        deleteJsonTree(doc);
        return false;
    }
    attach(docRef, nullptr);
    return true;
}

bool ClsJsonObject::loadJson(DataBuffer &bytes, LogBase &log)
{
    CritSecExitor lock(this);
    if (!ensureDocRef())
        return false;
    _zdJsonDoc *doc = lockJsonDoc();
    if (!doc)
        return false;
    // A live node is emptied and parsed into, so a handle on an inner object replaces only that
    // object's members. With no live node, null goes to the parser and the handle is tied to the
    // document's top object afterwards.
    _zdJsonObject *node = lockJsonObject();
    if (node)
        node->clearMembers();
    bool ok = doc->parseJsonDoc(bytes, true, node, log);
    if (ok && !doc->topObject()) {
        log.logError("No top JSON object.");
        ok = false;
    }
    if (ok && !node) {
        _zdWeakPtr *top = doc->topObject()->getWeakRef();
        ok = top != nullptr;
        if (ok)
            setNodeRef(top);
    }
    // Tested by the pointer locked above: when it was null, setNodeRef may just have stored a
    // reference that was never locked here and must not be unlocked.
    if (node)
        unlockJsonObject();
    unlockJsonDoc();
    // The old members were removed before parsing, so a failed load cannot bring them back; the
    // handle lets go of the document instead, once both locks are left.
    if (!ok)
        clearJson();
    return ok;
}

bool ClsJsonObject::loadText(const StringBuffer &text, LogBase &log)
{
    DataBuffer bytes;
    if (!bytes.appendSb(text))
        return false;
    return loadJson(bytes, log);
}

bool ClsJsonObject::Load(XString &json)
{
    ClsMethodScope scope(*this, "Load");
    const bool ok = loadText(json.getUtf8Sb(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJsonObject::LoadSb(ClsStringBuilder &sb)
{
    ClsMethodScope scope(*this, "LoadSb");
    // The builder stays locked while its text is copied and parsed, so another thread that takes
    // the same lock cannot change it midway.
    CritSecExitor sbLock(&sb);
    const bool ok = loadText(sb.text().getUtf8Sb(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJsonObject::LoadFile(XString &path)
{
    ClsMethodScope scope(*this, "LoadFile");
    // Clearing first makes the file load into a new document, unlike Load, which fills the current
    // node; other handles keep the old document. A file that cannot be read leaves this handle
    // empty.
    clearJson();
    DataBuffer bytes;
    if (!bytes.loadFile(path.getUtf8(), &log()))
        return false;
    const bool ok = loadJson(bytes, log());
    logSuccessFailure(ok);
    return ok;
}

// ----- Emitting -----

bool ClsJsonObject::emitNode(StringBuffer &out, _zdHashMap *variables, bool substitute, bool omitEmpty, LogBase &log)
{
    CritSecExitor lock(this);
    if (!ensureDoc())
        return false;
    // ensureDoc also passes a handle whose node was removed, so this lock can still come back
    // null.
    JsonObjectLock node(*this);
    if (!node.node()) {
        log.logError("Internal Error: Failed to lock JSON object.");
        return false;
    }
    _zdJsonEmitParams params;
    params.compact = m_compact;
    params.crlf = m_crlf;
    params.substitute = substitute;
    params.omitEmpty = omitEmpty;
    params.variables = variables;
    return node.node()->emitObject(out, params);
}

bool ClsJsonObject::emitToSb(StringBuffer &out, LogBase &log) { return emitNode(out, nullptr, false, false, log); }

bool ClsJsonObject::emitWithSubs(StringBuffer &out, _zdHashMap *variables, bool omitEmpty, LogBase &log)
{
    return emitNode(out, variables, true, omitEmpty, log);
}

bool ClsJsonObject::emitBase64Url(StringBuffer &out, LogBase &log)
{
    StringBuffer text;
    emitToSb(text, log);
    DataBuffer bytes;
    return bytes.appendSb(text) && bytes.encodeDb("base64url", out);
}

bool ClsJsonObject::Emit(XString &out)
{
    ClsMethodScope scope(*this, "Emit");
    out.clear();
    if (!ensureDoc())
        return false;
    const bool ok = emitToSb(out.getUtf8SbForWrite(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJsonObject::EmitSb(ClsStringBuilder &sb)
{
    ClsMethodScope scope(*this, "EmitSb");
    if (!ensureDoc())
        return false;
    // The builder is not cleared here, while Emit clears its output first.
    CritSecExitor sbLock(&sb);
    const bool ok = emitToSb(sb.text().getUtf8SbForWrite(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJsonObject::EmitWithSubs(ClsHashtable &variables, bool omitEmpty, XString &out)
{
    ClsMethodScope scope(*this, "EmitWithSubs");
    out.clear();
    if (!ensureDoc())
        return false;
    // The emitter is given a pointer to the table's map, so the table stays locked until the text
    // is done.
    CritSecExitor tableLock(&variables);
    return emitWithSubs(out.getUtf8SbForWrite(), variables.map(), omitEmpty, log());
}

// ----- Navigation -----

_zdJsonBase *ClsJsonObject::resolvePath(_zdJsonBase *from, const char *path, bool autoCreate, int mode, LogBase &log)
{
    // A null start is accepted, so callers can pass the result of a failed node lock straight in.
    // The node returned is part of the tree and may be used only while the caller's lock lasts.
    if (!from || from->nodeType() != _zdJsonBase::kObjectNode)
        return nullptr;
    return static_cast<_zdJsonObject *>(from)->jsonPath2(path, m_delimiter, autoCreate, mode, m_i, m_j, m_k, log);
}

ClsJsonObject *ClsJsonObject::objectHandle(_zdWeakPtr *nodeRef) { return newJsonHandle<ClsJsonObject>(*this, nodeRef); }

ClsJsonArray *ClsJsonObject::arrayHandle(_zdWeakPtr *nodeRef)
{
    // The new array handle takes on this handle's emit settings; objectHandle leaves its handle
    // with the class defaults.
    ClsJsonArray *array = newJsonHandle<ClsJsonArray>(*this, nodeRef);
    if (array) {
        array->put_EmitCompact(m_compact);
        array->put_EmitCrLf(m_crlf);
    }
    return array;
}

int ClsJsonObject::TypeAt(int index)
{
    ClsMethodScope scope(*this, "TypeAt");
    JsonObjectLock node(*this);
    return node.node() ? node.node()->typeAt(index) : 0;
}

bool ClsJsonObject::NameAt(int index, XString &out)
{
    ClsMethodScope scope(*this, "NameAt");
    out.clear();
    JsonObjectLock node(*this);
    return node.node() && node.node()->nameAt(index, out.getUtf8SbForWrite());
}

int ClsJsonObject::indexOf(const StringBuffer &name)
{
    JsonObjectLock node(*this);
    return node.node() ? node.node()->findMember(name) : -1;
}

int ClsJsonObject::IndexOf(XString &name)
{
    ClsMethodScope scope(*this, "IndexOf");
    return indexOf(name.getUtf8Sb());
}

ClsJsonObject *ClsJsonObject::objectAt(int index)
{
    JsonObjectLock node(*this);
    if (!node.node())
        return nullptr;
    _zdWeakPtr *ref = node.node()->objectRefAt(index);
    // The weak reference outlasts the lock, so the handle is built outside it. If the node is
    // removed in between, the handle still comes into being but its calls fail.
    node.unlock();
    return objectHandle(ref);
}

ClsJsonArray *ClsJsonObject::arrayAt(int index)
{
    JsonObjectLock node(*this);
    if (!node.node())
        return nullptr;
    _zdWeakPtr *ref = node.node()->arrayRefAt(index);
    node.unlock();
    return arrayHandle(ref);
}

ClsJsonObject *ClsJsonObject::ObjectAt(int index)
{
    ClsMethodScope scope(*this, "ObjectAt");
    return objectAt(index);
}

ClsJsonArray *ClsJsonObject::ArrayAt(int index)
{
    ClsMethodScope scope(*this, "ArrayAt");
    return arrayAt(index);
}

ClsJsonObject *ClsJsonObject::objectOf(const char *path, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "objectOf");
    JsonObjectLock node(*this);
    _zdJsonBase *found = resolvePath(node.node(), path, false, kValueOrObject, log);
    if (!found)
        return nullptr;
    // kValueOrObject lets either kind of node come back, so the type is tested before the cast.
    if (found->nodeType() != _zdJsonBase::kObjectNode) {
        log.logError("Path did not end at a JSON object.");
        return nullptr;
    }
    _zdWeakPtr *ref = static_cast<_zdJsonObject *>(found)->getWeakRef();
    node.unlock();
    return objectHandle(ref);
}

ClsJsonObject *ClsJsonObject::ObjectOf(XString &path)
{
    ClsMethodScope scope(*this, "ObjectOf");
    return objectOf(path.getUtf8(), log());
}

ClsJsonArray *ClsJsonObject::ArrayOf(XString &path)
{
    ClsMethodScope scope(*this, "ArrayOf");
    JsonObjectLock node(*this);
    if (!node.node())
        return nullptr;
    _zdJsonBase *found = resolvePath(node.node(), path.getUtf8(), false, kValueOrObject, log());
    _zdWeakPtr *ref = nullptr;
    if (found && found->nodeType() == _zdJsonBase::kObjectNode)
        log().logError("Path did not end at a JSON array.");
    else if (found)
        ref = static_cast<_zdJsonValue *>(found)->getWeakRef();
    // A null ref, left by a path that found nothing or ended at an object, passes through
    // arrayHandle and comes back as null.
    node.unlock();
    ClsJsonArray *array = arrayHandle(ref);
    logSuccessFailure(array != nullptr);
    return array;
}

int ClsJsonObject::sizeOfArray(const char *path, LogBase &log)
{
    CritSecExitor lock(this);
    JsonObjectLock node(*this);
    _zdJsonBase *found = resolvePath(node.node(), path, false, kValueOrObject, log);
    if (!found)
        return -1;
    if (found->nodeType() == _zdJsonBase::kObjectNode) {
        log.logError("Path did not end at a JSON array.");
        return -1;
    }
    _zdJsonValue *value = static_cast<_zdJsonValue *>(found);
    // An empty array gives 0, which keeps it apart from failure: for {"a":[1,2,3],"b":5}, path a
    // gives 3, while b and an unknown c give -1.
    return value->isArray() ? value->getArraySize() : -1;
}

int ClsJsonObject::SizeOfArray(XString &path)
{
    ClsMethodScope scope(*this, "SizeOfArray");
    return sizeOfArray(path.getUtf8(), log());
}

bool ClsJsonObject::hasMember(const char *path, LogBase &log)
{
    CritSecExitor lock(this);
    JsonObjectLock node(*this);
    // autoCreate is false, so asking about a path does not add it. A path that ends at an object
    // counts as well as one that ends at a value.
    return resolvePath(node.node(), path, false, kValueOrObject, log) != nullptr;
}

bool ClsJsonObject::HasMember(XString &path)
{
    ClsMethodScope scope(*this, "HasMember");
    return hasMember(path.getUtf8(), log());
}

int ClsJsonObject::JsonTypeOf(XString &path)
{
    ClsMethodScope scope(*this, "JsonTypeOf");
    JsonObjectLock node(*this);
    // Zero means the handle has no live node; -1 means the path found nothing or ended at an
    // object.
    if (!node.node())
        return 0;
    _zdJsonBase *found = resolvePath(node.node(), path.getUtf8(), false, kValueOrObject, log());
    if (!found)
        return -1;
    if (found->nodeType() != _zdJsonBase::kValueNode) {
        log().logError("Path did not end at a JSON value.");
        return -1;
    }
    return static_cast<_zdJsonValue *>(found)->getJsonType();
}

ClsJsonObject *ClsJsonObject::GetDocRoot()
{
    ClsMethodScope scope(*this, "GetDocRoot");
    JsonObjectLock node(*this);
    if (!node.node())
        return nullptr;
    // Works from a handle on an inner node too, since the node itself supplies the reference to
    // its document's root.
    _zdWeakPtr *ref = node.node()->getDocRootRef();
    node.unlock();
    return objectHandle(ref);
}
