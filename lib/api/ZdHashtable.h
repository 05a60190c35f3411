// The public hash table: a narrow wrapper over one ClsHashtable, string keys
// and values, such as the claims G_SvcOauthAccessToken2 takes. It holds only
// what that member needs: add, look up, remove, empty. Text is read and
// returned in the wrapper's mode. Without a live table every member answers
// false, null or nothing.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsHashtable;

class ZdHashtable : public ZdMultiByteBase {
public:
    // Holds a new empty table.
    ZdHashtable();
    ~ZdHashtable() override = default;

    static ZdHashtable *createNew();
    // Adopts the table's reference; null or the held one changes nothing.
    void attachImpl(ClsHashtable *impl);
    void resetContent();

    bool AddStr(const char *key, const char *value);
    // These leave the last-call flag false whatever they answer.
    bool Contains(const char *key);
    bool Remove(const char *key);
    // False (and out empty) for a key that is absent.
    bool LookupStr(const char *key, ZdString &out);
    const char *lookupStr(const char *key);
    void Clear();
};
