#include "platform/cryptoapi/KeyContainerStore.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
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

// A container on its way out is renamed to this prefix and a random tail;
// escaped container names never start with a dot, so none is taken for one.
constexpr const char *kAsidePrefix = ".deleted.";
// A container holds files only; anything deeper was not put there by us.
constexpr int kMaxDepth = 4;

// The listing of a folder, or null; its descriptor closes with it.
DIR *openFolder(int parentFd, const char *name, int flags)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d && fd >= 0)
        ::close(fd);
    return d;
}

// Empties and removes a folder without following links. Another deleter may
// be emptying the same folder: what is gone already is no error.
void removeTree(int parentFd, const char *name, int depth)
{
    DIR *d = openFolder(parentFd, name, O_NOFOLLOW);
    if (!d)
        return;
    const int fd = ::dirfd(d);
    while (dirent *e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry != "." && entry != ".." && ::unlinkat(fd, e->d_name, 0) != 0 && errno == EISDIR && depth > 0)
            removeTree(fd, e->d_name, depth - 1);
    }
    ::closedir(d);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Removes every container moved aside in the key set, this call's and those of
// deleters killed before they had emptied theirs.
void sweepAside(const std::string &set)
{
    DIR *d = openFolder(AT_FDCWD, set.c_str(), 0);
    if (!d)
        return;
    std::vector<std::string> aside;
    while (dirent *e = ::readdir(d))
        if (std::string(e->d_name).starts_with(kAsidePrefix))
            aside.push_back(e->d_name);
    for (const std::string &name : aside)
        removeTree(::dirfd(d), name.c_str(), kMaxDepth);
    ::closedir(d);
}

// A hidden name in the key set that no other deleter picks.
std::optional<std::string> asideName(const std::string &set)
{
    uint64_t tail = 0;
    if (::getrandom(&tail, sizeof tail, 0) != ssize_t(sizeof tail))
        return std::nullopt;
    static const char kHex[] = "0123456789abcdef";
    std::string name = set + "/" + kAsidePrefix;
    for (int shift = 60; shift >= 0; shift -= 4)
        name += kHex[(tail >> shift) & 15];
    return name;
}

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
    const int32_t st = win32::wholefile::replaceFile(*folder + kNameFile, name, 0600);
    if (st)
        ::rmdir(folder->c_str()); // a failed call leaves no container behind
    return uint32_t(st);
}

// The container leaves its place in one rename, so a failed call has changed
// nothing and no half-deleted container is ever seen; what it held (leftover
// temporary files of killed writers too) is removed once it is out of sight.
uint32_t deleteContainer(bool machine, const std::string &name)
{
    if (!containerExists(machine, name))
        return NTE_BAD_KEYSET_CODE;
    const std::string set = *keySetFolder(machine);
    const auto aside = asideName(set);
    if (!aside)
        return errnoStatus();
    if (::rename(containerFolder(machine, name)->c_str(), aside->c_str()) != 0)
        return errno == ENOENT ? NTE_BAD_KEYSET_CODE : errnoStatus();
    sweepAside(set);
    return 0;
}

std::vector<std::string> listContainers(bool machine)
{
    std::vector<std::string> names;
    auto set = keySetFolder(machine);
    DIR *d = set ? ::opendir(set->c_str()) : nullptr;
    if (!d)
        return names;
    while (dirent *e = ::readdir(d)) {
        // Dot names are ".", ".." and containers moved aside for deletion.
        const std::string entry = e->d_name;
        std::string name;
        if (!entry.starts_with('.') && readPrivateFile(*set + "/" + entry + kNameFile, name) == 0 && !name.empty())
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
