// Firebase Realtime Database events applied to the document: a put replaces
// (or for null removes) the value at a slash-separated path, a patch adds or
// replaces members of the object at a path. Every value is stored with the
// JSON type the event gives it: strings escaped with the string flag,
// numbers, booleans and null bare, objects and arrays as such.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsBaseHolder.h"
#include "json/ClsJsonObject.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"
#include "text/ClsMethodScope.h"

namespace {

// Restores the path delimiter on every way out.
class DelimiterSwitch {
public:
    DelimiterSwitch(char &delimiter, char replacement) : m_delimiter(delimiter), m_saved(delimiter)
    {
        delimiter = replacement;
    }
    ~DelimiterSwitch() { m_delimiter = m_saved; }
    DelimiterSwitch(const DelimiterSwitch &) = delete;
    DelimiterSwitch &operator=(const DelimiterSwitch &) = delete;

private:
    char &m_delimiter;
    char m_saved;
};

bool isNumberText(const StringBuffer &text)
{
    const char *p = text.getString();
    for (; *p; ++p)
        if (!(*p == '-' || *p == '.' || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

// A quoted JSON string as the escaped text between its outer quotes; a text
// whose quoting is broken is taken as a plain string. Either way the result
// is escaped again, so that it holds no bare quote or backslash.
bool escapedStringText(const StringBuffer &data, StringBuffer &out)
{
    const char *first = data.getString();
    const char *last = data.findLastChar('"');
    if (*first == '"' && last && last > first) {
        StringBuffer decoded;
        StringBuffer::decodeJsonEscapes(first + 1, uint32_t(last - first - 1), decoded);
        return out.appendSb(decoded) && out.jsonEscape();
    }
    return out.appendSb(data) && out.jsonEscape();
}

} // namespace

bool ClsJsonObject::storePutData(_zdJsonValue *value, StringBuffer &data, int typeCode, LogBase &log)
{
    if (data.isEmpty())
        return value->setText("", 0, true);
    const char first = data.charAt(0);
    if (first == '{') {
        DataBuffer bytes;
        return bytes.appendSb(data) && value->loadJsonObject(bytes, log);
    }
    if (first == '[')
        return value->loadJsonArray(data, log);
    const bool bare = typeCode == kJsonNumber || typeCode == kJsonBool || typeCode == kJsonNull ||
                      data.equals("true") || data.equals("false") || data.equals("null") ||
                      (first != '"' && isNumberText(data));
    if (bare)
        return value->setTextSb(data, false, log);
    StringBuffer text;
    return escapedStringText(data, text) && value->setTextSb(text, true, log);
}

bool ClsJsonObject::firebasePut(const char *path, const char *data, int typeCode, LogBase &log)
{
    LogContextExitor ctx(log, "firebasePut");
    if (log.m_verboseLogging) {
        log.logData("path", path);
        log.logData("dataType", jsonTypeName(typeCode));
    }
    if (!ensureDoc())
        return false;
    StringBuffer trimmedPath(path);
    trimmedPath.trimWhitespace();
    if (trimmedPath.isEmpty() || (trimmedPath.getSize() == 1 && trimmedPath.charAt(0) == m_delimiter)) {
        if (log.m_verboseLogging)
            log.logInfo("Simple load...");
        return loadText(StringBuffer(data), log);
    }
    JsonObjectLock node(*this);
    if (!node.node())
        return false;
    StringBuffer text(data);
    text.trimWhitespace();
    if (typeCode < 0 && text.equals("null"))
        typeCode = kJsonNull;
    const int mode = typeCode == kJsonNull ? kRemove : kValueNode;
    _zdJsonBase *found = resolvePath(node.node(), trimmedPath.getString(), true, mode, log);
    if (!found) {
        if (mode == kRemove)
            return true;
        log.logError("Failed to navigate to path.");
        return false;
    }
    if (found->nodeType() != _zdJsonBase::kValueNode) {
        log.logError("Path did not end at a JSON value.");
        return false;
    }
    return storePutData(static_cast<_zdJsonValue *>(found), text, typeCode, log);
}

void ClsJsonObject::patchMember(_zdJsonObject *target, ClsJsonObject &patch, int i, LogBase &log)
{
    LogContextExitor ctx(log, "patchMember", log.m_verboseLogging);
    const int type = patch.TypeAt(i);
    XString name;
    patch.NameAt(i, name);
    if (log.m_verboseLogging) {
        log.logData("patchMemberType", jsonTypeName(type));
        log.logDataXString("patchMemberName", name);
    }
    // The patch's member texts come back decoded; names and strings are escaped again.
    StringBuffer storedName(name.getUtf8());
    storedName.jsonEscape();
    StringBuffer text;
    if (type == kJsonObject) {
        ClsJsonObject *member = patch.objectAt(i);
        if (!member) {
            log.logError("Failed to get object at index");
            return;
        }
        member->emitToSb(text, log);
        member->release();
    } else {
        patch.stringAt(i, text);
        if (type == kJsonString)
            text.jsonEscape();
    }
    int32_t index = target->findMember(storedName);
    if (index < 0) {
        if (log.m_verboseLogging)
            log.logInfo("patch member does not yet exist, adding new member...");
        StringBuffer empty;
        bool added = type == kJsonObject   ? target->addObjectAt(-1, storedName, log)
                     : type == kJsonArray ? target->addArrayAt(-1, storedName)
                                          : target->addValueAt(-1, storedName, empty, false, log);
        if (!added)
            return;
        index = target->getNumMembers() - 1;
    } else if (log.m_verboseLogging) {
        log.logInfo("patch member already exists, replacing member...");
    }
    _zdJsonValue *value = target->valueAt(index);
    if (!value) {
        log.logError("Failed to get value at index");
        return;
    }
    if (type == kJsonObject) {
        DataBuffer bytes;
        if (bytes.appendSb(text))
            value->loadJsonObject(bytes, log);
    } else if (type == kJsonArray) {
        value->loadJsonArray(text, log);
    } else {
        value->setTextSb(text, type == kJsonString, log);
    }
}

bool ClsJsonObject::firebasePatch(const char *path, const char *data, int, LogBase &log)
{
    LogContextExitor ctx(log, "firebasePatch");
    if (!ensureDoc())
        return false;
    StringBuffer text(data);
    text.trimWhitespace();
    if (text.isEmpty()) {
        log.logError("Patch data is empty.");
        return false;
    }
    if (text.charAt(0) != '{') {
        log.logError("Expected JSON data for patch.");
        log.logDataSb("patchData", text);
        return false;
    }
    ClsJsonObject *patch = createNewCls();
    if (!patch)
        return false;
    _clsBaseHolder holder;
    holder.takeCls(patch);
    if (!patch->loadText(StringBuffer(data), log)) {
        log.logError("JSON parse error in patch data.");
        log.logData("patchData", data);
        return false;
    }
    JsonObjectLock node(*this);
    if (!node.node())
        return false;
    _zdJsonBase *found = resolvePath(node.node(), path, true, kValueOrObject, log);
    if (!found) {
        log.logError("Failed to navigate to path.");
        return false;
    }
    if (found->nodeType() != _zdJsonBase::kObjectNode) {
        log.logError("Path did not end at a JSON object.");
        return false;
    }
    const int count = patch->get_Size();
    if (log.m_verboseLogging)
        log.logDataLong("numPatchMembers", count);
    for (int i = 0; i < count; ++i)
        patchMember(static_cast<_zdJsonObject *>(found), *patch, i, log);
    return true;
}

bool ClsJsonObject::FirebasePut(XString &path, XString &data)
{
    ClsMethodScope scope(*this, "FirebasePut");
    DelimiterSwitch slash(m_delimiter, '/');
    return firebasePut(path.getUtf8(), data.getUtf8(), -1, log());
}

bool ClsJsonObject::FirebasePatch(XString &path, XString &data)
{
    ClsMethodScope scope(*this, "FirebasePatch");
    DelimiterSwitch slash(m_delimiter, '/');
    return firebasePatch(path.getUtf8(), data.getUtf8(), -1, log());
}

// The JSON text of the event's data member, with its type.
static bool eventData(ClsJsonObject &event, StringBuffer &data, int &type, LogBase &log)
{
    const int index = event.indexOf(StringBuffer("data"));
    if (index < 0) {
        log.logError("No data member found in event.");
        return false;
    }
    type = event.TypeAt(index);
    if (type == kJsonObject) {
        ClsJsonObject *inner = event.objectOf("data", log);
        if (!inner) {
            log.logError("No data found in event.");
            return false;
        }
        inner->put_EmitCompact(true);
        inner->emitToSb(data, log);
        inner->release();
        return true;
    }
    if (type != kJsonString)
        return event.stringAt(index, data);
    StringBuffer text;
    event.stringAt(index, text);
    text.jsonEscape();
    return data.appendChar('"') && data.appendSb(text) && data.appendChar('"');
}

bool ClsJsonObject::FirebaseApplyEvent(XString &name, XString &data)
{
    ClsMethodScope scope(*this, "FirebaseApplyEvent");
    if (log().m_verboseLogging) {
        log().logDataXString("name", name);
        log().logDataXString("data", data);
    }
    if (name.equalsUtf8("rules_debug") || name.equalsUtf8("keep-alive")) {
        log().logInfo("Nothing to do");
        log().logDataXString("eventName", name);
        return true;
    }
    ClsJsonObject *event = createNewCls();
    if (!event)
        return false;
    _clsBaseHolder holder;
    holder.takeCls(event);
    DelimiterSwitch slash(m_delimiter, '/');
    bool ok = event->loadText(data.getUtf8Sb(), log());
    if (ok) {
        StringBuffer path, text;
        event->stringOfSb("path", path, log());
        if (log().m_verboseLogging)
            log().logDataSb("path", path);
        int type = -1;
        if (!eventData(*event, text, type, log()))
            return false;
        if (log().m_verboseLogging)
            log().logDataSb("data", text);
        name.trim();
        if (name.equalsIgnoreCaseUtf8("put"))
            ok = firebasePut(path.getString(), text.getString(), type, log());
        else if (name.equalsIgnoreCaseUtf8("patch"))
            ok = firebasePatch(path.getString(), text.getString(), type, log());
        else {
            log().logDataXString("badEventName", name);
            ok = false;
        }
    }
    logSuccessFailure(ok);
    return ok;
}
