#pragma once
// The registry calls of Win32 over a file-backed store (see RegistryStore.h).
//
// Key paths below a key use '\' between components; key and value names compare
// without regard to ASCII case and keep the case they were created with.
// The results are Win32 status codes (0 on success).
#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

struct RegKey;
using HKEY = RegKey *;

// The four predefined roots; they are never freed by RegCloseKey.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(uintptr_t(0x80000003u));

enum : uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

enum : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

enum : uint32_t {
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

enum : int32_t {
    REG_ERROR_SUCCESS = 0,
    REG_ERROR_FILE_NOT_FOUND = 2,
    REG_ERROR_ACCESS_DENIED = 5,
    REG_ERROR_INVALID_HANDLE = 6,
    REG_ERROR_INVALID_PARAMETER = 87,
    REG_ERROR_MORE_DATA = 234,
    REG_ERROR_NO_MORE_ITEMS = 259,
};

// Opens an existing key. A null or empty sub-key opens the key itself again.
int32_t RegOpenKeyExA(HKEY key, const char *subKey, uint32_t options, uint32_t access, HKEY *result);

// Opens a key, creating the missing components; disposition may be null.
// The class text and the security attributes are accepted and not used.
int32_t RegCreateKeyExA(HKEY key, const char *subKey, uint32_t reserved, const char *className,
                        uint32_t options, uint32_t access, const void *security, HKEY *result,
                        uint32_t *disposition);

int32_t RegCloseKey(HKEY key);

// A null or empty name is the key's default value. With data null only the type and
// size are given; a size too small gives REG_ERROR_MORE_DATA and the size needed.
int32_t RegQueryValueExA(HKEY key, const char *name, uint32_t *reserved, uint32_t *type,
                         unsigned char *data, uint32_t *size);

int32_t RegSetValueExA(HKEY key, const char *name, uint32_t reserved, uint32_t type,
                       const unsigned char *data, uint32_t size);

// The same with a UTF-16 name (stored as UTF-8).
int32_t RegSetValueExW(HKEY key, const char16_t *name, uint32_t reserved, uint32_t type,
                       const unsigned char *data, uint32_t size);

// The value at an index, in the order the values were first set. nameLen is the
// buffer size in bytes on entry and the name's length (without the NUL) on return.
int32_t RegEnumValueA(HKEY key, uint32_t index, char *name, uint32_t *nameLen, uint32_t *reserved,
                      uint32_t *type, unsigned char *data, uint32_t *dataLen);

// Not a Win32 call: where an open key stands, for the stores kept beside the
// registry (its root 0-3 as in HKEY_CLASSES_ROOT + n, the path as given), and
// whether it was opened with KEY_SET_VALUE. False for a bad handle.
bool RegKeyLocation(HKEY key, int &root, std::vector<std::string> &path, bool &writable);

} // namespace win32
