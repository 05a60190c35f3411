// The public JSON object: a narrow wrapper over one ClsJsonObject, the
// document that PostJson3 sends. It holds only what that member needs: load
// a text, read and set string members by path, emit the text. Text is read
// and returned in the wrapper's mode. Without a live object every member
// answers false, 0, null or nothing.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsJsonObject;

class ZdJsonObject : public ZdMultiByteBase {
public:
    // Holds a new empty object.
    ZdJsonObject();
    ~ZdJsonObject() override = default;

    static ZdJsonObject *createNew();
    // Adopts the object's reference; null or the held one changes nothing.
    void attachImpl(ClsJsonObject *impl);
    void resetContent();

    // Members at the top level.
    int get_Size();
    bool get_EmitCompact();
    void put_EmitCompact(bool compact);
    bool Load(const char *json);
    bool Emit(ZdString &out);
    const char *emit();
    // A path such as "a.b[0].c"; UpdateString makes what is missing on the way.
    bool StringOf(const char *path, ZdString &out);
    const char *stringOf(const char *path);
    bool UpdateString(const char *path, const char *value);
};
