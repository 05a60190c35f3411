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
#include "platform/win32/FolderLock.h"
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

// Hidden names in a key set: a container on its way out, and one being made
// that is not yet in place. Escaped container names never start with a dot,
// so neither is ever taken for a container.
constexpr const char *kAsidePrefix = ".deleted.";
constexpr const char *kFreshPrefix = ".new.";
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

// A hidden name in the key set that no other caller picks.
std::optional<std::string> hiddenName(const std::string &set, const char *prefix)
{
    uint64_t tail = 0;
    if (::getrandom(&tail, sizeof tail, 0) != ssize_t(sizeof tail))
        return std::nullopt;
    static const char kHex[] = "0123456789abcdef";
    std::string name = set + "/" + prefix;
    for (int shift = 60; shift >= 0; shift -= 4)
        name += kHex[(tail >> shift) & 15];
    return name;
}

// What stands at a container's place. A folder without its name file was
// left by a creator killed before it wrote one (creators now put a container
// in place whole): it is no container, and it gives way to a new one.
enum class Standing { Nothing, Container, Leftover, Foreign };

Standing standingAt(const std::string &folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return Standing::Nothing;
    if (!S_ISDIR(st.st_mode))
        return Standing::Foreign;
    return ::lstat((folder + kNameFile).c_str(), &st) == 0 ? Standing::Container : Standing::Leftover;
}

// Takes a folder out of its place in one rename and removes it out of sight.
uint32_t moveAside(const std::string &folder, const std::string &set)
{
    const auto aside = hiddenName(set, kAsidePrefix);
    if (!aside)
        return errnoStatus();
    if (::rename(folder.c_str(), aside->c_str()) != 0)
        return errno == ENOENT ? NTE_BAD_KEYSET_CODE : errnoStatus();
    sweepAside(set);
    return 0;
}

// Renames a container made under a hidden name into its place. Creators and
// deleters of a key set change its places under the set's lock, one at a
// time, so a leftover seen is the one moved aside and exactly one of several
// creators wins.
uint32_t moveIntoPlace(const std::string &fresh, const std::string &folder, const std::string &set)
{
    win32::FolderLock lock(set);
    if (!lock.held())
        return errnoStatus();
    switch (standingAt(folder)) {
    case Standing::Container:
    case Standing::Foreign:
        return NTE_EXISTS_CODE;
    case Standing::Leftover:
        if (uint32_t st = moveAside(folder, set))
            return st;
        break;
    case Standing::Nothing:
        break;
    }
    return ::rename(fresh.c_str(), folder.c_str()) == 0 ? 0 : errnoStatus();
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

bool containerExists(bool machine, const std::string &name)
{
    auto folder = containerFolder(machine, name);
    return folder && standingAt(*folder) == Standing::Container;
}

// The container is made under a hidden name with its name file, then renamed
// into place, so no other caller ever sees it half made. A creator killed
// halfway leaves only its hidden folder, never listed or opened, and left
// alone as the temporary files of killed writers are.
uint32_t createContainer(bool machine, const std::string &name)
{
    auto set = keySetFolder(machine);
    auto folder = containerFolder(machine, name);
    if (!set || !folder)
        return NTE_BAD_KEYSET_CODE;
    if (int32_t st = storage::makeFolders(*set))
        return uint32_t(st);
    const auto fresh = hiddenName(*set, kFreshPrefix);
    if (!fresh || ::mkdir(fresh->c_str(), 0700) != 0)
        return errnoStatus();
    uint32_t st = uint32_t(win32::wholefile::replaceFile(*fresh + kNameFile, name, 0600));
    if (st == 0)
        st = moveIntoPlace(*fresh, *folder, *set);
    if (st)
        removeTree(AT_FDCWD, fresh->c_str(), kMaxDepth); // a failed call leaves no container behind
    return st;
}

// The container leaves its place in one rename, so a failed call has changed
// nothing and no half-deleted container is ever seen; what it held (leftover
// temporary files of killed writers too) is removed once it is out of sight.
// A leftover without its name file goes the same way, its keys with it, yet
// it was no container.
uint32_t deleteContainer(bool machine, const std::string &name)
{
    auto set = keySetFolder(machine);
    auto folder = containerFolder(machine, name);
    if (!set || !folder)
        return NTE_BAD_KEYSET_CODE;
    win32::FolderLock lock(*set);
    if (!lock.held())
        return errno == ENOENT ? NTE_BAD_KEYSET_CODE : errnoStatus();
    const Standing standing = standingAt(*folder);
    if (standing != Standing::Container && standing != Standing::Leftover)
        return NTE_BAD_KEYSET_CODE;
    const uint32_t st = moveAside(*folder, *set);
    return standing == Standing::Leftover ? NTE_BAD_KEYSET_CODE : st;
}

std::vector<std::string> listContainers(bool machine)
{
    std::vector<std::string> names;
    auto set = keySetFolder(machine);
    DIR *d = set ? ::opendir(set->c_str()) : nullptr;
    if (!d)
        return names;
    while (dirent *e = ::readdir(d)) {
        // Dot names are ".", ".." and the hidden containers being made or deleted.
        const std::string entry = e->d_name, folder = *set + "/" + entry;
        std::string name;
        if (!entry.starts_with('.') && standingAt(folder) == Standing::Container &&
            readPrivateFile(folder + kNameFile, name) == 0 && !name.empty())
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
        return containerExists(machine, name) ? st : NTE_BAD_KEYSET_CODE; // deleted meanwhile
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
    // The file is being made, so only the container itself can be missing:
    // another process deleted it meanwhile.
    return st == int32_t(win32::ERROR_FILE_NOT_FOUND_CODE) ? NTE_BAD_KEYSET_CODE : uint32_t(st);
}

} // namespace cryptoapi::keystore
