#include "os/ZdRegistry.h"

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "platform/win32/LastError.h"

#include <string>
#include <vector>

using namespace win32;

namespace {

constexpr uint32_t kRead = 0x20019;
constexpr uint32_t kReadCreate = 0x2001D;
constexpr uint32_t kReadWrite = 0x2001F;
constexpr uint32_t kMaxEnumBuffer = 16u << 20;
const char kInternetSettings[] = "/Software/Microsoft/Windows/CurrentVersion/Internet Settings";

bool isRoot(HKEY key)
{
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

std::vector<std::string> splitPath(const char *path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (const char *p = path; *p; ++p) {
        if (*p == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

HKEY openSub(HKEY parent, const char *name, uint32_t access)
{
    HKEY key = nullptr;
    return RegOpenKeyExA(parent, name, 0, access, &key) == 0 ? key : nullptr;
}

HKEY createSub(HKEY parent, const char *name, uint32_t access)
{
    HKEY key = nullptr;
    return RegCreateKeyExA(parent, name, 0, "", 0, access, nullptr, &key, nullptr) == 0 ? key : nullptr;
}

void appendHexDump(std::string &out, const unsigned char *bytes, uint32_t n)
{
    const char hex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < n; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
        const bool lineEnd = (i + 1) % 16 == 0;
        if (lineEnd)
            out += "\r\n";
        else if (i % 2 == 1 && i + 1 < n)
            out += ' ';
    }
}

bool logFailed(LogBase *log, const char *text)
{
    if (log)
        log->logError(text);
    return false;
}

} // namespace

void ZD_Registry::closeKey(HKEY key)
{
    if (key && !isRoot(key))
        RegCloseKey(key);
}

void ZD_Registry::closeKeyAlways(HKEY key)
{
    if (key)
        RegCloseKey(key);
}

HKEY ZD_Registry::openKeyPath(HKEY root, const char *path, bool readOnly, LogBase *)
{
    if (!path)
        return nullptr;
    std::vector<std::string> parts = splitPath(path);
    HKEY current = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        HKEY next = openSub(current, parts[i].c_str(), (last && !readOnly) ? kReadWrite : kRead);
        closeKey(current);
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

HKEY ZD_Registry::createKeyPath(HKEY root, const char *path, bool readOnly, LogBase *)
{
    if (HKEY existing = openKeyPath(root, path, readOnly, nullptr))
        return existing;
    if (!path)
        return nullptr;
    std::vector<std::string> parts = splitPath(path);
    HKEY current = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        const uint32_t access = (i + 1 == parts.size() && !readOnly) ? kReadWrite : kReadCreate;
        HKEY next = openSub(current, parts[i].c_str(), access);
        if (!next)
            next = createSub(current, parts[i].c_str(), access);
        closeKey(current);
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

HKEY ZD_Registry::openCurrentUserKeyPath(const char *path, bool readOnly, LogBase *log)
{
    return openKeyPath(HKEY_CURRENT_USER, path, readOnly, log);
}

HKEY ZD_Registry::openLocalMachineKeyPath(const char *path, bool readOnly, LogBase *log)
{
    return openKeyPath(HKEY_LOCAL_MACHINE, path, readOnly, log);
}

HKEY ZD_Registry::openClassesRootKeyPath(const char *path, bool readOnly, LogBase *log)
{
    return openKeyPath(HKEY_CLASSES_ROOT, path, readOnly, log);
}

HKEY ZD_Registry::createCurrentUserKeyPath(const char *path, LogBase *log)
{
    return createKeyPath(HKEY_CURRENT_USER, path, false, log);
}

HKEY ZD_Registry::createLocalMachineKeyPath(const char *path, LogBase *log)
{
    return createKeyPath(HKEY_LOCAL_MACHINE, path, false, log);
}

bool ZD_Registry::readValueAsText(HKEY key, const char *name, zandrel::StringBuffer &out, LogBase &log)
{
    uint32_t type = 0, size = 0;
    int32_t rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (rc != 0) {
        log.logData("RegistryQueryError", win32ErrorText(uint32_t(rc)));
        log.logData("ValueName", name ? name : "");
        return false;
    }
    if (size == 0)
        return false;
    std::vector<unsigned char> buf(size);
    rc = RegQueryValueExA(key, name, nullptr, &type, buf.data(), &size);
    if (rc != 0) {
        log.logData("RegistryQueryError2", win32ErrorText(uint32_t(rc)));
        log.logData("ValueName", name ? name : "");
        return false;
    }
    std::string text;
    if (type == REG_DWORD && size == 4) {
        const uint32_t v = uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24;
        text = std::to_string(v);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        text.assign(reinterpret_cast<const char *>(buf.data()), size);
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    } else {
        appendHexDump(text, buf.data(), size);
    }
    return out.append(text.c_str());
}

bool ZD_Registry::readCurrentUserValue(const char *path, const char *name, zandrel::StringBuffer &out, LogBase *log)
{
    if (!path || !name)
        return false;
    LogNull nullLog;
    LogBase &useLog = log ? *log : nullLog;
    HKEY key = openCurrentUserKeyPath(path, true, &useLog);
    if (!key) {
        useLog.logError("Failed to open CURRENT USER key");
        useLog.logData("path", path);
        return false;
    }
    const bool ok = readValueAsText(key, name, out, useLog);
    if (!ok) {
        useLog.logError("Failed to get key value");
        useLog.logData("valueName", name);
    }
    closeKey(key);
    return ok;
}

bool ZD_Registry::readLocalMachineValue(const char *path, const char *name, zandrel::StringBuffer &out, LogBase *log)
{
    if (!path || !name)
        return false;
    HKEY key = openLocalMachineKeyPath(path, true, log);
    if (!key)
        return false;
    LogNull nullLog;
    const bool ok = readValueAsText(key, name, out, log ? *log : nullLog);
    closeKey(key);
    return ok;
}

bool ZD_Registry::setLocalMachineString(const char *path, const char *name, const char *value, LogBase &log)
{
    if (!path || !name)
        return false;
    HKEY key = openLocalMachineKeyPath(path, false, &log);
    if (!key)
        key = createLocalMachineKeyPath(path, &log);
    if (!key)
        return false;
    const bool ok = setStringValue(key, name, value) == 0;
    closeKey(key);
    return ok;
}

int ZD_Registry::setStringValue(HKEY key, const char *name, const char *value)
{
    if (!name || !value)
        return -1;
    const std::string v(value);
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const unsigned char *>(v.c_str()),
                          uint32_t(v.size() + 1)) == 0
               ? 0
               : -1;
}

int ZD_Registry::setDwordValue(HKEY key, const char *name, uint32_t value)
{
    if (!name)
        return -1;
    std::u16string wide;
    for (const char *p = name; *p; ++p)
        wide += char16_t(static_cast<unsigned char>(*p));
    return RegSetValueExW(key, wide.c_str(), 0, REG_DWORD, reinterpret_cast<const unsigned char *>(&value), 4) == 0
               ? 0
               : -1;
}

bool ZD_Registry::enumValues(HKEY key, ExtPtrArray &out, LogBase &log)
{
    std::vector<char> name(800);
    std::vector<unsigned char> data(4000);
    for (uint32_t index = 0;;) {
        uint32_t nameLen = uint32_t(name.size()), dataLen = uint32_t(data.size()), type = 0;
        const int32_t rc = RegEnumValueA(key, index, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
        if (rc == REG_ERROR_NO_MORE_ITEMS)
            return true;
        if (rc == REG_ERROR_MORE_DATA && name.size() < kMaxEnumBuffer && data.size() < kMaxEnumBuffer) {
            name.resize(name.size() * 2);
            if (dataLen > data.size())
                data.resize(dataLen);
            continue;
        }
        if (rc != 0) {
            log.logError("RegEnumValue failed.");
            log.logDataHex32("retval", uint32_t(rc));
            return false;
        }
        std::string value(reinterpret_cast<const char *>(data.data()), dataLen);
        value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
        out.appendStringPair(name.data(), value.c_str());
        ++index;
    }
}

HKEY ZD_Registry::openCompanyKey(const char *company, LogBase *log)
{
    HKEY software = openSub(HKEY_LOCAL_MACHINE, "Software", kRead);
    if (!software) {
        logFailed(log, "Failed to open HKEY_LOCAL_MACHINE/Software");
        return nullptr;
    }
    HKEY key = openSub(software, company, kReadCreate);
    if (!key)
        key = openSub(software, company, kRead);
    if (!key && log) {
        log->logError("Failed to open company key");
        log->logData("companyName", company ? company : "");
    }
    closeKey(software);
    return key;
}

HKEY ZD_Registry::openOrCreateCompanyKey(const char *company, LogBase *log)
{
    if (HKEY key = openCompanyKey(company, log))
        return key;
    // Creating below "Software" needs the create right on it (and a fresh store has none yet).
    HKEY software = openSub(HKEY_LOCAL_MACHINE, "Software", kReadCreate);
    if (!software)
        software = createSub(HKEY_LOCAL_MACHINE, "Software", kReadCreate);
    if (!software)
        return nullptr;
    HKEY key = createSub(software, company, kReadWrite);
    closeKey(software);
    return key;
}

HKEY ZD_Registry::openSubKeyWritable(HKEY parent, const char *name, LogBase *)
{
    for (uint32_t access : {kReadWrite, kReadCreate, kRead})
        if (HKEY key = openSub(parent, name, access))
            return key;
    return nullptr;
}

HKEY ZD_Registry::openOrCreateSubKey(HKEY parent, const char *name, LogBase *log)
{
    if (HKEY key = openSubKeyWritable(parent, name, log))
        return key;
    return createSub(parent, name, kReadWrite);
}

HKEY ZD_Registry::openOrCreateProductKey(const char *company, const char *product, LogBase *log)
{
    HKEY companyKey = openCompanyKey(company, nullptr);
    if (!companyKey)
        companyKey = openOrCreateCompanyKey(company, log);
    if (!companyKey) {
        logFailed(log, "Failed to open or create Zandrel company registry key");
        return nullptr;
    }
    HKEY key = openSubKeyWritable(companyKey, product, log);
    if (!key)
        key = openOrCreateSubKey(companyKey, product, log);
    if (!key && log) {
        log->logError("Failed to open or create Zandrel product registry key");
        log->logData("product", product ? product : "");
    }
    closeKey(companyKey);
    return key;
}

bool ZD_Registry::setProductString(const char *company, const char *product, const char *name, const char *value,
                                   LogBase &log)
{
    HKEY key = openOrCreateProductKey(company, product, &log);
    if (!key)
        return false;
    const bool ok = setStringValue(key, name, value) == 0;
    closeKey(key);
    return ok;
}

bool ZD_Registry::getProductValue(const char *company, const char *product, const char *name,
                                  zandrel::StringBuffer &out, LogBase *log)
{
    out.clear();
    LogNull nullLog;
    LogBase &useLog = log ? *log : nullLog;
    HKEY key = openOrCreateProductKey(company, product, &useLog);
    if (!key)
        return false;
    const bool ok = readValueAsText(key, name, out, useLog);
    closeKey(key);
    return ok;
}

bool ZD_Registry::getSystemProxy(const char *scheme, zandrel::StringBuffer &proxy, bool &enabled, LogBase &log)
{
    proxy.clear();
    enabled = false;
    zandrel::StringBuffer server, enable;
    if (!readCurrentUserValue(kInternetSettings, "ProxyServer", server, &log)) {
        log.logError("Failed to read registry: CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Internet "
                     "Settings/ProxyServer");
        return false;
    }
    if (!readCurrentUserValue(kInternetSettings, "ProxyEnable", enable, &log)) {
        log.logError("Failed to read registry: CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Internet "
                     "Settings/ProxyEnable");
        return false;
    }
    enabled = std::string(enable.getString()) == "1";
    const std::string list = server.getString();
    if (list.find('=') == std::string::npos)
        return proxy.append(list.c_str()), true;
    std::string s = scheme ? scheme : "";
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    const size_t at = list.find(s + "=");
    if (at == std::string::npos)
        return true;
    const size_t start = at + s.size() + 1;
    const size_t end = list.find(';', start);
    proxy.append(list.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
    return true;
}
