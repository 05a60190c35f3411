#include "platform/cryptoapi/KeyContainerStore.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cryptoapi/CryptoStorage.h"
#include "platform/registry/RegistryStore.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WholeFile.h"

namespace cryptoapi::keystore {

namespace {

constexpr const char *kNameFile = "/name";

std::optional<std::string> keySetFolder(bool machine)
{
    auto root = storage::cryptoFolder();
    if (!root)
        return std::nullopt;
    return *root + (machine ? "/keys/machine" : "/keys/user");
}

const char *keyFile(KeyKind kind) { return kind == KeyKind::Exchange ? "/exchange.key" : "/signature.key"; }

uint32_t errnoStatus() { return win32::errnoToWin32(errno); }

// A container's files are ours alone; a key file that is missing is no key.
uint32_t readPrivateFile(const std::string &path, std::string &out)
{
    const uint32_t status = storage::readStorageFile(path, true, out);
    return status == win32::ERROR_FILE_NOT_FOUND_CODE ? NTE_NO_KEY_CODE : status;
}

} // namespace

std::optional<std::string> containerFolder(bool machine, const std::string &name)
{
    auto set = keySetFolder(machine);
    if (!set || name.empty())
        return std::nullopt;
    return *set + "/" + win32::regstore::escapeComponent(name);
}

// A container is its folder: making the folder is what creates it.
bool containerExists(bool machine, const std::string &name)
{
    auto folder = containerFolder(machine, name);
    struct stat st {};
    return folder && ::lstat(folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t createContainer(bool machine, const std::string &name)
{
    auto set = keySetFolder(machine);
    auto folder = containerFolder(machine, name);
    if (!set || !folder)
        return NTE_BAD_KEYSET_CODE;
    if (int32_t st = storage::makeFolders(*set))
        return uint32_t(st);
    // One step that exactly one of several creators wins, other processes among them.
    if (::mkdir(folder->c_str(), 0700) != 0)
        return errno == EEXIST ? NTE_EXISTS_CODE : errnoStatus();
    return uint32_t(win32::wholefile::replaceFile(*folder + kNameFile, name, 0600));
}

uint32_t deleteContainer(bool machine, const std::string &name)
{
    if (!containerExists(machine, name))
        return NTE_BAD_KEYSET_CODE;
    const std::string folder = *containerFolder(machine, name);
    for (const char *file : {keyFile(KeyKind::Exchange), keyFile(KeyKind::Signature), kNameFile})
        if (::unlink((folder + file).c_str()) != 0 && errno != ENOENT)
            return errnoStatus();
    return ::rmdir(folder.c_str()) == 0 ? 0 : errnoStatus();
}

std::vector<std::string> listContainers(bool machine)
{
    std::vector<std::string> names;
    auto set = keySetFolder(machine);
    DIR *d = set ? ::opendir(set->c_str()) : nullptr;
    if (!d)
        return names;
    while (dirent *e = ::readdir(d)) {
        const std::string entry = e->d_name;
        std::string name;
        if (entry != "." && entry != ".." && readPrivateFile(*set + "/" + entry + kNameFile, name) == 0 &&
            !name.empty())
            names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

uint32_t readKey(bool machine, const std::string &name, KeyKind kind, StoredKey &out)
{
    out = {};
    if (!containerExists(machine, name))
        return NTE_BAD_KEYSET_CODE;
    std::string bytes;
    if (uint32_t st = readPrivateFile(*containerFolder(machine, name) + keyFile(kind), bytes))
        return st;
    if (bytes.size() < 2 || (bytes[0] != 'E' && bytes[0] != 'N'))
        return NTE_NO_KEY_CODE;
    out.exportable = bytes[0] == 'E';
    out.der.assign(bytes, 1);
    std::fill(bytes.begin(), bytes.end(), '\0');
    return 0;
}

uint32_t writeKey(bool machine, const std::string &name, KeyKind kind, const StoredKey &key)
{
    if (!containerExists(machine, name))
        return NTE_BAD_KEYSET_CODE;
    std::string bytes(1, key.exportable ? 'E' : 'N');
    bytes += key.der;
    const int32_t st = win32::wholefile::replaceFile(*containerFolder(machine, name) + keyFile(kind), bytes, 0600);
    std::fill(bytes.begin(), bytes.end(), '\0');
    return uint32_t(st);
}

} // namespace cryptoapi::keystore
