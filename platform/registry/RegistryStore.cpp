#include "platform/registry/RegistryStore.h"
#include "platform/win32/WholeFile.h"

#include "platform/win32/FolderLock.h"
#include "platform/win32/LastError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::regstore {

namespace {

const char *const kRootNames[4] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
const char kValuesFile[] = ".values";
const char kMagic[] = "zdreg1";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

const char kHex[] = "0123456789ABCDEF";

void appendEscapedByte(std::string &out, unsigned char c)
{
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Tabs and line ends delimit the values file; '%' starts an escape.
std::string escapeField(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%' || c == 0x7F)
            appendEscapedByte(out, c);
        else
            out += char(c);
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescapeField(std::string_view s, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return parts;
        start = tab + 1;
    }
}

int32_t statusFromErrno() { return int32_t(errnoToWin32(errno)); }

int32_t makeDir(const std::string &dir)
{
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
        return 0;
    return statusFromErrno();
}

int32_t writeValuesFile(const std::string &dir, const KeyValues &kv)
{
    return wholefile::replaceFile(dir + "/" + kValuesFile, encodeValues(kv), 0600);
}

// The flock of a key directory serialises the writers of its values.
using KeyLock = FolderLock;

bool valuesFileExists(const std::string &dir)
{
    struct stat st;
    return ::stat((dir + "/" + kValuesFile).c_str(), &st) == 0;
}

// A key's directory shows before its values file: another process creating the
// same key, or setting a value in it, may have stored values there by now.
int32_t writeFirstValuesFile(const std::string &dir, const std::string &keyName)
{
    if (valuesFileExists(dir))
        return 0;
    KeyLock lock(dir);
    if (!lock.held())
        return statusFromErrno();
    if (valuesFileExists(dir))
        return 0;
    KeyValues kv;
    kv.keyName = keyName;
    return writeValuesFile(dir, kv);
}

} // namespace

const Value *KeyValues::find(std::string_view name) const
{
    for (const Value &v : values)
        if (equalsNoCase(v.name, name))
            return &v;
    return nullptr;
}

void KeyValues::set(std::string_view name, uint32_t type, std::string_view data)
{
    for (Value &v : values) {
        if (equalsNoCase(v.name, name)) {
            v.type = type;
            v.data.assign(data);
            return;
        }
    }
    values.push_back(Value{std::string(name), type, std::string(data)});
}

std::optional<std::string> storeFolder()
{
    if (const char *dir = std::getenv("ZANDREL_REGISTRY_DIR"); dir && *dir)
        return std::string(dir);
    if (const char *cfg = std::getenv("XDG_CONFIG_HOME"); cfg && *cfg)
        return std::string(cfg) + "/zandrel/registry";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/zandrel/registry";
    return std::nullopt;
}

int rootIndex(uintptr_t handleValue)
{
    return (handleValue >= 0x80000000u && handleValue <= 0x80000003u) ? int(handleValue - 0x80000000u) : -1;
}

std::string escapeComponent(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(lowerAscii(name[i]));
        if (c < 0x20 || c == '%' || c == '/' || c == 0x7F || (i == 0 && c == '.'))
            appendEscapedByte(out, c);
        else
            out += char(c);
    }
    return out;
}

bool splitSubKey(const char *subKey, std::vector<std::string> &components)
{
    if (!subKey)
        return true;
    std::string_view rest(subKey);
    while (!rest.empty()) {
        size_t sep = rest.find_first_of("\\/");
        std::string_view part = rest.substr(0, sep);
        if (!part.empty()) {
            if (escapeComponent(part).size() > 255)
                return false;
            components.emplace_back(part);
        }
        if (sep == std::string_view::npos)
            break;
        rest.remove_prefix(sep + 1);
    }
    return true;
}

std::string keyDirectory(const std::string &folder, int root, const std::vector<std::string> &path)
{
    std::string dir = folder + "/" + kRootNames[root];
    for (const std::string &c : path)
        dir.append(1, '/').append(escapeComponent(c));
    return dir;
}

bool keyExists(const std::string &dir)
{
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t createKeyDirs(const std::string &folder, int root, const std::vector<std::string> &path, bool &created)
{
    created = false;
    std::string dir;
    for (char c : folder) {
        dir += c;
        if (c == '/' && dir.size() > 1)
            makeDir(dir);
    }
    if (int32_t status = makeDir(folder); status != 0)
        return status;
    dir = folder + "/" + kRootNames[root];
    if (int32_t status = makeDir(dir); status != 0)
        return status;
    for (const std::string &c : path) {
        dir.append(1, '/').append(escapeComponent(c));
        if (::mkdir(dir.c_str(), 0700) == 0)
            created = true;
        else if (errno != EEXIST)
            return statusFromErrno();
        if (int32_t status = writeFirstValuesFile(dir, c); status != 0)
            return status;
    }
    return 0;
}

KeyValues loadValues(const std::string &dir)
{
    std::string text;
    if (!wholefile::readWholeFile(dir + "/" + kValuesFile, text))
        return {};
    return decodeValues(text);
}

int32_t storeValue(const std::string &dir, std::string_view keyName, std::string_view name, uint32_t type,
                   std::string_view data)
{
    KeyLock lock(dir);
    if (!lock.held())
        return statusFromErrno();
    KeyValues kv = loadValues(dir);
    if (kv.keyName.empty())
        kv.keyName = keyName;
    kv.set(name, type, data);
    return writeValuesFile(dir, kv);
}

std::string encodeValues(const KeyValues &kv)
{
    std::string out = std::string(kMagic) + "\t" + escapeField(kv.keyName) + "\n";
    for (const Value &v : kv.values)
        out += escapeField(v.name) + "\t" + std::to_string(v.type) + "\t" + escapeField(v.data) + "\n";
    return out;
}

KeyValues decodeValues(std::string_view text)
{
    KeyValues kv;
    bool first = true;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        std::vector<std::string_view> parts = splitTabs(line);
        if (first) {
            first = false;
            if (parts.size() != 2 || parts[0] != kMagic || !unescapeField(parts[1], kv.keyName))
                return {};
            continue;
        }
        if (parts.size() != 3 || parts[1].empty() || parts[1].size() > 10)
            continue;
        uint64_t type = 0;
        bool digits = true;
        for (char c : parts[1]) {
            digits = digits && c >= '0' && c <= '9';
            type = type * 10 + uint64_t(c - '0');
        }
        Value v;
        if (!digits || type > 0xFFFFFFFFu || !unescapeField(parts[0], v.name) || !unescapeField(parts[2], v.data)
            || kv.find(v.name))
            continue;
        v.type = uint32_t(type);
        kv.values.push_back(std::move(v));
    }
    return kv;
}

} // namespace win32::regstore
