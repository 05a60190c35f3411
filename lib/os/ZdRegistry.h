#pragma once
// The library's registry access: keys by '/'-separated paths under a root,
// values read as text whatever their type, string and 32-bit writes, value
// listings, the per-product settings keys and the user's system proxy.
#include <cstdint>

#include "platform/registry/Registry.h"

namespace zandrel { class StringBuffer; }
class ExtPtrArray;
class LogBase;

class ZD_Registry {
public:
    using HKEY = win32::HKEY;

    virtual ~ZD_Registry() = default;

    static void closeKey(HKEY key);
    static void closeKeyAlways(HKEY key);
    static HKEY openKeyPath(HKEY root, const char *path, bool readOnly, LogBase *log);
    static HKEY createKeyPath(HKEY root, const char *path, bool readOnly, LogBase *log);
    static HKEY openCurrentUserKeyPath(const char *path, bool readOnly, LogBase *log);
    static HKEY openLocalMachineKeyPath(const char *path, bool readOnly, LogBase *log);
    static HKEY openClassesRootKeyPath(const char *path, bool readOnly, LogBase *log);
    static HKEY createCurrentUserKeyPath(const char *path, LogBase *log);
    static HKEY createLocalMachineKeyPath(const char *path, LogBase *log);

    static bool readValueAsText(HKEY key, const char *name, zandrel::StringBuffer &out, LogBase &log);
    static bool readCurrentUserValue(const char *path, const char *name, zandrel::StringBuffer &out, LogBase *log);
    static bool readLocalMachineValue(const char *path, const char *name, zandrel::StringBuffer &out, LogBase *log);
    // True only when the value was written.
    static bool setLocalMachineString(const char *path, const char *name, const char *value, LogBase &log);
    static int setStringValue(HKEY key, const char *name, const char *value);
    static int setDwordValue(HKEY key, const char *name, uint32_t value);
    // Name and text pairs (StringPair) of every value; buffers grow for long
    // names and data. False when the listing stopped on an error.
    static bool enumValues(HKEY key, ExtPtrArray &out, LogBase &log);

    static HKEY openCompanyKey(const char *company, LogBase *log);
    static HKEY openOrCreateCompanyKey(const char *company, LogBase *log);
    static HKEY openSubKeyWritable(HKEY parent, const char *name, LogBase *log);
    static HKEY openOrCreateSubKey(HKEY parent, const char *name, LogBase *log);
    static HKEY openOrCreateProductKey(const char *company, const char *product, LogBase *log);
    static bool setProductString(const char *company, const char *product, const char *name, const char *value,
                                 LogBase &log);
    static bool getProductValue(const char *company, const char *product, const char *name,
                                zandrel::StringBuffer &out, LogBase *log);

    static bool getSystemProxy(const char *scheme, zandrel::StringBuffer &proxy, bool &enabled, LogBase &log);
};
