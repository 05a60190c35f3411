// The Public Suffix List in its published file format: one rule a line, read
// up to the first blank; "//" comment lines; "*." marks a wildcard rule and
// "!" an exception rule; labels in UTF-8. Both its sections (ICANN and
// PRIVATE) count. Rules are kept by their A-label form, so a host given with
// U-labels or with "xn--" labels finds the same rule; a rule longer than a
// domain name may be is skipped without being encoded.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class LogBase;

class PublicSuffixList {
public:
    // Debian's publicsuffix package puts the list here.
    static constexpr const char *kSystemPath = "/usr/share/publicsuffix/public_suffix_list.dat";
    // Names another list file, read in place of the system's copy.
    static constexpr const char *kPathVariable = "ZANDREL_PUBLIC_SUFFIX_LIST";
    static constexpr uint32_t kMaxFileBytes = 16u * 1048576;

    // The rules of a list text, in place of any before; false (and no rules) when it holds none.
    bool loadText(const char *text, uint32_t size);
    // The same for a file; false with the reason logged (and no rules) for a
    // missing, oversized or empty file, or one that is not a regular file
    // (a FIFO is not waited on). Skipped over-long rules are logged.
    bool loadFile(const char *path, LogBase &log);
    bool isLoaded() const { return !m_rules.empty(); }
    // The file the rules came from; empty when none loaded.
    const std::string &path() const { return m_path; }
    size_t ruleCount() const { return m_ruleCount; }

    // True when the domain (any case, no leading dot) is a public
    // suffix by the list's algorithm, the implicit "*" rule included: an
    // unlisted top-level name is one. False for an empty name or label, and
    // for a name over the DNS limits, refused before it is encoded.
    bool isPublicSuffix(const char *domain) const;

    // The list named by kPathVariable, else the system's copy; not loaded
    // when neither reads. Logs which file is taken and why another is not.
    static PublicSuffixList fromEnvironment(LogBase &log, const char *systemPath = kSystemPath);
    // fromEnvironment once per process, on first use (thread-safe).
    static const PublicSuffixList &shared(LogBase &log);

private:
    enum : uint8_t { kPlain = 1, kWildcard = 2, kException = 4 };

    // The number of labels of the domain's public suffix.
    size_t suffixLabels(const std::string &domain, size_t labels) const;
    uint8_t kindsOf(const std::string &name) const;

    // Rule text without "*." or "!", in lower-case A-labels -> its kinds.
    std::unordered_map<std::string, uint8_t> m_rules;
    std::string m_path;
    size_t m_ruleCount = 0;
    // Rules skipped for a label over 63 octets or a name over 253, and the line of the first.
    uint32_t m_overlongRules = 0;
    uint32_t m_firstOverlongLine = 0;
};
