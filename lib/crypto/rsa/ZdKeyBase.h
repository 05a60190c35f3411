// The base of the library's key objects: the "key attributes" block that
// PEM files written by OpenSSL tools may carry before a key.
#pragma once

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ZandrelObject.h"

class LogBase;

class _zdKeyBase : public NonRefCountedObj {
public:
    _zdKeyBase();
    ~_zdKeyBase() override;

    // Reads the block at text: its first line must read "key attributes"
    // (any case); the following lines up to "subject=/", "issuer=/" or "---"
    // that contain ':' are kept as name/value pairs split at the first ':'.
    // False when the first line is not that title.
    bool setKeyAttributes(const char *text, LogBase &log);
    // The kept attributes (StringPair items).
    const ExtPtrArray &keyAttributes() const { return m_attributes; }
    void clearKeyAttributes() { m_attributes.removeAllObjects(); }

private:
    ExtPtrArray m_attributes;
};
