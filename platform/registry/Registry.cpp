#include "platform/registry/Registry.h"

#include "platform/registry/ProxyEnvironment.h"
#include "platform/registry/RegistryStore.h"

#include <cstring>
#include <string>
#include <vector>

namespace win32 {

struct RegKey {
    int root = 0;
    std::vector<std::string> path;
    std::string folder;
    uint32_t access = 0;
};

namespace {

using namespace regstore;

// A root handle stands for its whole tree with every right.
bool resolve(HKEY key, RegKey &out)
{
    if (!key)
        return false;
    int root = rootIndex(reinterpret_cast<uintptr_t>(key));
    if (root < 0) {
        out = *key;
        return true;
    }
    std::optional<std::string> folder = storeFolder();
    if (!folder)
        return false;
    out = RegKey{root, {}, *folder, KEY_ALL_ACCESS};
    return true;
}

std::vector<std::string> lowerComponents(const std::vector<std::string> &path)
{
    std::vector<std::string> lower = path;
    for (std::string &c : lower)
        for (char &ch : c)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch + 32);
    return lower;
}

bool isProxyKey(const RegKey &k, bool prefix)
{
    return k.root == 1 && isInternetSettingsPath(lowerComponents(k.path), prefix);
}

// The values a reader sees: the stored ones, and the proxy of the environment when
// the user's Internet Settings key holds neither proxy value.
KeyValues viewValues(const RegKey &k)
{
    KeyValues kv = loadValues(keyDirectory(k.folder, k.root, k.path));
    if (isProxyKey(k, false) && !kv.find("ProxyServer") && !kv.find("ProxyEnable")) {
        if (std::optional<ProxyValues> proxy = proxyFromEnvironment()) {
            std::string server = proxy->proxyServer;
            server += '\0';
            kv.set("ProxyServer", REG_SZ, server);
            uint32_t enable = proxy->proxyEnable;
            kv.set("ProxyEnable", REG_DWORD, std::string_view(reinterpret_cast<const char *>(&enable), 4));
        }
    }
    return kv;
}

int32_t childKey(HKEY key, const char *subKey, uint32_t access, RegKey &child)
{
    if (!resolve(key, child))
        return REG_ERROR_INVALID_HANDLE;
    if (!splitSubKey(subKey, child.path))
        return REG_ERROR_INVALID_PARAMETER;
    child.access = access;
    return REG_ERROR_SUCCESS;
}

std::string utf16ToUtf8(const char16_t *s)
{
    std::string out;
    for (; *s; ++s) {
        uint32_t c = *s;
        if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
            ++s;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Copies bytes into a caller's buffer by the Win32 size rules.
int32_t giveData(const std::string &bytes, unsigned char *data, uint32_t *size)
{
    if (!size)
        return data ? REG_ERROR_INVALID_PARAMETER : REG_ERROR_SUCCESS;
    if (!data) {
        *size = uint32_t(bytes.size());
        return REG_ERROR_SUCCESS;
    }
    if (*size < bytes.size()) {
        *size = uint32_t(bytes.size());
        return REG_ERROR_MORE_DATA;
    }
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    *size = uint32_t(bytes.size());
    return REG_ERROR_SUCCESS;
}

int32_t setValue(HKEY key, const std::string &name, uint32_t type, const unsigned char *data, uint32_t size)
{
    RegKey k;
    if (!resolve(key, k))
        return REG_ERROR_INVALID_HANDLE;
    if (!(k.access & KEY_SET_VALUE))
        return REG_ERROR_ACCESS_DENIED;
    if (size && !data)
        return REG_ERROR_INVALID_PARAMETER;
    std::string dir = keyDirectory(k.folder, k.root, k.path);
    if (!keyExists(dir)) {
        bool created = false;
        if (int32_t status = createKeyDirs(k.folder, k.root, k.path, created); status != 0)
            return status;
    }
    return storeValue(dir, k.path.empty() ? std::string_view() : std::string_view(k.path.back()), name, type,
                      std::string_view(reinterpret_cast<const char *>(data), size));
}

} // namespace

bool RegKeyLocation(HKEY key, int &root, std::vector<std::string> &path, bool &writable)
{
    RegKey k;
    if (!resolve(key, k))
        return false;
    root = k.root;
    path = k.path;
    writable = (k.access & KEY_SET_VALUE) != 0;
    return true;
}

int32_t RegOpenKeyExA(HKEY key, const char *subKey, uint32_t, uint32_t access, HKEY *result)
{
    if (!result)
        return REG_ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegKey child;
    if (int32_t status = childKey(key, subKey, access, child); status != 0)
        return status;
    // The proxy key of the environment exists for readers even when nothing is stored.
    if (!keyExists(keyDirectory(child.folder, child.root, child.path))
        && !(isProxyKey(child, true) && proxyFromEnvironment()))
        return REG_ERROR_FILE_NOT_FOUND;
    *result = new RegKey(std::move(child));
    return REG_ERROR_SUCCESS;
}

int32_t RegCreateKeyExA(HKEY key, const char *subKey, uint32_t, const char *, uint32_t, uint32_t access,
                        const void *, HKEY *result, uint32_t *disposition)
{
    if (!result)
        return REG_ERROR_INVALID_PARAMETER;
    *result = nullptr;
    RegKey parent;
    if (!resolve(key, parent))
        return REG_ERROR_INVALID_HANDLE;
    if (!(parent.access & KEY_CREATE_SUB_KEY))
        return REG_ERROR_ACCESS_DENIED;
    RegKey child;
    if (int32_t status = childKey(key, subKey, access, child); status != 0)
        return status;
    bool created = false;
    if (int32_t status = createKeyDirs(child.folder, child.root, child.path, created); status != 0)
        return status;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = new RegKey(std::move(child));
    return REG_ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key)
{
    if (!key)
        return REG_ERROR_INVALID_HANDLE;
    if (rootIndex(reinterpret_cast<uintptr_t>(key)) < 0)
        delete key;
    return REG_ERROR_SUCCESS;
}

int32_t RegQueryValueExA(HKEY key, const char *name, uint32_t *, uint32_t *type, unsigned char *data,
                         uint32_t *size)
{
    RegKey k;
    if (!resolve(key, k))
        return REG_ERROR_INVALID_HANDLE;
    if (!(k.access & KEY_QUERY_VALUE))
        return REG_ERROR_ACCESS_DENIED;
    KeyValues kv = viewValues(k);
    const Value *v = kv.find(name ? name : "");
    if (!v)
        return REG_ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    return giveData(v->data, data, size);
}

int32_t RegSetValueExA(HKEY key, const char *name, uint32_t, uint32_t type, const unsigned char *data, uint32_t size)
{
    return setValue(key, name ? name : "", type, data, size);
}

int32_t RegSetValueExW(HKEY key, const char16_t *name, uint32_t, uint32_t type, const unsigned char *data,
                       uint32_t size)
{
    return setValue(key, name ? utf16ToUtf8(name) : std::string(), type, data, size);
}

int32_t RegEnumValueA(HKEY key, uint32_t index, char *name, uint32_t *nameLen, uint32_t *, uint32_t *type,
                      unsigned char *data, uint32_t *dataLen)
{
    RegKey k;
    if (!resolve(key, k))
        return REG_ERROR_INVALID_HANDLE;
    if (!name || !nameLen)
        return REG_ERROR_INVALID_PARAMETER;
    if (!(k.access & KEY_QUERY_VALUE))
        return REG_ERROR_ACCESS_DENIED;
    KeyValues kv = viewValues(k);
    if (index >= kv.values.size())
        return REG_ERROR_NO_MORE_ITEMS;
    const Value &v = kv.values[index];
    if (*nameLen < v.name.size() + 1)
        return REG_ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameLen = uint32_t(v.name.size());
    if (type)
        *type = v.type;
    return giveData(v.data, data, dataLen);
}

} // namespace win32
