#include "http/url/PublicSuffixList.h"

#include <cstdlib>
#include <string_view>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "text/PunyCode.h"

namespace {

// One label as the DNS carries it: ASCII lowered, anything else "xn--" and
// its Punycode; false for an empty label or one Punycode cannot encode.
bool appendALabel(std::string_view label, std::string &out)
{
    if (label.empty())
        return false;
    bool ascii = true;
    for (char c : label)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        for (char c : label)
            out.push_back(c >= 'A' && c <= 'Z' ? char(c + 0x20) : c);
        return true;
    }
    XString in, encoded;
    LogNull quiet;
    if (!in.setFromUtf8N(label.data(), static_cast<uint32_t>(label.size())) ||
        !_zdPunyCode::encodeXs(in, encoded, quiet))
        return false;
    out.append("xn--");
    out.append(encoded.getUtf8());
    return true;
}

// The name in A-labels; false when a label is empty or cannot be encoded.
bool toALabels(std::string_view name, std::string &out, size_t &labels)
{
    out.clear();
    labels = 0;
    for (;;) {
        const size_t dot = name.find('.');
        if (labels++)
            out.push_back('.');
        if (!appendALabel(name.substr(0, dot), out))
            return false;
        if (dot == std::string_view::npos)
            return true;
        name.remove_prefix(dot + 1);
    }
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
    m_path.clear();
    std::string_view rest(text ? text : "", text ? size : 0);
    std::string name;
    while (!rest.empty()) {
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
        size_t labels;
        // A wildcard stands only as the whole leftmost label; other rules holding one are not read.
        if (rule.empty() || rule.find('*') != std::string_view::npos || !toALabels(rule, name, labels))
            continue;
        m_rules[name] |= kind;
        ++m_ruleCount;
    }
    return isLoaded();
}

bool PublicSuffixList::loadFile(const char *path, LogBase &log)
{
    *this = PublicSuffixList();
    bool exists = false;
    const int64_t size = FileSys::fileSizeUtf8(path, nullptr, exists);
    if (!exists) {
        log.logInfo("No public suffix list file here.");
        log.logData("publicSuffixListFile", path);
        return false;
    }
    DataBuffer bytes;
    if (size > kMaxFileBytes || !bytes.loadFile(path, &log) || bytes.getSize() > kMaxFileBytes) {
        log.logError("The public suffix list file is unreadable or larger than its limit.");
        log.logData("publicSuffixListFile", path);
        log.logDataUint32("maxFileBytes", kMaxFileBytes);
        return false;
    }
    if (!loadText(reinterpret_cast<const char *>(bytes.getData()), bytes.getSize())) {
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
        if (start)
            --start;
    }
    return longest;
}

bool PublicSuffixList::isPublicSuffix(const char *domain) const
{
    std::string name;
    size_t labels;
    if (!domain || !*domain || !toALabels(domain, name, labels))
        return false;
    return suffixLabels(name, labels) == labels;
}
