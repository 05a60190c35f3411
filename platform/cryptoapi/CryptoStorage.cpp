#include "platform/cryptoapi/CryptoStorage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepages/Base64Codec.h"
#include "platform/registry/RegistryStore.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WholeFile.h"

namespace cryptoapi::storage {

namespace {

constexpr const char *kDefaultBundle = "/etc/ssl/certs/ca-certificates.crt";

bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int32_t removeIfThere(const std::string &path)
{
    return (::unlink(path.c_str()) == 0 || errno == ENOENT) ? 0 : int32_t(win32::errnoToWin32(errno));
}

} // namespace

std::string caBundlePath()
{
    const char *set = std::getenv("ZANDREL_CA_BUNDLE");
    return set ? set : kDefaultBundle;
}

std::optional<std::string> cryptoFolder()
{
    if (const char *dir = std::getenv("ZANDREL_CRYPTO_DIR"); dir && *dir)
        return std::string(dir);
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/zandrel";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/zandrel";
    return std::nullopt;
}

std::optional<std::string> systemStoreFolder(bool machine, const std::string &storeName)
{
    auto root = cryptoFolder();
    if (!root || storeName.empty())
        return std::nullopt;
    return *root + (machine ? "/stores/machine/" : "/stores/user/") + win32::regstore::escapeComponent(storeName);
}

std::optional<std::string> registryStoreFolder(int root, const std::vector<std::string> &path)
{
    static const char *const kRoots[] = {"classes", "user", "machine", "users"};
    auto base = cryptoFolder();
    if (!base || root < 0 || root > 3)
        return std::nullopt;
    std::string folder = *base + "/registry/" + kRoots[root];
    for (const std::string &component : path)
        folder += "/" + win32::regstore::escapeComponent(component);
    return folder;
}

uint32_t readStorageFile(const std::string &path, bool ownerOnly, std::string &out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return win32::errnoToWin32(errno);
    struct stat st {};
    uint32_t status = 0;
    if (::fstat(fd, &st) != 0)
        status = win32::errnoToWin32(errno);
    else if (!S_ISREG(st.st_mode) || (ownerOnly && (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)))
        status = win32::ERROR_ACCESS_DENIED_CODE;
    if (status == 0 && !win32::wholefile::readAll(fd, out))
        status = win32::errnoToWin32(errno);
    ::close(fd);
    return status;
}

std::vector<StoredCert> loadStoreFolder(const std::string &folder)
{
    std::vector<StoredCert> out;
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return out;
    std::vector<std::string> names;
    while (dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (endsWith(n, ".cer"))
            names.push_back(n.substr(0, n.size() - 4));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        StoredCert c;
        c.name = n;
        if (readStorageFile(folder + "/" + n + ".cer", false, c.der) != 0 || c.der.empty())
            continue;
        if (readStorageFile(folder + "/" + n + ".props", false, c.props) != 0)
            c.props.clear();
        out.push_back(std::move(c));
    }
    return out;
}

int32_t makeFolders(const std::string &folder)
{
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return int32_t(win32::errnoToWin32(errno));
    }
    return 0;
}

int32_t writeStoredCert(const std::string &folder, const StoredCert &cert)
{
    if (int32_t st = makeFolders(folder))
        return st;
    const std::string base = folder + "/" + cert.name, props = base + ".props";
    // Properties without their certificate are those of a delete killed
    // between its two unlinks: they must not pass to this certificate, should
    // this add too be stopped before it writes its own.
    struct stat st {};
    if (::lstat((base + ".cer").c_str(), &st) != 0 && errno == ENOENT)
        if (int32_t status = removeIfThere(props))
            return status;
    if (int32_t status = win32::wholefile::replaceFile(base + ".cer", cert.der, 0600))
        return status;
    if (cert.props.empty())
        return removeIfThere(props);
    return win32::wholefile::replaceFile(props, cert.props, 0600);
}

int32_t removeStoredCert(const std::string &folder, const std::string &name)
{
    const std::string base = folder + "/" + name;
    if (::unlink((base + ".cer").c_str()) != 0)
        return int32_t(win32::errnoToWin32(errno));
    ::unlink((base + ".props").c_str());
    return 0;
}

std::vector<std::string> pemBlocks(const std::string &text, const std::string &label)
{
    const std::string begin = "-----BEGIN " + label + "-----";
    const std::string end = "-----END " + label + "-----";
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t b = text.find(begin, pos);
        if (b == std::string::npos)
            break;
        const size_t body = b + begin.size();
        const size_t e = text.find(end, body);
        if (e == std::string::npos)
            break;
        std::string der(base64codec::decodedBound(e - body), '\0');
        der.resize(base64codec::decode(text.data() + body, e - body, reinterpret_cast<unsigned char *>(der.data())));
        if (!der.empty())
            out.push_back(std::move(der));
        pos = e + end.size();
    }
    return out;
}

std::vector<std::string> pemCertificates(const std::string &text) { return pemBlocks(text, "CERTIFICATE"); }

std::vector<std::string> loadStoreCrls(const std::string &folder)
{
    std::vector<std::string> names, out;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (dirent *e = ::readdir(d))
            if (endsWith(e->d_name, ".crl"))
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::string der;
        if (readStorageFile(folder + "/" + n, false, der) == 0 && !der.empty())
            out.push_back(std::move(der));
    }
    return out;
}

int32_t writeStoredCrl(const std::string &folder, const std::string &name, const std::string &der)
{
    if (int32_t st = makeFolders(folder))
        return st;
    return win32::wholefile::replaceFile(folder + "/" + name + ".crl", der, 0600);
}

FileStamp caBundleStamp()
{
    FileStamp stamp;
    stamp.path = caBundlePath();
    struct stat st {};
    if (stamp.path.empty() || ::stat(stamp.path.c_str(), &st) != 0)
        return stamp;
    stamp.present = true;
    stamp.size = int64_t(st.st_size);
    stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

std::vector<std::string> caBundleCertificates()
{
    const std::string path = caBundlePath();
    std::string text;
    if (path.empty() || !win32::wholefile::readWholeFile(path, text))
        return {};
    return pemCertificates(text);
}

} // namespace cryptoapi::storage
