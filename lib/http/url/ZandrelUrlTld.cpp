// The table of known top-level names of the host tests, and the public
// suffix test of cookie domains.
#include <cstring>
#include <string>

#include "http/url/HostALabels.h"
#include "http/url/PublicSuffixList.h"
#include "http/url/ZandrelUrl.h"

namespace {

// Generic names first, then two-letter country codes, then the rest.
const char *const kTopLevelNames[] = {
    "com", "edu", "gov", "net", "org", "info", "it", "fr", "au", "jp", "uk", "nl", "us", "biz", "xxx", "de",
    "ac", "ad", "ae", "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "as", "at", "aw", "az",
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bm", "bn", "bo", "br", "bs", "bt", "bv",
    "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn", "co", "cr",
    "cs", "cu", "cv", "cx", "cy", "cz", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg", "eh", "er",
    "es", "et", "fi", "fj", "fk", "fm", "fo", "fx", "ga", "gd", "ge", "gf", "gh", "gi", "gl", "gm",
    "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr", "ht", "hu", "id",
    "ie", "il", "in", "io", "iq", "ir", "is", "jm", "jo", "ke", "kg", "kh", "ki", "km", "kn", "kp",
    "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt", "lu", "lv", "ly", "ma",
    "mc", "md", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms", "mt", "mu", "mv",
    "mw", "mx", "my", "mz", "na", "nc", "ne", "nf", "ng", "ni", "no", "np", "nr", "nt", "nu", "nz",
    "om", "pa", "pe", "pf", "pg", "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py", "qa",
    "re", "ro", "ru", "rw", "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl", "sm",
    "sn", "so", "sr", "st", "su", "sv", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj", "tk", "tl",
    "tm", "tn", "to", "tp", "tr", "tt", "tv", "tw", "tz", "ua", "ug", "um", "uy", "uz", "va", "vc",
    "ve", "vg", "vi", "vn", "vu", "wf", "ws", "ye", "yt", "yu", "za", "zm", "zr", "zw", "int", "mil",
    "aero", "coop", "name", "museum", "arpa", "nato",
};

} // namespace

bool ZandrelUrl::isKnownTld(const char *label)
{
    if (!label || !*label)
        return false;
    for (const char *name : kTopLevelNames) {
        if (strcmp(name, label) == 0)
            return true;
    }
    return false;
}

namespace {

// Where no list file is read: the top-level table, and the names one label
// below which the base-domain rules give a base domain of its own.
bool builtInPublicSuffix(const char *domain)
{
    StringBuffer lower(domain);
    lower.toLowerCase();
    if (ZandrelUrl::isKnownTld(lower.getString()))
        return true;
    if (!lower.containsChar('.'))
        return false;
    StringBuffer child("x."), base;
    child.appendSb(lower);
    ZandrelUrl::getBaseDomain(child.getString(), base);
    return base.equals(child.getString());
}

} // namespace

bool ZandrelUrl::isPublicSuffix(const char *domain, LogBase &log)
{
    // "co.uk." is the absolute form of co.uk, and as much a public suffix.
    const std::string name(HostALabels::withoutRootDot(domain ? domain : ""));
    if (name.empty())
        return false;
    const PublicSuffixList &list = PublicSuffixList::shared(log);
    return list.isLoaded() ? list.isPublicSuffix(name.c_str()) : builtInPublicSuffix(name.c_str());
}
