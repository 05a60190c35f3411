/*
 * Turns a UTF-8 host name into its lower-case DNS form in two passes. convert first splits the
 * lowered name and adds up the shortest length each label can take; only a name within the limits
 * goes on to appendALabel, after which the real lengths are checked.
 */
#include "http/url/HostALabels.h"

#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/CaseMapping.h"
#include "core/strings/Utf8Codec.h"
#include "text/PunyCode.h"

namespace {

// The code points of a well-formed UTF-8 label, as Punycode takes them.
DataBuffer utf32Of(std::string_view label, size_t &basic)
{
    DataBuffer utf32;
    basic = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(label.data());
    for (size_t at = 0; at < label.size();) {
        uint32_t cp = 0;
        at += utf8codec::decode(p + at, label.size() - at, cp);
        basic += cp < 0x80;
        utf32.appendUint32Le(cp);
    }
    return utf32;
}

// The fewest octets the label's A-label can have: an ASCII label is itself;
// otherwise "xn--", the basic code points and their "-", one digit for each other.
size_t shortestALabel(std::string_view label)
{
    // Bytes other than UTF-8 continuation bytes count the code points. For bücher, basic is 5 and
    // points 6, so the result is 4 + 6 + 1 = 11; the real form xn--bcher-kva has 13.
    size_t basic = 0, points = 0;
    for (char c : label) {
        const auto b = static_cast<unsigned char>(c);
        basic += b < 0x80;
        points += (b & 0xC0) != 0x80;
    }
    return basic == label.size() ? basic : 4 + points + (basic ? 1 : 0);
}

bool appendALabel(std::string_view label, std::string &out)
{
    size_t basic;
    const DataBuffer utf32 = utf32Of(label, basic);
    // ASCII labels, those already starting with "xn--" included, pass through as they are.
    if (basic == label.size()) {
        out.append(label);
        return true;
    }
    DataBuffer encoded;
    LogNull quiet;
    if (!_zdPunyCode::encodeUtf32(utf32, encoded, quiet))
        return false;
    out.append("xn--");
    out.append(reinterpret_cast<const char *>(encoded.getData()), encoded.getSize());
    return true;
}

} // namespace

std::string_view HostALabels::withoutRootDot(std::string_view name)
{
    // convert answers EmptyLabel for a trailing dot, so an absolute name has to come through here
    // first. Of "a.." one dot remains.
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return name;
}

HostALabels::Outcome HostALabels::convert(std::string_view name, std::string &out, size_t &labels)
{
    out.clear();
    labels = 0;
    std::string lowered(name);
    if (!CaseMapping::lowerUtf8(lowered))
        return Outcome::NotEncodable;
    // The views point into lowered, which must stay unchanged until the second pass ends.
    std::vector<std::string_view> parts;
    size_t shortest = 0;
    for (std::string_view rest = lowered;;) {
        const size_t dot = rest.find('.');
        const std::string_view label = rest.substr(0, dot);
        if (label.empty())
            return Outcome::EmptyLabel;
        const size_t octets = shortestALabel(label);
        if (octets > kMaxLabelOctets)
            return Outcome::LabelTooLong;
        // The dot before each label but the first counts too.
        shortest += octets + (parts.empty() ? 0 : 1);
        if (shortest > kMaxNameOctets)
            return Outcome::NameTooLong;
        parts.push_back(label);
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    for (std::string_view label : parts) {
        if (!out.empty())
            out.push_back('.');
        const size_t start = out.size();
        if (!appendALabel(label, out)) {
            out.clear();
            return Outcome::NotEncodable;
        }
        const size_t octets = out.size() - start;
        // The first pass gave only a lower bound, so a label or the name can still prove too long
        // here.
        if (octets > kMaxLabelOctets || out.size() > kMaxNameOctets) {
            out.clear();
            return octets > kMaxLabelOctets ? Outcome::LabelTooLong : Outcome::NameTooLong;
        }
    }
    labels = parts.size();
    return Outcome::Converted;
}
