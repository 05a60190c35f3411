/*
 * Tells whether a domain is a public suffix, using rules held in a hash map. loadFile gets the
 * bytes through readListFile and hands them to loadText, which stores the kinds of each rule under
 * its converted name. isPublicSuffix puts the asked domain through the same HostALabels::convert,
 * so that the keys match, and suffixLabels looks up its endings from the shortest to the longest.
 * shared keeps one list for the whole process, loaded by fromEnvironment.
 */
#include "http/url/PublicSuffixList.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "http/url/HostALabels.h"
#include "os/fs/OsPath.h"
#include "os/fs/ZandrelHandle.h"

namespace {

bool logUnreadable(const char *path, LogBase &log)
{
    log.logError("The public suffix list file is unreadable or larger than its limit.");
    log.logData("publicSuffixListFile", path);
    log.logDataUint32("maxFileBytes", PublicSuffixList::kMaxFileBytes);
    return false;
}

// The list file's bytes; false with the reason logged. The file is opened
// without blocking and read only when it is a regular file: a FIFO or a
// device named as the list would hold the first cookie decision for ever.
bool readListFile(const char *path, DataBuffer &bytes, LogBase &log)
{
    const std::optional<std::string> osPath = toOsPath(path ? path : "");
    const int fd = osPath ? ::open(osPath->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    // A missing file is logged as information, not as an error, since fromEnvironment can do
    // without it. errno is tested before another call can change it.
    if (fd < 0 && (!osPath || errno == ENOENT || errno == ENOTDIR)) {
        log.logInfo("No public suffix list file here.");
        log.logData("publicSuffixListFile", path);
        return false;
    }
    if (fd < 0)
        return logUnreadable(path, log);
    ZandrelHandle file;
    file.setOsHandle(fd);
    struct stat st;
    // Type and size come from the open descriptor, not from the path, so they describe the very
    // file that is read.
    if (::fstat(fd, &st) != 0)
        return logUnreadable(path, log);
    if (!S_ISREG(st.st_mode)) {
        log.logError("The public suffix list file is not a regular file; it is not read.");
        log.logData("publicSuffixListFile", path);
        return false;
    }
    if (st.st_size > PublicSuffixList::kMaxFileBytes)
        return logUnreadable(path, log);
    const auto size = static_cast<uint32_t>(st.st_size);
    // An empty file counts as read; loadFile then reports that it holds no rule.
    if (size == 0)
        return true;
    unsigned char *room = bytes.getAppendPtr(size);
    uint32_t numRead = 0;
    bool eof = false;
    if (!room || !file.readBytes(room, size, numRead, eof, log))
        return logUnreadable(path, log);
    bytes.addToSize(numRead);
    return true;
}

// The rule of one line: up to the first blank, "" for a comment or blank line.
std::string_view ruleOfLine(std::string_view line)
{
    if (line.substr(0, 2) == "//")
        return {};
    const size_t end = line.find_first_of(" \t\r");
    return line.substr(0, end);
}

} // namespace

bool PublicSuffixList::loadText(const char *text, uint32_t size)
{
    m_rules.clear();
    m_ruleCount = 0;
    m_overlongRules = 0;
    m_firstOverlongLine = 0;
    m_path.clear();
    std::string_view rest(text ? text : "", text ? size : 0);
    std::string name;
    // Comment and blank lines are counted too, so that the logged number is the line in the file.
    for (uint32_t line = 1; !rest.empty(); ++line) {
        const size_t nl = rest.find('\n');
        std::string_view rule = ruleOfLine(rest.substr(0, nl));
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        uint8_t kind = kPlain;
        if (rule.substr(0, 1) == "!") {
            kind = kException;
            rule.remove_prefix(1);
        } else if (rule.substr(0, 2) == "*.") {
            kind = kWildcard;
            rule.remove_prefix(2);
        }
        // A wildcard stands only as the whole leftmost label; other rules holding one are not read.
        if (rule.empty() || rule.find('*') != std::string_view::npos)
            continue;
        size_t labels;
        const HostALabels::Outcome outcome = HostALabels::convert(rule, name, labels);
        // The count goes up only for an over-long rule, and the line is kept only while the old
        // count is 0, thus for the first one.
        if (HostALabels::isTooLong(outcome) && !m_overlongRules++)
            m_firstOverlongLine = line;
        if (outcome != HostALabels::Outcome::Converted)
            continue;
        // One name can carry several kinds: the rules uk and *.uk give 1 | 2 = 3. m_ruleCount
        // counts both lines, so it can exceed the size of the map.
        m_rules[name] |= kind;
        ++m_ruleCount;
    }
    return isLoaded();
}

bool PublicSuffixList::loadFile(const char *path, LogBase &log)
{
    *this = PublicSuffixList();
    DataBuffer bytes;
    if (!readListFile(path, bytes, log))
        return false;
    const bool loaded = loadText(reinterpret_cast<const char *>(bytes.getData()), bytes.getSize());
    if (m_overlongRules) {
        log.logInfo("Rules longer than a domain name may be are skipped.");
        log.logData("publicSuffixListFile", path);
        log.logDataUint32("skippedRules", m_overlongRules);
        log.logDataUint32("firstSkippedLine", m_firstOverlongLine);
    }
    if (!loaded) {
        log.logError("The public suffix list file holds no rule.");
        log.logData("publicSuffixListFile", path);
        return false;
    }
    m_path = path;
    return true;
}

PublicSuffixList PublicSuffixList::fromEnvironment(LogBase &log, const char *systemPath)
{
    PublicSuffixList list;
    const char *named = std::getenv(kPathVariable);
    // The second attempt can reuse list, because loadFile starts by resetting the object.
    const bool read = (named && *named && list.loadFile(named, log)) || list.loadFile(systemPath, log);
    if (!read) {
        log.logInfo("Public suffixes come from the built-in table: no list file was read.");
        return list;
    }
    log.logData("publicSuffixListFile", list.path().c_str());
    log.logDataUint32("publicSuffixRules", static_cast<uint32_t>(list.ruleCount()));
    return list;
}

const PublicSuffixList &PublicSuffixList::shared(LogBase &log)
{
    // Later calls return the same list and leave their log unused; a changed variable or file is
    // not noticed until the process restarts.
    static const PublicSuffixList list = fromEnvironment(log);
    return list;
}

uint8_t PublicSuffixList::kindsOf(const std::string &name) const
{
    const auto it = m_rules.find(name);
    return it == m_rules.end() ? 0 : it->second;
}

// The list's algorithm: an exception rule prevails and its suffix is the
// rule without its leftmost label; else the matching rule of the most labels
// ("*.x" matches one label more than x); else "*", the last label.
size_t PublicSuffixList::suffixLabels(const std::string &domain, size_t labels) const
{
    size_t longest = 1;
    bool parentWildcard = false;
    size_t start = domain.size();
    for (size_t k = 1; k <= labels; ++k) {
        start = k == labels ? 0 : domain.rfind('.', start - 1) + 1;
        const uint8_t kinds = kindsOf(domain.substr(start));
        if (kinds & kException)
            return k - 1;
        if ((kinds & kPlain) || parentWildcard)
            longest = k;
        parentWildcard = (kinds & kWildcard) != 0;
        // Moves start onto the dot, so that the next rfind looks only before it.
        if (start)
            --start;
    }
    return longest;
}

bool PublicSuffixList::isPublicSuffix(const char *domain) const
{
    std::string name;
    size_t labels;
    if (!domain || HostALabels::convert(domain, name, labels) != HostALabels::Outcome::Converted)
        return false;
    // A public suffix has no label left over: with the rule co.uk, the name co.uk gives 2 of 2
    // labels and is one; example.co.uk gives 2 of 3 and is not.
    return suffixLabels(name, labels) == labels;
}
